// Shapes, fills and the stroke font of the raster kit.
#include "Raster.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace art {

namespace {
// Draws by asking point tests, pixel by pixel, how much of a shape covers the canvas. The shape
// functions return a bounding box with a closure, unite, subtract and place wrap such closures in
// new ones, and fill() samples the result inside the box and blends the paint in by coverage. The
// box has to enclose the shape, since fill() doesn't look beyond it. Text takes the same path:
// strokeText turns each line of a letter into a segment and fills it. Colours stay as floats from
// 0 to 255 with alpha from 0 to 1, and are rounded to bytes only on reading.
constexpr double kPi = 3.14159265358979323846;

uint8_t toByte(float v)
{
    // Rounds to nearest, halves away from zero, then limits to a byte: 127.5 gives 128 and 300
    // gives 255.
    return uint8_t(std::clamp(std::lround(v), 0L, 255L));
}
}  // namespace

// Drops alpha, so a pixel that was never painted reads as black. The position isn't checked and
// must lie on the canvas.
Rgb Canvas::rgbAt(int x, int y) const
{
    const Pixel& p = at(x, y);
    return Rgb{toByte(p.r), toByte(p.g), toByte(p.b)};
}

Paint solid(Rgb c)
{
    return [c](double, double) { return c; };
}

Paint linear(double ax, double ay, Rgb c0, double bx, double by, Rgb c1)
{
    double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    return [=](double x, double y) {
        // Projects the point onto the line from a to b; t is 0 at a and 1 at b. If both ends
        // coincide, c0 is used everywhere.
        double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0;
        // Beyond the ends the end colours continue, and mix() stays between its two values: from
        // 255 to 230 at t = 0.5 it gives 242.5, rounded to 243.
        t = std::clamp(t, 0.0, 1.0);
        auto mix = [t](int a, int b) { return uint8_t(std::lround(a + (b - a) * t)); };
        return Rgb{mix(c0.r, c1.r), mix(c0.g, c1.g), mix(c0.b, c1.b)};
    };
}

Shape rect(double x0, double y0, double x1, double y1)
{
    // The right and bottom edges are excluded, so rectangles that share an edge never both claim a
    // point on it.
    return {x0, y0, x1, y1, [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }};
}

Shape roundRect(double x0, double y0, double x1, double y1, double r)
{
    return {x0, y0, x1, y1, [=](double x, double y) {
                if (x < x0 || x >= x1 || y < y0 || y >= y1)
                    return false;
                // Takes the nearest point of the rectangle shrunk by r; only near a corner do both
                // axes differ, which rounds it. With corner (0, 0) and r = 3, point (1, 1)
                // measures 8 against 9 and is inside, while (0.5, 0.5) measures 12.5 and is
                // outside. r must not exceed half of either side, or clamp gets crossed limits.
                double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
                return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
            }};
}

// Both radii must be non-zero, as the test divides by them.
Shape ellipse(double cx, double cy, double rx, double ry)
{
    return {cx - rx, cy - ry, cx + rx, cy + ry, [=](double x, double y) {
                double u = (x - cx) / rx, v = (y - cy) / ry;
                return u * u + v * v <= 1.0;
            }};
}

Shape ring(double cx, double cy, double r0, double r1)
{
    return {cx - r1, cy - r1, cx + r1, cy + r1, [=](double x, double y) {
                double d = std::hypot(x - cx, y - cy);
                return d >= r0 && d <= r1;
            }};
}

Shape arcBand(double cx, double cy, double r0, double r1, double from, double to)
{
    return {cx - r1, cy - r1, cx + r1, cy + r1, [=](double x, double y) {
                double d = std::hypot(x - cx, y - cy);
                if (d < r0 || d > r1)
                    return false;
                // Uses cy - y because y grows downwards, which makes angles run counter-clockwise
                // on screen. atan2 gives -180 to 180, and the next step moves negative angles up
                // by 360.
                double a = std::atan2(cy - y, x - cx) * 180.0 / kPi;
                if (a < 0)
                    a += 360.0;
                double f = std::fmod(from + 360.0, 360.0), t = std::fmod(to + 360.0, 360.0);
                // A band that crosses east has its start above its end once both are normalised:
                // -45 to 45 becomes 315 to 45, so the angle needs to pass only one of the two
                // limits.
                return f <= t ? (a >= f && a <= t) : (a >= f || a <= t);
            }};
}

Shape polygon(std::vector<std::pair<double, double>> pts)
{
    // The box starts inside out, so with no points it stays that way and fill() visits no pixels.
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (auto [x, y] : pts) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    return {x0, y0, x1, y1, [pts](double x, double y) {
                bool in = false;
                // Even-odd test: each edge crossed to the right of the point flips the answer, so
                // doubly covered areas of a self-crossing outline are holes. j starts at the last
                // point, which closes the outline without repeating the first.
                for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                    auto [xi, yi] = pts[i];
                    auto [xj, yj] = pts[j];
                    // The first condition holds only if the edge's ends lie on different sides of
                    // y, so yj - yi can't be zero in the division.
                    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                        in = !in;
                }
                return in;
            }};
}

