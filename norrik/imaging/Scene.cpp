// Recognisable test scenes for the camera emulator: a colour chart with a
// grey row, a white frame and a number in seven-segment digits.
#include "norrik/imaging/Imaging.h"

#include <algorithm>
#include <new>

namespace norrik::imaging {
namespace {

// The usual 24 patches of a colour rendition chart, in sRGB.
constexpr uint8_t kChart[24][3] = {
    {115, 82, 68},   {194, 150, 130}, {98, 122, 157},  {87, 108, 67},   {133, 128, 177}, {103, 189, 170},
    {214, 126, 44},  {80, 91, 166},   {193, 90, 99},   {94, 60, 108},   {157, 188, 64},  {224, 163, 46},
    {56, 61, 150},   {70, 148, 73},   {175, 54, 60},   {231, 199, 31},  {187, 86, 149},  {8, 133, 161},
    {243, 243, 242}, {200, 200, 200}, {160, 160, 160}, {122, 122, 121}, {85, 85, 85},    {52, 52, 52},
};

// Segments a (top), b (top right), c (bottom right), d (bottom), e (bottom
// left), f (top left), g (middle) of each digit, bit 0 = a.
constexpr uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

void Fill(Image& img, int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b) {
  x0 = std::clamp(x0, 0, img.width);
  x1 = std::clamp(x1, 0, img.width);
  y0 = std::clamp(y0, 0, img.height);
  y1 = std::clamp(y1, 0, img.height);
  for (int y = y0; y < y1; ++y) {
    uint8_t* p = img.rgb.data() + (static_cast<size_t>(y) * img.width + x0) * 3;
    for (int x = x0; x < x1; ++x, p += 3) {
      p[0] = r;
      p[1] = g;
      p[2] = b;
    }
  }
}

void Digit(Image& img, int digit, int x, int y, int w, int h, int t) {
  const uint8_t s = kSegments[digit];
  const int mid = y + h / 2;
  if (s & 0x01) Fill(img, x, y, x + w, y + t, 0, 0, 0);
  if (s & 0x02) Fill(img, x + w - t, y, x + w, mid, 0, 0, 0);
  if (s & 0x04) Fill(img, x + w - t, mid, x + w, y + h, 0, 0, 0);
  if (s & 0x08) Fill(img, x, y + h - t, x + w, y + h, 0, 0, 0);
  if (s & 0x10) Fill(img, x, mid, x + t, y + h, 0, 0, 0);
  if (s & 0x20) Fill(img, x, y, x + t, mid, 0, 0, 0);
  if (s & 0x40) Fill(img, x, mid - t / 2, x + w, mid - t / 2 + t, 0, 0, 0);
}

}  // namespace

Status MakeScene(uint32_t seed, int width, int height, Image& out) {
  if (width < 16 || height < 16) return Status::InvalidArgument;
  if (width > kMaxDimension || height > kMaxDimension) return Status::TooLarge;
  try {
    Image img;
    Status status = MakeImage(width, height, img);
    if (status != Status::Ok) return status;
    // Background: a soft diagonal gradient tinted by the seed (integer
    // arithmetic only, so that every build makes the same pixels).
    static constexpr int kTint[8][3] = {{30, 0, -30}, {0, 30, -30}, {-30, 30, 0}, {-30, 0, 30},
                                        {0, -30, 30}, {30, -30, 0}, {20, 20, -40}, {-20, -20, 40}};
    const int* tint = kTint[seed % 8];
    const long span = static_cast<long>(width) + height;
    for (int y = 0; y < height; ++y) {
      uint8_t* p = img.rgb.data() + static_cast<size_t>(y) * width * 3;
      for (int x = 0; x < width; ++x, p += 3) {
        const int ramp = static_cast<int>(50L * (x + y) / span);
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::clamp(100 + ramp + tint[c], 0, 255));
      }
    }
    // White frame.
    const int frame = std::max(1, width / 40);
    Fill(img, 0, 0, width, frame, 243, 243, 242);
    Fill(img, 0, height - frame, width, height, 243, 243, 242);
    Fill(img, 0, 0, frame, height, 243, 243, 242);
    Fill(img, width - frame, 0, width, height, 243, 243, 242);
    // The chart: 6 x 4 patches inside the frame, with gaps.
    const int innerW = width - 2 * frame, innerH = height - 2 * frame;
    const int gap = std::max(1, innerW / 60);
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 6; ++col) {
        const int x0 = frame + col * innerW / 6 + gap, x1 = frame + (col + 1) * innerW / 6 - gap;
        const int y0 = frame + row * innerH / 4 + gap, y1 = frame + (row + 1) * innerH / 4 - gap;
        const uint8_t* c = kChart[row * 6 + col];
        Fill(img, x0, y0, x1, y1, c[0], c[1], c[2]);
      }
    // The number in a white box in the middle.
    const int number = static_cast<int>(seed % 10000);
    int digits[4], count = 0;
    for (int n = number; count == 0 || n > 0; n /= 10) digits[count++] = n % 10;
    const int dh = height / 4, dw = std::max(3, dh / 2), t = std::max(1, dh / 8), space = dw / 3;
    const int boxW = count * dw + (count + 1) * space, boxH = dh + 2 * space;
    const int bx = (width - boxW) / 2, by = (height - boxH) / 2;
    Fill(img, bx, by, bx + boxW, by + boxH, 243, 243, 242);
    for (int i = 0; i < count; ++i)
      Digit(img, digits[count - 1 - i], bx + space + i * (dw + space), by + space, dw, dh, t);
    out = std::move(img);
    return Status::Ok;
  } catch (const std::bad_alloc&) {
    return Status::OutOfMemory;
  }
}

}  // namespace norrik::imaging
