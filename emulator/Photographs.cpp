// Loading, scaling and cropping of the emulator's photographs.
#include "Photographs.h"

#include <dirent.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <jpeglib.h>

namespace tamber {
namespace img = norrik::imaging;

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

char KindOf(const std::string& name) {
  const std::string n = Lower(name);
  auto ends = [&](const char* e) { return n.size() > std::strlen(e) && n.compare(n.size() - std::strlen(e), std::string::npos, e) == 0; };
  if (ends(".jpg") || ends(".jpeg")) return 'j';
  if (ends(".ppm")) return 'p';
  return 0;
}

struct JpegError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};
[[noreturn]] void JpegExit(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); }
void JpegQuiet(j_common_ptr) {}

// Decodes with libjpeg's own scaling to the smallest size that still covers
// width x height, so a large photograph costs little.
bool DecodeJpegCovering(const std::vector<uint8_t>& bytes, int width, int height, img::Image& out) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegExit;
  err.pub.output_message = JpegQuiet;
  volatile bool created = false;
  std::vector<JSAMPROW> rows;  // filled before decoding starts
  if (setjmp(err.jump)) {
    if (created) jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  created = true;
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  cinfo.out_color_space = JCS_RGB;
  cinfo.scale_num = 1;
  cinfo.scale_denom = 1;
  for (unsigned d : {8u, 4u, 2u}) {
    if (cinfo.image_width / d >= static_cast<unsigned>(width) && cinfo.image_height / d >= static_cast<unsigned>(height)) {
      cinfo.scale_denom = d;
      break;
    }
  }
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 3 || cinfo.output_width > 8192 || cinfo.output_height > 8192) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  out.width = static_cast<int>(cinfo.output_width);
  out.height = static_cast<int>(cinfo.output_height);
  out.rgb.assign(static_cast<size_t>(out.width) * out.height * 3, 0);
  rows.resize(static_cast<size_t>(out.height));
  for (int y = 0; y < out.height; ++y) rows[static_cast<size_t>(y)] = out.rgb.data() + static_cast<size_t>(y) * out.width * 3;
  while (cinfo.output_scanline < cinfo.output_height)
    jpeg_read_scanlines(&cinfo, rows.data() + cinfo.output_scanline, cinfo.output_height - cinfo.output_scanline);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// Binary PPM, maxval 255: "P6", width, height, maxval, one whitespace, rows.
bool DecodePpm(const std::vector<uint8_t>& b, img::Image& out) {
  size_t at = 0;
  auto skip = [&] {
    while (at < b.size()) {
      if (b[at] == '#') {
        while (at < b.size() && b[at] != '\n') ++at;
      } else if (std::isspace(b[at])) {
        ++at;
      } else {
        break;
      }
    }
  };
  auto number = [&](long& v) {
    skip();
    v = 0;
    size_t digits = 0;
    while (at < b.size() && b[at] >= '0' && b[at] <= '9' && digits < 6) v = v * 10 + (b[at++] - '0'), ++digits;
    return digits > 0;
  };
  if (b.size() < 2 || b[0] != 'P' || b[1] != '6') return false;
  at = 2;
  long w = 0, h = 0, maxval = 0;
  if (!number(w) || !number(h) || !number(maxval) || maxval != 255 || w < 1 || h < 1 || w > 8192 || h > 8192)
    return false;
  if (at >= b.size() || !std::isspace(b[at])) return false;
  ++at;
  const size_t need = static_cast<size_t>(w) * static_cast<size_t>(h) * 3;
  if (b.size() - at < need) return false;
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  out.rgb.assign(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + need));
  return true;
}

// Scales to cover width x height and crops about the centre.
bool CoverAndCrop(const img::Image& src, int width, int height, img::Image& out) {
  const double s = std::max(static_cast<double>(width) / src.width, static_cast<double>(height) / src.height);
  const int sw = std::max(width, static_cast<int>(src.width * s + 0.5));
  const int sh = std::max(height, static_cast<int>(src.height * s + 0.5));
  img::Image scaled;
  if (sw > img::kMaxDimension || sh > img::kMaxDimension) return false;
  if (img::Resize(src, sw, sh, scaled) != img::Status::Ok) return false;
  const int x0 = (sw - width) / 2, y0 = (sh - height) / 2;
  out.width = width;
  out.height = height;
  out.rgb.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    std::memcpy(out.rgb.data() + static_cast<size_t>(y) * width * 3,
                scaled.rgb.data() + (static_cast<size_t>(y + y0) * sw + x0) * 3, static_cast<size_t>(width) * 3);
  return true;
}

}  // namespace

std::vector<std::string> ListPhotographs(const std::string& folder) {
  std::vector<std::string> files;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name[0] != '.' && KindOf(name)) files.push_back(folder + "/" + name);
    }
    ::closedir(d);
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool DecodePhotograph(const std::vector<uint8_t>& bytes, char kind, int width, int height, img::Image& out,
                      std::string& error) {
  img::Image full;
  const bool ok = kind == 'j' ? DecodeJpegCovering(bytes, width, height, full) : DecodePpm(bytes, full);
  if (!ok || !full.IsValid()) {
    error = kind == 'j' ? "not a JPEG picture this camera can read" : "not a binary 8-bit PPM picture";
    return false;
  }
  if (!CoverAndCrop(full, width, height, out)) {
    error = "cannot scale the photograph";
    return false;
  }
  return true;
}

bool LoadPhotograph(const std::string& path, int width, int height, img::Image& out, std::string& error) {
  const char kind = KindOf(path);
  std::ifstream in(path, std::ios::binary);
  if (!kind || !in) {
    error = "cannot read " + path;
    return false;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!DecodePhotograph(bytes, kind, width, height, out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace tamber
