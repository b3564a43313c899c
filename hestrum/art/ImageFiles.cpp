// Palettes, quantising and the BMP and ICO file layouts.
#include "ImageFiles.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace art {

// Reduces canvases to palette indices and lays out BMP and ICO files byte by byte in memory.
// toVga16 and toAdaptive both end in nearest(), which fills the index array of an Indexed;
// packRows then packs that array into the bottom-up, padded rows that the formats want. The
// writers append headers, palette and pixels to one byte vector in file order, with sizes and
// offsets worked out beforehand, and hand it to writeFile in one go. All multi-byte numbers go
// through put16 and put32, so the output is little-endian whatever the host.
const std::vector<Rgb>& vgaPalette()
{
    // Entry order matters: the position here is the index stored in the pixels, and writeIcon16
    // relies on entry 0 being black.
    static const std::vector<Rgb> pal = {
        rgb(0, 0, 0),     rgb(128, 0, 0),   rgb(0, 128, 0),   rgb(128, 128, 0),
        rgb(0, 0, 128),   rgb(128, 0, 128), rgb(0, 128, 128), rgb(192, 192, 192),
        rgb(128, 128, 128), rgb(255, 0, 0), rgb(0, 255, 0),   rgb(255, 255, 0),
        rgb(0, 0, 255),   rgb(255, 0, 255), rgb(0, 255, 255), rgb(255, 255, 255),
    };
    return pal;
}