Shape segment(double ax, double ay, double bx, double by, double width)
{
    // Everything within half the width of the line counts, which rounds the ends and makes the box
    // grow by r on all sides.
    double r = width / 2;
    return {std::min(ax, bx) - r, std::min(ay, by) - r, std::max(ax, bx) + r, std::max(ay, by) + r,
            [=](double x, double y) {
                double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
                // Clamping picks the nearest point on the line itself, not its extension. Two
                // equal ends give a round dot.
                double t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0) : 0;
                double px = ax + t * dx - x, py = ay + t * dy - y;
                return px * px + py * py <= r * r;
            }};
}

Shape unite(Shape a, Shape b)
{
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1),
            [a, b](double x, double y) { return a.inside(x, y) || b.inside(x, y); }};
}

Shape subtract(Shape a, Shape b)
{
    // Removing b can only shrink a, so the box of a still fits.
    return {a.x0, a.y0, a.x1, a.y1, [a, b](double x, double y) { return a.inside(x, y) && !b.inside(x, y); }};
}

Shape place(Shape s, double dx, double dy, double scale)
{
    // The box is mapped forwards but the test point backwards: with scale 2 and dx 10, x = 14 asks
    // s about x = 2. scale must be positive; zero would divide by zero and a negative value would
    // turn the box inside out.
    return {s.x0 * scale + dx, s.y0 * scale + dy, s.x1 * scale + dx, s.y1 * scale + dy,
            [s, dx, dy, scale](double x, double y) { return s.inside((x - dx) / scale, (y - dy) / scale); }};
}

namespace {
// Paints c over d with straight alpha. On an opaque pixel of 100, a colour of 200 at a = 0.5 gives
// 150; on a fully transparent one it gives the plain source colour.
void blend(Pixel& d, Rgb c, float a)
{
    // Also keeps outA above zero, so the division below is defined.
    if (a <= 0)
        return;
    float outA = a + d.a * (1 - a);
    auto mix = [&](float dst, uint8_t src) { return (src * a + dst * d.a * (1 - a)) / outA; };
    // d.a has to be set last, because mix() reads the old alpha through d for all three channels.
    d.r = mix(d.r, c.r), d.g = mix(d.g, c.g), d.b = mix(d.b, c.b), d.a = outA;
}
}  // namespace

void fill(Canvas& c, const Shape& s, const Paint& p, bool smooth, float alpha)
{
    constexpr int kSamples = 4;
    // One pixel of margin around the box, then clipped to the canvas, so shapes may lie partly or
    // wholly outside it.
    int xa = std::max(0, int(std::floor(s.x0)) - 1), ya = std::max(0, int(std::floor(s.y0)) - 1);
    int xb = std::min(c.w - 1, int(std::ceil(s.x1)) + 1), yb = std::min(c.h - 1, int(std::ceil(s.y1)) + 1);
    for (int y = ya; y <= yb; ++y) {
        for (int x = xa; x <= xb; ++x) {
            int hits = 0;
            // A 4 x 4 grid of samples at 0.125, 0.375, 0.625 and 0.875 of the pixel, giving
            // coverage in steps of 1/16.
            for (int j = 0; j < kSamples; ++j)
                for (int i = 0; i < kSamples; ++i)
                    hits += s.inside(x + (i + 0.5) / kSamples, y + (j + 0.5) / kSamples);
            float cover = float(hits) / (kSamples * kSamples);
            // Hard edges for palette art: 8 of 16 hits set the whole pixel, 7 leave it alone.
            if (!smooth)
                cover = cover >= 0.5f ? 1.0f : 0.0f;
            // The paint is asked once, at the pixel centre, so a gradient doesn't vary within a
            // pixel.
            if (cover > 0)
                blend(c.at(x, y), p(x + 0.5, y + 0.5), cover * alpha);
        }
    }
}

void composite(Canvas& base, const Canvas& top, int dx, int dy)
{
    for (int y = 0; y < top.h; ++y)
        for (int x = 0; x < top.w; ++x) {
            int bx = x + dx, by = y + dy;
            // Parts of top that fall outside base are skipped, so negative offsets are allowed.
            if (bx < 0 || by < 0 || bx >= base.w || by >= base.h)
                continue;
            const Pixel& t = top.at(x, y);
            blend(base.at(bx, by), Rgb{toByte(t.r), toByte(t.g), toByte(t.b)}, t.a);
        }
}

void clear(Canvas& c, Rgb colour)
{
    // Replaces colour and alpha outright instead of blending, so earlier content is gone.
    for (Pixel& p : c.px)
        p = Pixel{float(colour.r), float(colour.g), float(colour.b), 1.0f};
}

