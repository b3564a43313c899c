// The image buttons of the acquire window: a pictogram for each command,
// drawn in a 40 x 40 design space, on a button face in four states.
#include "Art.h"

#include <cmath>

namespace art {

namespace {

constexpr Rgb kFace = rgb(192, 192, 192);
constexpr Rgb kLight = rgb(223, 223, 223);
constexpr Rgb kShadow = rgb(128, 128, 128);
constexpr Rgb kWhite = rgb(255, 255, 255);
constexpr Rgb kBlack = rgb(0, 0, 0);
constexpr Rgb kInk = rgb(40, 40, 48);

// Drawing in design units placed on the canvas.
struct Pen {
    Canvas& c;
    double ox, oy, s;
    bool smooth;

    void fill(const Shape& shape, const Paint& p) const
    {
        double ox_ = ox, oy_ = oy, s_ = s;
        Paint design = [p, ox_, oy_, s_](double x, double y) { return p((x - ox_) / s_, (y - oy_) / s_); };
        art::fill(c, place(shape, ox, oy, s), design, smooth);
    }
    void fill(const Shape& shape, Rgb col) const { fill(shape, solid(col)); }
};

// A snapshot: white border, sky, hill and sun.
void photo(const Pen& p, double x, double y, double w, double h)
{
    p.fill(rect(x - 0.8, y - 0.8, x + w + 0.8, y + h + 0.8), kInk);
    p.fill(rect(x, y, x + w, y + h), kWhite);
    double b = std::max(1.5, w / 10);
    double ix0 = x + b, iy0 = y + b, ix1 = x + w - b, iy1 = y + h - b;
    p.fill(rect(ix0, iy0, ix1, iy1), linear(0, iy0, rgb(90, 160, 240), 0, iy1, rgb(190, 225, 255)));
    double iw = ix1 - ix0, ih = iy1 - iy0;
    p.fill(ellipse(ix0 + iw * 0.78, iy0 + ih * 0.28, iw * 0.13, iw * 0.13), rgb(255, 220, 40));
    Shape hill = ellipse(ix0 + iw * 0.3, iy1 + ih * 0.35, iw * 0.75, ih * 0.7);
    p.fill(subtract(hill, unite(rect(ix0 - 50, iy0 - 50, ix1 + 50, iy0), unite(rect(ix0 - 50, iy1, ix1 + 50, iy1 + 50),
                                    unite(rect(ix0 - 50, iy0 - 50, ix0, iy1 + 50), rect(ix1, iy0 - 50, ix1 + 50, iy1 + 50))))),
           linear(0, iy1 - ih * 0.4, rgb(60, 170, 60), 0, iy1, rgb(20, 110, 30)));
}

// A compact camera seen from the front.
void camera(const Pen& p, double x, double y, double w, double h)
{
    p.fill(roundRect(x + w * 0.12, y - h * 0.16, x + w * 0.42, y + h * 0.1, 1.5), kInk);
    p.fill(roundRect(x + w * 0.14, y - h * 0.12, x + w * 0.40, y + h * 0.1, 1.2), rgb(150, 150, 160));
    p.fill(roundRect(x - 0.8, y - 0.8, x + w + 0.8, y + h + 0.8, 3.5), kInk);
    p.fill(roundRect(x, y, x + w, y + h, 3), linear(0, y, rgb(175, 175, 185), 0, y + h, rgb(85, 85, 95)));
    p.fill(rect(x, y + h * 0.62, x + w, y + h * 0.7), rgb(70, 70, 80));
    double cx = x + w * 0.55, cy = y + h * 0.52, r = h * 0.40;
    p.fill(ellipse(cx, cy, r + 0.8, r + 0.8), kInk);
    p.fill(ellipse(cx, cy, r, r), linear(cx - r, cy - r, rgb(230, 230, 235), cx + r, cy + r, rgb(110, 110, 120)));
    p.fill(ellipse(cx, cy, r * 0.72, r * 0.72), rgb(20, 20, 30));
    p.fill(ellipse(cx, cy, r * 0.52, r * 0.52), linear(cx - r, cy - r, rgb(80, 120, 230), cx + r, cy + r, rgb(10, 20, 90)));
    p.fill(ellipse(cx - r * 0.2, cy - r * 0.2, r * 0.14, r * 0.14), kWhite);
    p.fill(rect(x + w * 0.75, y + h * 0.12, x + w * 0.92, y + h * 0.3), rgb(255, 250, 210));
    p.fill(ellipse(x + w * 0.15, y + h * 0.25, w * 0.05, w * 0.05), rgb(220, 40, 30));
}

// A thick arrow from (x0, y0) to (x1, y1) with a dark outline.
void arrow(const Pen& p, double x0, double y0, double x1, double y1, double width, Rgb col)
{
    double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    double ux = dx / len, uy = dy / len, nx = -uy, ny = ux;
    double head = width * 1.9, hw = width * 1.15, sw = width / 2;
    double bx = x1 - ux * head, by = y1 - uy * head;
    auto poly = [&](double grow) {
        double g = grow;
        return polygon({{x0 + nx * (sw + g) - ux * g, y0 + ny * (sw + g) - uy * g},
                        {bx + nx * (sw + g), by + ny * (sw + g)},
                        {bx + nx * (hw + g) - ux * g, by + ny * (hw + g) - uy * g},
                        {x1 + ux * g * 1.6, y1 + uy * g * 1.6},
                        {bx - nx * (hw + g) - ux * g, by - ny * (hw + g) - uy * g},
                        {bx - nx * (sw + g), by - ny * (sw + g)},
                        {x0 - nx * (sw + g) - ux * g, y0 - ny * (sw + g) - uy * g}});
    };
    p.fill(poly(0.9), rgb(col.r / 3, col.g / 3, col.b / 3));
    p.fill(poly(0), linear(x0 + nx * sw, y0 + ny * sw, col, x0 - nx * sw, y0 - ny * sw,
                           rgb(std::min(255, col.r + 90), std::min(255, col.g + 90), std::min(255, col.b + 90))));
}

void floppy(const Pen& p, double x, double y, double s)
{
    p.fill(polygon({{x - 0.8, y - 0.8}, {x + s + 0.8, y - 0.8}, {x + s + 0.8, y + s + 0.8}, {x - 0.8, y + s + 0.8}}), kInk);
    p.fill(polygon({{x, y}, {x + s * 0.9, y}, {x + s, y + s * 0.1}, {x + s, y + s}, {x, y + s}}),
           linear(x, y, rgb(60, 90, 200), x + s, y + s, rgb(20, 35, 120)));
    p.fill(rect(x + s * 0.25, y, x + s * 0.75, y + s * 0.34), rgb(200, 200, 210));
    p.fill(rect(x + s * 0.55, y + s * 0.05, x + s * 0.66, y + s * 0.28), rgb(60, 60, 70));
    p.fill(rect(x + s * 0.15, y + s * 0.5, x + s * 0.85, y + s), kWhite);
    for (int i = 0; i < 3; ++i)
        p.fill(rect(x + s * 0.22, y + s * (0.6 + 0.12 * i), x + s * 0.78, y + s * (0.6 + 0.12 * i) + 0.8), rgb(150, 150, 170));
}

// An application window that receives pictures.
void appWindow(const Pen& p, double x, double y, double w, double h)
{
    p.fill(rect(x - 0.8, y - 0.8, x + w + 0.8, y + h + 0.8), kInk);
    p.fill(rect(x, y, x + w, y + h), kFace);
    p.fill(rect(x + 1, y + 1, x + w - 1, y + 4.5), linear(x, 0, rgb(0, 0, 128), x + w, 0, rgb(40, 120, 220)));
    p.fill(rect(x + 1.5, y + 5.5, x + w - 1.5, y + h - 1.5), kWhite);
}

void sparkle(const Pen& p, double cx, double cy, double r, Rgb col)
{
    double q = r * 0.28;
    auto star = [&](double g) {
        return polygon({{cx, cy - r - g}, {cx + q, cy - q}, {cx + r + g, cy}, {cx + q, cy + q},
                        {cx, cy + r + g}, {cx - q, cy + q}, {cx - r - g, cy}, {cx - q, cy - q}});
    };
    p.fill(star(0.8), rgb(col.r / 2, col.g / 2, col.b / 2));
    p.fill(star(0), col);
}

void gear(const Pen& p, double cx, double cy, double r)
{
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < 32; ++i) {
        double a = i * 3.14159265358979 / 16, rr = (i / 2) % 2 ? r : r * 0.74;
        pts.push_back({cx + rr * std::cos(a + 0.1), cy + rr * std::sin(a + 0.1)});
    }
    p.fill(place(polygon(pts), cx * -0.07, cy * -0.07, 1.07), kInk);
    p.fill(polygon(pts), linear(cx - r, cy - r, rgb(250, 210, 80), cx + r, cy + r, rgb(170, 110, 10)));
    p.fill(ellipse(cx, cy, r * 0.3, r * 0.3), kInk);
    p.fill(ellipse(cx, cy, r * 0.2, r * 0.2), kFace);
}

using Picto = void (*)(const Pen&);

void pictoCamera(const Pen& p)
{
    camera(p, 2, 6, 25, 17);
    arrow(p, 17, 24, 25, 31, 4.5, rgb(0, 150, 40));
    photo(p, 22, 26, 16, 12);
}

void pictoDisk(const Pen& p)
{
    floppy(p, 3, 4, 21);
    arrow(p, 17, 24, 25, 31, 4.5, rgb(0, 150, 40));
    photo(p, 22, 26, 16, 12);
}

void pictoTake(const Pen& p)
{
    camera(p, 4, 14, 30, 21);
    for (int i = 0; i < 8; ++i) {
        double a = i * 3.14159265358979 / 4;
        p.fill(segment(32 + std::cos(a) * 3.5, 8 + std::sin(a) * 3.5, 32 + std::cos(a) * 7.5,
                       8 + std::sin(a) * 7.5, 1.6), rgb(230, 170, 0));
    }
    p.fill(ellipse(32, 8, 2.8, 2.8), rgb(255, 235, 80));
}

void pictoRotate(const Pen& p)
{
    photo(p, 11, 12, 18, 14);
    p.fill(arcBand(20, 19, 14.5, 18.5, 120, 60), rgb(20, 60, 140));
    p.fill(arcBand(20, 19, 15.3, 17.7, 124, 56), rgb(70, 140, 240));
    // Arrow head at the end of the arc (north-east), pointing counter-clockwise.
    double a = 60 * 3.14159265358979 / 180, cx = 20 + std::cos(a) * 16.5, cy = 19 - std::sin(a) * 16.5;
    Shape head = polygon({{cx - 6, cy - 5.5}, {cx + 3.5, cy + 5}, {cx - 7.5, cy + 4}});
    p.fill(place(head, -0.07 * cx, -0.07 * cy, 1.07), rgb(20, 60, 140));
    p.fill(head, rgb(70, 140, 240));
}

void pictoEnhance(const Pen& p)
{
    photo(p, 3, 13, 23, 18);
    p.fill(segment(20, 33, 34, 13, 4.2), kInk);
    p.fill(segment(20, 33, 34, 13, 2.6), rgb(60, 40, 30));
    p.fill(segment(31.5, 16.5, 34, 13, 2.6), kWhite);
    sparkle(p, 34, 7, 5.5, rgb(255, 230, 60));
    sparkle(p, 26, 5, 3, rgb(255, 120, 120));
    sparkle(p, 38, 17, 2.8, rgb(120, 200, 255));
}

void pictoTransferOne(const Pen& p)
{
    photo(p, 1, 7, 17, 13);
    arrow(p, 8, 24, 22, 24, 5, rgb(0, 150, 40));
    appWindow(p, 22, 16, 17, 20);
    photo(p, 25, 24, 11, 8);
}

void pictoTransferMany(const Pen& p)
{
    photo(p, 5, 2, 15, 11);
    photo(p, 3, 5, 15, 11);
    photo(p, 1, 8, 15, 11);
    arrow(p, 8, 25, 22, 25, 5, rgb(0, 150, 40));
    appWindow(p, 22, 16, 17, 20);
    photo(p, 25, 24, 11, 8);
}

void pictoHelp(const Pen& p)
{
    p.fill(ellipse(20, 20, 17.5, 17.5), kInk);
    p.fill(ellipse(20, 20, 16.5, 16.5), linear(8, 6, rgb(90, 150, 255), 32, 34, rgb(10, 40, 150)));
    p.fill(arcBand(20, 15, 4.5, 9.5, -40, 180), kWhite);
    p.fill(polygon({{22.5, 19.5}, {27.5, 16}, {23, 25.5}, {17.5, 25.5}, {17.5, 22}}), kWhite);
    p.fill(rect(17.5, 22, 22.5, 26), kWhite);
    p.fill(ellipse(20, 31, 3, 3), kWhite);
}

void pictoPref(const Pen& p)
{
    p.fill(rect(3, 3, 37, 37), kInk);
    p.fill(rect(4, 4, 36, 36), kWhite);
    double knob[3] = {13, 26, 19};
    Rgb knobCol[3] = {rgb(220, 50, 40), rgb(30, 160, 50), rgb(40, 80, 220)};
    for (int i = 0; i < 3; ++i) {
        double y = 11 + i * 9;
        p.fill(rect(8, y - 1.2, 32, y + 1.2), rgb(110, 110, 120));
        p.fill(rect(knob[i] - 3.5, y - 4.5, knob[i] + 3.5, y + 4.5), kInk);
        p.fill(rect(knob[i] - 2.5, y - 3.5, knob[i] + 2.5, y + 3.5), knobCol[i]);
    }
}

void pictoCameraFunctions(const Pen& p)
{
    camera(p, 2, 8, 25, 17);
    gear(p, 28, 27, 11);
}

void pictoClose(const Pen& p)
{
    p.fill(ellipse(20, 20, 17.5, 17.5), kInk);
    p.fill(ellipse(20, 20, 16.5, 16.5), linear(8, 6, rgb(255, 110, 90), 32, 34, rgb(170, 10, 10)));
    p.fill(segment(12.5, 12.5, 27.5, 27.5, 5.5), kWhite);
    p.fill(segment(27.5, 12.5, 12.5, 27.5, 5.5), kWhite);
}

void bevel(Canvas& c, int inset, Rgb tl, Rgb br)
{
    int x0 = inset, y0 = inset, x1 = c.w - 1 - inset, y1 = c.h - 1 - inset;
    fill(c, rect(x0, y0, x1, y0 + 1), solid(tl), false);
    fill(c, rect(x0, y0, x0 + 1, y1), solid(tl), false);
    fill(c, rect(x0, y1, x1 + 1, y1 + 1), solid(br), false);
    fill(c, rect(x1, y0, x1 + 1, y1 + 1), solid(br), false);
}

// The greyed-out look: dark parts of the pictogram etched into the face.
void etch(Canvas& face, const Canvas& picto)
{
    Canvas shade(picto.w, picto.h), light(picto.w, picto.h);
    for (int y = 0; y < picto.h; ++y)
        for (int x = 0; x < picto.w; ++x) {
            const Pixel& s = picto.at(x, y);
            float lum = 0.3f * s.r + 0.59f * s.g + 0.11f * s.b;
            float ink = s.a * std::clamp((215.0f - lum) / 110.0f, 0.0f, 1.0f);
            shade.at(x, y) = Pixel{float(kShadow.r), float(kShadow.g), float(kShadow.b), ink};
            light.at(x, y) = Pixel{255, 255, 255, ink};
        }
    composite(face, light, 1, 1);
    composite(face, shade, 0, 0);
}

void dottedFocus(Canvas& c, int inset)
{
    for (int x = inset; x < c.w - inset; x += 2) {
        c.at(x, inset) = Pixel{0, 0, 0, 1};
        c.at(x, c.h - 1 - inset) = Pixel{0, 0, 0, 1};
    }
    for (int y = inset; y < c.h - inset; y += 2) {
        c.at(inset, y) = Pixel{0, 0, 0, 1};
        c.at(c.w - 1 - inset, y) = Pixel{0, 0, 0, 1};
    }
}

struct ButtonArt {
    const char* name;
    Picto picto;
    bool large;
};

const ButtonArt kButtons[] = {
    {"CAMERA", pictoCamera, true},       {"DISK", pictoDisk, true},
    {"TAKEP", pictoTake, true},          {"ROTATE", pictoRotate, true},
    {"ENHANCE", pictoEnhance, true},     {"TRANSM", pictoTransferMany, true},
    {"TRANSS", pictoTransferOne, true},  {"HELP", pictoHelp, false},
    {"PREF", pictoPref, false},          {"CMFUNC", pictoCameraFunctions, false},
    {"CLOSE", pictoClose, false},
};

}  // namespace