namespace {
// Squared distance with channel weights 3, 4 and 2, so a green error counts most: a difference of
// 10 costs 400 in green but 200 in blue. The largest possible result, 9 * 255 * 255 = 585225, fits
// easily in an int.
int distance2(Rgb a, Rgb b)
{
    int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

uint8_t nearest(const std::vector<Rgb>& pal, Rgb c)
{
    int best = 0, bestD = 1 << 30;
    for (size_t i = 0; i < pal.size(); ++i) {
        int d = distance2(pal[i], c);
        // The strict comparison lets the lowest index win a tie, so a colour that appears twice in
        // the palette maps to its first entry.
        if (d < bestD)
            bestD = d, best = int(i);
    }
    return uint8_t(best);
}

// Packs a colour as 0xRRGGBB to give the maps an ordering; rgb(18, 52, 86) becomes 0x123456.
uint32_t key(Rgb c)
{
    return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

// A group of distinct colours in the median cut; each box ends up as one palette entry.
struct Box {
    std::vector<std::pair<Rgb, int>> colours;  // colour and pixel count
    int range(int ch) const
    {
        // The limits start inverted, so an empty box would give -255; toAdaptive only asks boxes
        // that hold two or more colours.
        int lo = 255, hi = 0;
        for (auto& [c, n] : colours) {
            int v = ch == 0 ? c.r : ch == 1 ? c.g : c.b;
            lo = std::min(lo, v), hi = std::max(hi, v);
        }
        return hi - lo;
    }
};

// Low byte first: 0x1234 is stored as 34 12.
void put16(std::vector<uint8_t>& b, unsigned v)
{
    b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v)
{
    put16(b, v & 0xFFFF), put16(b, v >> 16);
}

// BITMAPINFOHEADER; height is doubled for icon images.
void infoHeader(std::vector<uint8_t>& b, int w, int h, int bits, uint32_t imageSize, int colours)
{
    // Size of this header, width, height, one plane and bits per pixel: the first 16 of its 40
    // bytes.
    put32(b, 40), put32(b, uint32_t(w)), put32(b, uint32_t(h)), put16(b, 1), put16(b, unsigned(bits));
    // The remaining 24 bytes: no compression, image size, two resolutions left at 0, colours used
    // and important colours. A colour count of 0 means the full table for the bit depth.
    put32(b, 0), put32(b, imageSize), put32(b, 0), put32(b, 0), put32(b, uint32_t(colours)),
        put32(b, 0);
}

void paletteEntries(std::vector<uint8_t>& b, const std::vector<Rgb>& pal, size_t count)
{
    // Writes exactly count entries of four bytes, padding a short palette with black, because the
    // offsets in the file headers assume a full table. The byte order is blue, green, red, zero.
    for (size_t i = 0; i < count; ++i) {
        Rgb c = i < pal.size() ? pal[i] : Rgb{};
        b.push_back(c.b), b.push_back(c.g), b.push_back(c.r), b.push_back(0);
    }
}

// Bottom-up rows padded to 4 bytes.
std::vector<uint8_t> packRows(const Indexed& img, int bits)
{
    // Rounds the row's bits up to whole 32-bit words: 34 pixels at 4 bits are 136 bits, which
    // makes 5 words or 20 bytes.
    size_t stride = ((size_t(img.w) * bits + 31) / 32) * 4;
    std::vector<uint8_t> out(stride * img.h, 0);
    for (int y = 0; y < img.h; ++y) {
        // Index rows run top-down and file rows bottom-up, so row 0 lands last in the buffer.
        uint8_t* row = &out[stride * (img.h - 1 - y)];
        for (int x = 0; x < img.w; ++x) {
            uint8_t v = img.index[size_t(y) * img.w + x];
            // At 4 bits the left pixel takes the high half of the byte, so indices 3 and 12 give
            // 0x3C. Any depth other than 8 or 4 is packed as 1 bit, with the leftmost pixel in the
            // top bit. Both cases OR into the byte and so depend on the buffer starting at zero.
            if (bits == 8)
                row[x] = v;
            else if (bits == 4)
                row[x / 2] |= uint8_t(x % 2 ? v & 15 : (v & 15) << 4);
            else if (v)
                row[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    }
    return out;
}

// The 14 bytes ahead of the info header; offset is where the pixel data starts, counted from the
// beginning of the file.
void fileHeader(std::vector<uint8_t>& b, uint32_t total, uint32_t offset)
{
    b.push_back('B'), b.push_back('M'), put32(b, total), put32(b, 0), put32(b, offset);
}
}  // namespace

Indexed toVga16(const Canvas& c)
{
    Indexed out{c.w, c.h, vgaPalette(), {}};
    out.index.resize(size_t(c.w) * c.h);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            out.index[size_t(y) * c.w + x] = nearest(out.palette, c.rgbAt(x, y));
    return out;
}

Indexed toAdaptive(const Canvas& c, int colours, const std::vector<Rgb>& fixed)
{
    // Counts the pixels of each distinct colour. The map is ordered by key, so the palette order
    // doesn't depend on where colours occur in the picture.
    std::map<uint32_t, std::pair<Rgb, int>> counts;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            Rgb v = c.rgbAt(x, y);
            // Fixed colours already have their entries; counting them would use up further slots
            // and pull the box averages towards them.
            if (std::find(fixed.begin(), fixed.end(), v) != fixed.end())
                continue;
            auto& e = counts[key(v)];
            e.first = v, ++e.second;
        }
    Indexed out{c.w, c.h, fixed, {}};
    // From here on colours is the number of slots left after the fixed ones: 256 with 4 fixed
    // leaves 252.
    colours -= int(fixed.size());
    if (counts.empty()) {
    } else if (int(counts.size()) <= colours) {
        // Everything fits, so each colour gets its own entry and is reproduced exactly.
        for (auto& [k, e] : counts)
            out.palette.push_back(e.first);
    } else {
        std::vector<Box> boxes(1);
        for (auto& [k, e] : counts)
            boxes[0].colours.push_back(e);
        // Each pass turns one box into two non-empty ones, so the loop ends after at most colours
        // - 1 splits.
        while (int(boxes.size()) < colours) {
            // Split the box with the widest channel range at its weighted median.
            int bi = -1, bestRange = 0, bestCh = 0;
            for (size_t i = 0; i < boxes.size(); ++i) {
                if (boxes[i].colours.size() < 2)
                    continue;
                for (int ch = 0; ch < 3; ++ch)
                    if (int r = boxes[i].range(ch); r > bestRange)
                        bestRange = r, bi = int(i), bestCh = ch;
            }
            // Only a guard: this branch starts with more distinct colours than slots, so while
            // boxes are still too few, one of them must hold at least two colours.
            if (bi < 0)
                break;
            auto& v = boxes[bi].colours;
            auto chan = [bestCh](const std::pair<Rgb, int>& e) {
                return bestCh == 0 ? e.first.r : bestCh == 1 ? e.first.g : e.first.b;
            };
            std::sort(v.begin(), v.end(), [&](auto& a, auto& b) { return chan(a) < chan(b); });
            long total = 0, run = 0;
            for (auto& e : v)
                total += e.second;
            // Cuts after the colour at which the running count reaches half the pixels. The loop
            // stops short of the last colour, so both halves keep at least one: counts 5, 1, 1 cut
            // after the first, counts 1, 1, 5 after the second.
            size_t cut = 1;
            for (size_t i = 0; i + 1 < v.size(); ++i) {
                run += v[i].second;
                cut = i + 1;
                if (run * 2 >= total)
                    break;
            }
            Box other;
            // Copy the upper part out before shrinking v, and push last: push_back may reallocate
            // boxes and leave v dangling.
            other.colours.assign(v.begin() + long(cut), v.end());
            v.resize(cut);
            boxes.push_back(std::move(other));
        }
        // A box becomes the mean of its colours weighted by pixel count, rounded: red 10 on three
        // pixels and 20 on one gives 12.5, stored as 13. No box is empty, so n is never zero here.
        for (auto& b : boxes) {
            double r = 0, g = 0, bl = 0, n = 0;
            for (auto& [col, cnt] : b.colours)
                r += col.r * double(cnt), g += col.g * double(cnt), bl += col.b * double(cnt), n += cnt;
            out.palette.push_back(rgb(int(r / n + 0.5), int(g / n + 0.5), int(bl / n + 0.5)));
        }
    }
    // Remembers the palette search per distinct colour, so nearest() runs once for each instead of
    // once per pixel.
    std::map<uint32_t, uint8_t> lookup;
    out.index.resize(size_t(c.w) * c.h);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            Rgb v = c.rgbAt(x, y);
            auto [it, fresh] = lookup.try_emplace(key(v), 0);
            // The 0 just inserted is a placeholder until the search fills it in.
            if (fresh)
                it->second = nearest(out.palette, v);
            out.index[size_t(y) * c.w + x] = it->second;
        }
    return out;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the expression so the file is closed even after a short write. Its
    // result counts too, since buffered data may fail to reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

bool writeBmp(const std::string& path, const Indexed& img, int bits)
{
    size_t colours = size_t(1) << bits;
    // A larger palette would not fit the table, and its upper indices would not fit the pixel
    // bits.
    if (img.palette.size() > colours)
        return false;
    std::vector<uint8_t> pixels = packRows(img, bits);
    // Headers plus the full table: 118 bytes at 4 bits, 1078 at 8 bits.
    uint32_t offset = uint32_t(14 + 40 + colours * 4);
    std::vector<uint8_t> b;
    fileHeader(b, offset + uint32_t(pixels.size()), offset);
    infoHeader(b, img.w, img.h, bits, uint32_t(pixels.size()), int(colours));
    paletteEntries(b, img.palette, colours);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return writeFile(path, b);
}

bool writeBmp24(const std::string& path, const Canvas& c)
{
    // Three bytes per pixel, rounded up to a multiple of 4: 5 pixels take 15 bytes, stored as 16.
    size_t stride = (size_t(c.w) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> pixels(stride * c.h, 0);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            Rgb v = c.rgbAt(x, y);
            uint8_t* p = &pixels[stride * (c.h - 1 - y) + size_t(x) * 3];
            p[0] = v.b, p[1] = v.g, p[2] = v.r;
        }
    std::vector<uint8_t> b;
    // There is no palette at 24 bits, so the pixels follow the 14 + 40 header bytes directly.
    fileHeader(b, uint32_t(54 + pixels.size()), 54);
    infoHeader(b, c.w, c.h, 24, uint32_t(pixels.size()), 0);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return writeFile(path, b);
}

bool writeIcon16(const std::string& path, const std::vector<Canvas>& images)
{
    std::vector<std::vector<uint8_t>> bodies;
    for (const Canvas& c : images) {
        Indexed colour = toVga16(c);
        // The mask needs no palette, as packRows reads only the size and the indices.
        Indexed mask{c.w, c.h, {}, std::vector<uint8_t>(size_t(c.w) * c.h)};
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                if (c.at(x, y).a < 0.5f) {
                    // A set mask bit keeps the screen pixel, and the colour is then XORed onto it.
                    // The colour index must therefore be 0, black, or the background would show
                    // through altered.
                    mask.index[size_t(y) * c.w + x] = 1;
                    colour.index[size_t(y) * c.w + x] = 0;
                }
        std::vector<uint8_t> xorBits = packRows(colour, 4), andBits = packRows(mask, 1);
        std::vector<uint8_t> body;
        // The doubled height covers the colour rows and the mask rows stacked below them, so a
        // 32-pixel image says 64.
        infoHeader(body, c.w, c.h * 2, 4, uint32_t(xorBits.size() + andBits.size()), 0);
        paletteEntries(body, colour.palette, 16);
        body.insert(body.end(), xorBits.begin(), xorBits.end());
        body.insert(body.end(), andBits.begin(), andBits.end());
        bodies.push_back(std::move(body));
    }
    std::vector<uint8_t> b;
    put16(b, 0), put16(b, 1), put16(b, unsigned(images.size()));
    // The images start after the 6-byte directory header and one 16-byte entry each: at 38 for two
    // images.
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        // Sizes are single bytes; 256 wraps to 0, which is how the format spells 256.
        b.push_back(uint8_t(images[i].w)), b.push_back(uint8_t(images[i].h));
        b.push_back(16), b.push_back(0), put16(b, 1), put16(b, 4);
        put32(b, uint32_t(bodies[i].size())), put32(b, offset);
        offset += uint32_t(bodies[i].size());
    }
    // Must keep the order of the directory loop, whose offsets were summed in that order.
    for (auto& body : bodies)
        b.insert(b.end(), body.begin(), body.end());
    return writeFile(path, b);
}

}  // namespace art