namespace {
using Stroke = std::vector<std::pair<double, double>>;

// Each letter is a few polylines on a grid 4 wide and 6 high (y downwards).
const std::map<char, std::vector<Stroke>>& strokeFont()
{
    // Built on the first call and kept, so iterators and references into it stay valid. A
    // character without an entry draws nothing.
    static const std::map<char, std::vector<Stroke>> font = {
        {'A', {{{0, 6}, {2, 0}, {4, 6}}, {{0.7, 4}, {3.3, 4}}}},
        {'B', {{{0, 6}, {0, 0}, {3, 0}, {4, 0.8}, {4, 2.2}, {3, 3}, {0, 3}},
               {{3, 3}, {4, 3.8}, {4, 5.2}, {3, 6}, {0, 6}}}},
        {'E', {{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, {{0, 3}, {3, 3}}}},
        {'I', {{{0, 0}, {0, 6}}}},
        {'M', {{{0, 6}, {0, 0}, {2, 3.5}, {4, 0}, {4, 6}}}},
        {'N', {{{0, 6}, {0, 0}, {4, 6}, {4, 0}}}},
        {'O', {{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}}}},
        {'P', {{{0, 6}, {0, 0}, {3, 0}, {4, 0.8}, {4, 2.2}, {3, 3}, {0, 3}}}},
        {'R', {{{0, 6}, {0, 0}, {3, 0}, {4, 0.8}, {4, 2.2}, {3, 3}, {0, 3}}, {{2.2, 3}, {4, 6}}}},
        {'S', {{{4, 0.8}, {3.2, 0}, {0.8, 0}, {0, 0.8}, {0, 2.2}, {0.8, 3}, {3.2, 3}, {4, 3.8},
                {4, 5.2}, {3.2, 6}, {0.8, 6}, {0, 5.2}}}},
        {'T', {{{0, 0}, {4, 0}}, {{2, 0}, {2, 6}}}},
        {'V', {{{0, 0}, {2, 6}, {4, 0}}}},
        {'W', {{{0, 0}, {1, 6}, {2, 2}, {3, 6}, {4, 0}}}},
        {'Y', {{{0, 0}, {2, 3}, {4, 0}}, {{2, 3}, {2, 6}}}},
        {'1', {{{1, 1}, {2, 0}, {2, 6}}}},
        {'0', {{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}}}},
        {'4', {{{3, 6}, {3, 0}, {0, 4}, {4, 4}}}},
        {'.', {{{0, 6}, {0, 6}}}},
    };
    return font;
}

double glyphWidth(char ch)
{
    if (ch == ' ')
        return 2.5;
    // These strokes have no horizontal extent on the grid; the stroke weight added by the callers
    // gives them their width.
    if (ch == 'I' || ch == '.')
        return 0;
    if (ch == '1')
        return 2;
    return 4;
}
}  // namespace

double strokeTextWidth(const std::string& text, double height, double weight)
{
    double unit = height / 6.0, w = 0;
    // Each character advances by its grid width, the weight and a gap of 1.2 units. At height 6
    // and weight 1, "MI" adds 6.2 and 2.2; taking off the last gap leaves 7.2.
    for (char ch : text)
        w += glyphWidth(ch) * unit + weight + unit * 1.2;
    return text.empty() ? 0 : w - unit * 1.2;
}

double strokeText(Canvas& c, const std::string& text, double x, double y, double height,
                  double weight, const Paint& p, double slant, bool smooth)
{
    // Starts half a stroke in, so the rounded edge of an upright left stroke begins at x. There is
    // no such shift in y: strokes reach half the weight above y and below y + height.
    double unit = height / 6.0, pen = x + weight / 2;
    for (char ch : text) {
        auto it = strokeFont().find(ch);
        if (it != strokeFont().end()) {
            // Each line piece is filled on its own; the round ends overlap and form the joints.
            for (const Stroke& s : it->second)
                for (size_t i = 0; i + 1 < s.size() || (s.size() == 2 && i == 0 && s[0] == s[1]); ++i) {
                    auto [ax, ay] = s[i];
                    auto [bx, by] = s[std::min(i + 1, s.size() - 1)];
                    // Slant shifts points right by their height above the baseline, which stays
                    // put: at height 34 and slant 0.18 the top moves 6.12.
                    auto px = [&](double gx, double gy) { return pen + gx * unit + (6 - gy) * unit * slant; };
                    fill(c, segment(px(ax, ay), y + ay * unit, px(bx, by), y + by * unit, weight), p, smooth);
                    // The full stop is one line with equal ends, drawn as a single dot.
                    if (s.size() == 2 && s[0] == s[1])
                        break;
                }
        }
        // Runs for unknown characters too, so they leave a gap as wide as a normal letter.
        pen += glyphWidth(ch) * unit + weight + unit * 1.2;
    }
    // Unlike strokeTextWidth, this includes the last gap and the half stroke at the start: 8.9
    // against 7.2 for "MI" at height 6 and weight 1.
    return pen - x;
}

}  // namespace art
