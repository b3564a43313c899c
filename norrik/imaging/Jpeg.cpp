// Baseline JPEG encoding and decoding over libjpeg-turbo. libjpeg reports
// fatal errors through error_exit, which by default calls exit(): ours jumps
// back to the call instead, and warnings (a truncated or corrupt stream that
// libjpeg would patch with grey) are treated as errors too.
#include "norrik/imaging/Imaging.h"
#include "norrik/imaging/JpegRows.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <jpeglib.h>

namespace norrik::imaging {
namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::longjmp(err->jump, 1);
}

// Level -1 is a warning: the data is damaged. Other levels are trace output.
void EmitMessage(j_common_ptr cinfo, int msgLevel) {
  if (msgLevel < 0) ErrorExit(cinfo);
}

void OutputMessage(j_common_ptr) {}

void InstallErrorManager(ErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = EmitMessage;
  err.pub.output_message = OutputMessage;
}

// Everything below runs between setjmp and a possible longjmp: only trivially
// destructible locals there; buffers live in the caller's frame. With rows
// null only the header is read (into width and height).
bool DecodeInto(const uint8_t* data, size_t size, bool bgr, uint8_t* const* rows, int& width, int& height,
                Status& status, detail::RowsDone onRows = nullptr, void* context = nullptr) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  InstallErrorManager(err);
  cinfo.err = &err.pub;
  // volatile: modified between setjmp and longjmp.
  volatile bool created = false;
  if (setjmp(err.jump)) {
    if (created) jpeg_destroy_decompress(&cinfo);
    if (status == Status::Ok) status = Status::BadJpeg;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  created = true;
  jpeg_mem_src(&cinfo, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
  Status verdict = Status::Ok;
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    verdict = Status::BadJpeg;
  } else if (cinfo.progressive_mode || cinfo.arith_code ||
             (cinfo.num_components != 3 && cinfo.num_components != 1)) {
    // Our cameras write sequential Huffman streams; progressive and
    // arithmetic streams are refused rather than decoded slowly.
    verdict = Status::BadJpeg;
  } else if (cinfo.image_width == 0 || cinfo.image_height == 0) {
    verdict = Status::BadJpeg;
  } else if (cinfo.image_width > static_cast<unsigned>(kMaxDimension) ||
             cinfo.image_height > static_cast<unsigned>(kMaxDimension)) {
    verdict = Status::TooLarge;
  } else if (rows == nullptr) {
    width = static_cast<int>(cinfo.image_width);
    height = static_cast<int>(cinfo.image_height);
  } else if (cinfo.image_width != static_cast<unsigned>(width) ||
             cinfo.image_height != static_cast<unsigned>(height)) {
    verdict = Status::BadJpeg;
  }
  if (verdict != Status::Ok || rows == nullptr) {
    status = verdict;
    jpeg_destroy_decompress(&cinfo);
    return verdict == Status::Ok;
  }
  cinfo.out_color_space = bgr ? JCS_EXT_BGR : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION left = cinfo.output_height - cinfo.output_scanline;
    const JDIMENSION first = cinfo.output_scanline;
    const JDIMENSION got =
        jpeg_read_scanlines(&cinfo, const_cast<JSAMPARRAY>(rows + first), left < 16 ? left : 16);
    // The callback runs plain code and returns before libjpeg runs again,
    // so no jump ever crosses it.
    if (onRows && got > 0) onRows(context, static_cast<int>(first), static_cast<int>(got));
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool EncodeInto(const Image& image, int quality, unsigned char** buffer, unsigned long* size) {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  InstallErrorManager(err);
  cinfo.err = &err.pub;
  volatile bool created = false;
  if (setjmp(err.jump)) {
    if (created) jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  created = true;
  jpeg_mem_dest(&cinfo, buffer, size);
  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const size_t rowBytes = static_cast<size_t>(image.width) * 3;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(image.rgb.data()) + rowBytes * cinfo.next_scanline;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

Status ReadJpegSize(const uint8_t* data, size_t size, int& width, int& height) {
  if (data == nullptr || size < 4) return Status::BadJpeg;
  Status status = Status::Ok;
  int w = 0, h = 0;
  if (!DecodeInto(data, size, false, nullptr, w, h, status)) return status;
  width = w;
  height = h;
  return Status::Ok;
}

namespace detail {

Status DecodeJpegRows(const uint8_t* data, size_t size, bool bgr, uint8_t* const* rows, int width, int height,
                      RowsDone onRows, void* context) {
  if (data == nullptr || size < 4) return Status::BadJpeg;
  if (rows == nullptr || width <= 0 || height <= 0) return Status::InvalidArgument;
  Status status = Status::Ok;
  if (!DecodeInto(data, size, bgr, rows, width, height, status, onRows, context)) return status;
  return Status::Ok;
}

}  // namespace detail

Status DecodeJpeg(const uint8_t* data, size_t size, Image& out) {
  try {
    int width = 0, height = 0;
    Status status = ReadJpegSize(data, size, width, height);
    if (status != Status::Ok) return status;
    Image image;
    image.width = width;
    image.height = height;
    image.rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    std::vector<uint8_t*> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) rows[y] = image.rgb.data() + static_cast<size_t>(y) * width * 3;
    status = detail::DecodeJpegRows(data, size, false, rows.data(), width, height);
    if (status != Status::Ok) return status;
    out = std::move(image);
    return Status::Ok;
  } catch (const std::bad_alloc&) {
    return Status::OutOfMemory;
  } catch (...) {
    return Status::BadJpeg;
  }
}

Status EncodeJpeg(const Image& image, int quality, std::vector<uint8_t>& out) {
  if (!image.IsValid() || quality < 1 || quality > 100) return Status::InvalidArgument;
  if (image.width > kMaxDimension || image.height > kMaxDimension) return Status::TooLarge;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool ok = EncodeInto(image, quality, &buffer, &size);
  Status status = ok ? Status::Ok : Status::OutOfMemory;
  if (ok) {
    try {
      out.assign(buffer, buffer + size);
    } catch (const std::bad_alloc&) {
      status = Status::OutOfMemory;
    }
  }
  std::free(buffer);  // jpeg_mem_dest allocates with malloc
  return status;
}

}  // namespace norrik::imaging
