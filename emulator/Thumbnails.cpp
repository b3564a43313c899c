// JPEG thumbnails for the line.
#include "Thumbnails.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace tamber {
namespace img = norrik::imaging;

namespace {

struct JpegError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};
[[noreturn]] void JpegExit(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); }

// quality is libjpeg's scale with its standard tables; flat > 0 instead uses
// flat tables of that step for luma and flat * chromaRatio for chroma, which
// keep more PSNR per byte than the standard tables, made for the eye.
bool Encode(const img::Image& image, int quality, bool fullChroma, std::vector<uint8_t>& out, int flat = 0,
            double chromaRatio = 1) {
  jpeg_compress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegExit;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  volatile bool created = false;
  if (setjmp(err.jump)) {
    if (created) jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return false;
  }
  jpeg_create_compress(&cinfo);
  created = true;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (flat > 0) {
    unsigned luma[64], chroma[64];
    for (int i = 0; i < 64; ++i) {
      luma[i] = static_cast<unsigned>(flat);
      chroma[i] = static_cast<unsigned>(std::min(255.0, flat * chromaRatio));
    }
    jpeg_add_quant_table(&cinfo, 0, luma, 100, TRUE);
    jpeg_add_quant_table(&cinfo, 1, chroma, 100, TRUE);
  }
  cinfo.optimize_coding = TRUE;  // Huffman tables made for this picture: smaller at no loss
  if (fullChroma) cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
  jpeg_start_compress(&cinfo, TRUE);
  const size_t stride = static_cast<size_t>(image.width) * 3;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(image.rgb.data() + cinfo.next_scanline * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  out.assign(buffer, buffer + size);
  std::free(buffer);
  return true;
}

}  // namespace

double Psnr(const img::Image& a, const img::Image& b) {
  if (!a.IsValid() || a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) {
    const double d = static_cast<double>(a.rgb[i]) - b.rgb[i];
    sum += d * d;
  }
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.rgb.size()) / sum);
}

bool EncodeThumbnailJpeg(const img::Image& thumb, std::vector<uint8_t>& out, double* psnr) {
  if (!thumb.IsValid()) return false;
  // The smallest stream that keeps the PSNR, among the standard tables at
  // qualities 50-95 and flat tables of any step, with the chroma halved both
  // ways or kept whole (colour charts with sharp edges need it whole); quality
  // 100 with whole chroma when none does.
  std::vector<uint8_t> best, trial;
  double bestPsnr = 0;
  // True when the trial keeps the PSNR; it becomes the best when smaller.
  const auto tryOne = [&](int quality, bool full, int flat, double ratio, bool& failed) {
    failed = !Encode(thumb, quality, full, trial, flat, ratio);
    if (failed) return false;
    img::Image decoded;
    if (img::DecodeJpeg(trial.data(), trial.size(), decoded) != img::Status::Ok) return failed = true, false;
    const double p = Psnr(thumb, decoded);
    if (p < kThumbTargetPsnr) return false;
    if (best.empty() || trial.size() < best.size()) {
      best.swap(trial);
      bestPsnr = p;
    }
    return true;
  };
  bool failed = false;
  for (bool full : {false, true}) {
    for (int quality = 50; quality <= 95; quality += 5) {
      tryOne(quality, full, 0, 1, failed);
      if (failed) return false;
    }
    for (double ratio : {1.0, 1.5}) {
      // The PSNR falls as the step grows: the largest step that keeps it.
      int lo = 1, hi = 64;
      while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (tryOne(100, full, mid, ratio, failed)) lo = mid; else hi = mid - 1;
        if (failed) return false;
      }
    }
  }
  if (best.empty()) {
    if (!Encode(thumb, 100, true, best)) return false;
    img::Image decoded;
    if (img::DecodeJpeg(best.data(), best.size(), decoded) != img::Status::Ok) return false;
    bestPsnr = Psnr(thumb, decoded);
  }
  out.swap(best);
  if (psnr) *psnr = bestPsnr;
  return true;
}

}  // namespace tamber