std::vector<ButtonBitmap> buttonBitmaps()
{
    std::vector<ButtonBitmap> out;
    for (const ButtonArt& b : kButtons) {
        std::string name = b.name;
        int h = b.large ? 56 : 38;
        for (char state : {'U', 'D', 'F', 'X'}) {
            // TAKEPX alone is one pixel wider than the other states.
            int cw = (name == "TAKEP" && state == 'X') ? 57 : h;
            bool sixteen = name == "ENHANCE" && state == 'F';
            Canvas face(cw, h);
            clear(face, kFace);
            double scale = b.large ? 1.0 : 0.72;
            double size = 40 * scale;
            Canvas picto(cw, h);
            Pen pen{picto, (cw - size) / 2, (h - size) / 2, scale, !sixteen};
            b.picto(pen);
            switch (state) {
            case 'U':
                bevel(face, 0, kWhite, kBlack);
                bevel(face, 1, kLight, kShadow);
                composite(face, picto, 0, 0);
                break;
            case 'D':
                bevel(face, 0, kBlack, kWhite);
                bevel(face, 1, kShadow, kLight);
                composite(face, picto, 1, 1);
                break;
            case 'F':
                bevel(face, 0, kBlack, kBlack);
                bevel(face, 1, kWhite, kBlack);
                bevel(face, 2, kLight, kShadow);
                composite(face, picto, 0, 0);
                dottedFocus(face, 4);
                break;
            default:
                bevel(face, 0, kWhite, kBlack);
                bevel(face, 1, kLight, kShadow);
                etch(face, picto);
                break;
            }
            out.push_back({name + state, face, sixteen ? 4 : 8});
        }
    }
    return out;
}

void drawCameraPictogram(Canvas& c, double ox, double oy, double scale)
{
    camera(Pen{c, ox, oy, scale, true}, 0, 0, 25, 17);
}

void drawPhotoPictogram(Canvas& c, double ox, double oy, double scale, double w, double h)
{
    photo(Pen{c, ox, oy, scale, true}, 0, 0, w, h);
}

std::vector<Rgb> buttonFixedColours()
{
    return {kFace, kLight, kShadow, kWhite, kBlack};
}

}  // namespace art
