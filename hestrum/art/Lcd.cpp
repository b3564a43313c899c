// The parts of the status LCD imitation: the panel, the marks and icons,
// seven-segment digits and the battery gauge. The LCD page copies rectangles
// out of these bitmaps at fixed offsets, so every part sits on the same
// panel colour at exactly its place.
#include "Art.h"

#include <cmath>

namespace art {

namespace {

constexpr Rgb kPanel = rgb(192, 192, 192);
constexpr Rgb kSegment = rgb(0, 0, 0);
constexpr Rgb kBezel = rgb(128, 128, 128);
constexpr Rgb kHighlight = rgb(255, 255, 255);

void px(Canvas& c, const Shape& s, Rgb col)
{
    fill(c, s, solid(col), false);
}

Canvas panel(int w, int h)
{
    Canvas c(w, h);
    clear(c, kPanel);
    return c;
}

// Seven segments in a 19 x 33 cell at (x, y): a b c d e f g as bits 0-6.
void sevenSegment(Canvas& c, int x, int y, unsigned segments)
{
    auto hseg = [&](double sx, double sy) {
        return polygon({{x + sx, y + sy + 1.5}, {x + sx + 1.5, y + sy}, {x + sx + 10.5, y + sy},
                        {x + sx + 12, y + sy + 1.5}, {x + sx + 10.5, y + sy + 3}, {x + sx + 1.5, y + sy + 3}});
    };
    auto vseg = [&](double sx, double sy) {
        return polygon({{x + sx + 1.5, y + sy}, {x + sx + 3, y + sy + 1.5}, {x + sx + 3, y + sy + 11.5},
                        {x + sx + 1.5, y + sy + 13}, {x + sx, y + sy + 11.5}, {x + sx, y + sy + 1.5}});
    };
    const Shape parts[7] = {hseg(3.5, 1), vseg(14.5, 3), vseg(14.5, 17), hseg(3.5, 29),
                            vseg(1.5, 17), vseg(1.5, 3), hseg(3.5, 15)};
    for (int i = 0; i < 7; ++i)
        if (segments & (1u << i))
            px(c, parts[i], kSegment);
}

Canvas background()
{
    Canvas c(183, 105);
    clear(c, kBezel);
    px(c, rect(0, 0, 183, 1), kHighlight);
    px(c, rect(0, 0, 1, 105), kHighlight);
    px(c, rect(3, 3, 180, 102), rgb(0, 0, 0));
    px(c, rect(4, 4, 179, 101), kPanel);
    return c;
}

// 50 x 48: three 50 x 16 gauge steps, full, half and low.
Canvas battery()
{
    Canvas c = panel(50, 48);
    for (int level = 0; level < 3; ++level) {
        int y = level * 16;
        px(c, rect(4, y + 2, 42, y + 14), kSegment);
        px(c, rect(6, y + 4, 40, y + 12), kPanel);
        px(c, rect(42, y + 5, 46, y + 11), kSegment);
        for (int bar = 0; bar < 3 - level; ++bar)
            px(c, rect(8 + bar * 11, y + 6, 17 + bar * 11, y + 10), kSegment);
    }
    return c;
}

// 105 x 74: focus marks on the first row (single spot at 0, macro at 32,
// 32 x 37 each); exposure marks on the second (35 x 37 at 0, 35 and 70:
// plus, minus, manual), whose first 15 columns are the plain exposure mark.
Canvas marks()
{
    Canvas c = panel(105, 74);
    // Single spot: corner brackets around a centre square.
    for (auto [cx, cy] : {std::pair{6, 8}, std::pair{26, 8}, std::pair{6, 29}, std::pair{26, 29}}) {
        int sx = cx < 16 ? 1 : -1, sy = cy < 18 ? 1 : -1;
        px(c, rect(std::min(cx, cx + sx * 7), std::min(cy, cy + sy * 2) , std::max(cx, cx + sx * 7), std::max(cy, cy + sy * 2)), kSegment);
        px(c, rect(std::min(cx, cx + sx * 2), std::min(cy, cy + sy * 7), std::max(cx, cx + sx * 2), std::max(cy, cy + sy * 7)), kSegment);
    }
    px(c, rect(13, 15, 19, 22), kSegment);
    // Macro: a tulip.
    px(c, ellipse(48, 13, 6, 6), kSegment);
    px(c, polygon({{42, 13}, {44, 5}, {48, 10}, {52, 5}, {54, 13}}), kSegment);
    px(c, rect(47, 17, 49, 33), kSegment);
    px(c, polygon({{48, 30}, {40, 21}, {41, 27}}), kSegment);
    px(c, polygon({{48, 27}, {57, 20}, {55, 26}}), kSegment);
    // Exposure marks: a square split on its diagonal, then the sign.
    for (int cell = 0; cell < 3; ++cell) {
        int x = cell * 35, y = 37;
        px(c, rect(x + 1, y + 11, x + 14, y + 25), kSegment);
        px(c, rect(x + 3, y + 13, x + 12, y + 23), kPanel);
        px(c, polygon({{x + 12.0, y + 13.0}, {x + 12.0, y + 23.0}, {x + 3.0, y + 23.0}}), kSegment);
    }
    px(c, rect(18, 37 + 16, 32, 37 + 20), kSegment);  // plus
    px(c, rect(23, 37 + 11, 27, 37 + 25), kSegment);
    px(c, rect(35 + 18, 37 + 16, 35 + 32, 37 + 20), kSegment);  // minus
    strokeText(c, "M", 70 + 18, 37 + 11, 14, 3, solid(kSegment), 0, false);  // manual
    return c;
}

// 78 x 105: flash (fill at 0, off at 26) on row 0; quality 1-3 on row 26;
// the self-timer (24 x 27) at 0, 52 and the memory card (19 x 26) at 0, 79.
Canvas icons()
{
    Canvas c = panel(78, 105);
    auto bolt = [](double x, double y) {
        return polygon({{x + 14, y + 2}, {x + 5, y + 14}, {x + 11, y + 14}, {x + 8, y + 24}, {x + 19, y + 10},
                        {x + 13, y + 10}, {x + 17, y + 2}});
    };
    px(c, bolt(1, 0), kSegment);
    px(c, bolt(27, 0), kSegment);
    px(c, ring(39, 13, 9.5, 12), kSegment);
    px(c, segment(31, 5, 47, 21, 2.5), kSegment);
    // Quality: three, two and one stars.
    auto star = [](double cx, double cy, double r) {
        std::vector<std::pair<double, double>> pts;
        for (int i = 0; i < 10; ++i) {
            double a = -3.14159265358979 / 2 + i * 3.14159265358979 / 5, rr = i % 2 ? r * 0.42 : r;
            pts.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
        }
        return polygon(pts);
    };
    px(c, star(13, 32, 6.5), kSegment);
    px(c, star(6.5, 44, 6.5), kSegment);
    px(c, star(19.5, 44, 6.5), kSegment);
    px(c, star(26 + 7, 39, 6.5), kSegment);
    px(c, star(26 + 19, 39, 6.5), kSegment);
    px(c, star(52 + 13, 39, 7.5), kSegment);
    // Self-timer: a stopwatch.
    px(c, rect(9, 53, 15, 56), kSegment);
    px(c, ring(12, 67, 8, 10.5), kSegment);
    px(c, rect(11, 60, 13, 68), kSegment);
    px(c, rect(12, 66, 18, 68), kSegment);
    // Memory card with a cut corner and contacts.
    px(c, polygon({{2, 80}, {13, 80}, {18, 85}, {18, 104}, {2, 104}}), kSegment);
    px(c, polygon({{4, 82}, {12, 82}, {16, 86}, {16, 102}, {4, 102}}), kPanel);
    for (int i = 0; i < 3; ++i)
        px(c, rect(5 + i * 3.5, 83, 7 + i * 3.5, 88), kSegment);
    return c;
}

// 30 x 33: the fraction mark at 0, the decimal point at 10, the thousands
// mark at 20, 10 x 33 each.
Canvas digitMarks()
{
    Canvas c = panel(30, 33);
    px(c, rect(2, 2, 4, 12), kSegment);  // a small "1" over a slash
    px(c, rect(1, 3, 3, 5), kSegment);
    px(c, segment(2.5, 30, 8.5, 14, 2.2), kSegment);
    px(c, rect(12, 27, 16, 31), kSegment);
    px(c, rect(21, 2, 23, 14), kSegment);  // a small "k"
    px(c, segment(22.5, 9, 28, 4, 2), kSegment);
    px(c, segment(23.5, 8.5, 28, 14, 2), kSegment);
    return c;
}

// 266 x 33: digits 0-9, the minus sign and the empty display "FUL".
Canvas digits()
{
    Canvas c = panel(266, 33);
    const unsigned glyphs[14] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F,
                                 0x40, 0x71, 0x3E, 0x38};
    for (int g = 0; g < 14; ++g)
        sevenSegment(c, 19 * g, 0, glyphs[g]);
    return c;
}

}  // namespace

std::vector<NumberedBitmap> lcdBitmaps()
{
    return {{110, background()}, {111, battery()}, {112, marks()},
            {113, icons()},      {114, digitMarks()}, {115, digits()}};
}

}  // namespace art
