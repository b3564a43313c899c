// A small raster kit for drawing the resource library's pictures from code:
// shapes as point tests with bounding boxes, filled with anti-aliasing by
// supersampling, on an RGBA canvas; quantising and BMP/ICO writing live in
// ImageFiles.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace art {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

constexpr Rgb rgb(int r, int g, int b)
{
    return Rgb{uint8_t(r), uint8_t(g), uint8_t(b)};
}

struct Pixel {
    float r = 0, g = 0, b = 0, a = 0;
};

// An image with straight (non-premultiplied) alpha.
struct Canvas {
    int w = 0, h = 0;
    std::vector<Pixel> px;
    Canvas() = default;
    Canvas(int width, int height) : w(width), h(height), px(size_t(width) * height) {}
    Pixel& at(int x, int y) { return px[size_t(y) * w + x]; }
    const Pixel& at(int x, int y) const { return px[size_t(y) * w + x]; }
    Rgb rgbAt(int x, int y) const;
};

struct Shape {
    double x0, y0, x1, y1;                       // bounding box
    std::function<bool(double, double)> inside;  // point test
};

using Paint = std::function<Rgb(double, double)>;

Paint solid(Rgb c);
// Linear gradient from c0 at (ax, ay) to c1 at (bx, by).
Paint linear(double ax, double ay, Rgb c0, double bx, double by, Rgb c1);

Shape rect(double x0, double y0, double x1, double y1);
Shape roundRect(double x0, double y0, double x1, double y1, double r);
Shape ellipse(double cx, double cy, double rx, double ry);
Shape ring(double cx, double cy, double r0, double r1);
// Part of a ring between two angles in degrees, counter-clockwise from east
// (y grows downwards, so 90 is north).
Shape arcBand(double cx, double cy, double r0, double r1, double from, double to);
Shape polygon(std::vector<std::pair<double, double>> pts);
Shape segment(double ax, double ay, double bx, double by, double width);
Shape unite(Shape a, Shape b);
Shape subtract(Shape a, Shape b);
// Moves and scales a shape: p' = p * s + (dx, dy).
Shape place(Shape s, double dx, double dy, double scale);

// Fills the shape; smooth = anti-aliased edges, else a pixel is set when at
// least half of it is covered (for 16-colour art). alpha scales the paint.
void fill(Canvas& c, const Shape& s, const Paint& p, bool smooth = true, float alpha = 1.0f);
// Draws `top` over `base` at (dx, dy).
void composite(Canvas& base, const Canvas& top, int dx, int dy);
// Fills every pixel with an opaque colour.
void clear(Canvas& c, Rgb colour);

// Capital letters drawn as strokes on a 4 x 6 grid; returns the advance.
double strokeText(Canvas& c, const std::string& text, double x, double y, double height,
                  double weight, const Paint& p, double slant = 0.0, bool smooth = true);
double strokeTextWidth(const std::string& text, double height, double weight);

}  // namespace art
