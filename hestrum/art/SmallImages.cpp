// The 16 x 16 images of the camera tree and picture lists, as character
// grids (one letter per colour of the 16-colour palette), and the window
// icon. The selected list masks out black, so these images use grey and navy
// outlines and never black.
#include "Art.h"
#include "ImageFiles.h"

#include <map>
#include <stdexcept>

namespace art {

namespace {

using Grid = std::vector<const char*>;

const std::map<char, int>& letters()
{
    // Letters name VGA palette entries; '.' is the white list background.
    static const std::map<char, int> m = {
        {'K', 0}, {'m', 1}, {'g', 2}, {'o', 3}, {'n', 4}, {'p', 5}, {'t', 6}, {'S', 7},
        {'D', 8}, {'R', 9}, {'G', 10}, {'Y', 11}, {'B', 12}, {'M', 13}, {'C', 14}, {'W', 15}, {'.', 15},
    };
    return m;
}

Canvas fromGrid(const Grid& g)
{
    int h = int(g.size()), w = int(std::string(g[0]).size());
    Canvas c(w, h);
    for (int y = 0; y < h; ++y) {
        std::string row = g[size_t(y)];
        if (int(row.size()) != w)
            throw std::runtime_error("grid row of the wrong width: " + row);
        for (int x = 0; x < w; ++x) {
            auto it = letters().find(row[size_t(x)]);
            if (it == letters().end())
                throw std::runtime_error("unknown colour letter in: " + row);
            Rgb v = vgaPalette()[size_t(it->second)];
            c.at(x, y) = Pixel{float(v.r), float(v.g), float(v.b), 1.0f};
        }
    }
    return c;
}

// The selected form of an image: its colours lit up.
Grid lit(const Grid& g, std::vector<std::string>& store)
{
    const std::map<char, char> swap = {{'n', 'B'}, {'g', 'G'}, {'m', 'R'}, {'t', 'C'}, {'o', 'Y'}, {'D', 'n'}};
    Grid out;
    for (const char* row : g) {
        std::string r = row;
        for (char& ch : r)
            if (auto it = swap.find(ch); it != swap.end())
                ch = it->second;
        store.push_back(r);
    }
    for (const std::string& r : store)
        out.push_back(r.c_str());
    return out;
}

const Grid kDocument = {
    "................", "...DDDDDDD......", "...DWWWWWDD.....", "...DWWWWWDWD....",
    "...DWWWWWDDDD...", "...DWWWWWWWWD...", "...DWnnnnnnWD...", "...DWnCCCCnWD...",
    "...DWnCCYCnWD...", "...DWngCCgnWD...", "...DWnggggnWD...", "...DWnnnnnnWD...",
    "...DWWWWWWWWD...", "...DDDDDDDDDD...", "................", "................",
};

const Grid kCamera = {
    "................", "................", "...DDDD.........", "..DSSSSD........",
    ".DDDDDDDDDDDDDD.", ".DSSSSSSSSSSSSD.", ".DSWWSDDDDSSYSD.", ".DSSSDnnnnDSSSD.",
    ".DSSDnBBBBnDSSD.", ".DSSDnBCBBnDSSD.", ".DSSDnBBBBnDSSD.", ".DSSSDnnnnDSSSD.",
    ".DSSSSDDDDSSSSD.", ".DDDDDDDDDDDDDD.", "................", "................",
};

const Grid kMemory = {
    "................", "................", "..D.D.D.D.D.D...", "..D.D.D.D.D.D...",
    ".DDDDDDDDDDDDD..", ".DnnnnnnnnnnnD..", ".DnnnnnnnnnnnD..", ".DnnWnnnnnnnnD..",
    ".DnnnnnnnnnnnD..", ".DnnnnnnnnnnnD..", ".DDDDDDDDDDDDD..", "..D.D.D.D.D.D...",
    "..D.D.D.D.D.D...", "................", "................", "................",
};

const Grid kCard = {
    "................", "...DDDDDDDD.....", "...DSSSSSSSD....", "...DSYSYSYSSD...",
    "...DSYSYSYSSD...", "...DSSSSSSSSD...", "...DSSSSSSSSD...", "...DttttttttD...",
    "...DtWWWWWWtD...", "...DtWWWWWWtD...", "...DttttttttD...", "...DSSSSSSSSD...",
    "...DSSSSSSSSD...", "...DDDDDDDDDD...", "................", "................",
};

const Grid kAlbumClosed = {
    "................", "...mmmmmmmmmm...", "..mRRRRRRRRRRm..", "..mRRRRRRRRRRm..",
    "..mRRWWWWWWRRm..", "..mRRWWWWWWRRm..", "..mRRRRRRRRRRm..", "..mRRRRRRRRRRm..",
    "..mRRRRRRRRRRm..", "..mRRRRRRRRRRm..", "..mRRRRRRRRRRm..", "..mRRRRRRRRRRm..",
    "..mmmmmmmmmmmm..", "..mWWWWWWWWWWm..", "...mmmmmmmmmmm..", "................",
};

const Grid kAlbumOpen = {
    "................", "................", "................", ".mmmmmm..mmmmmm.",
    ".mWWWWWmmWWWWWm.", ".mWCCCWmmWCCCWm.", ".mWgggWmmWgggWm.", ".mWWWWWmmWWWWWm.",
    ".mWCCCWmmWCCCWm.", ".mWgggWmmWgggWm.", ".mWWWWWmmWWWWWm.", ".mmmmmmmmmmmmmm.",
    "..mmmmmmmmmmmm..", "................", "................", "................",
};

const Grid kPicture = {
    "................", "..DDDDDDDDDDDD..", "..DWWWWWWWWWWD..", "..DWCCCCCCCCWD..",
    "..DWCCCCCYYCWD..", "..DWCCCCCYYCWD..", "..DWCCCCCCCCWD..", "..DWCCgCCCCCWD..",
    "..DWCgggCCCCWD..", "..DWgggggCgCWD..", "..DWggggggggWD..", "..DWggggggggWD..",
    "..DWWWWWWWWWWD..", "..DDDDDDDDDDDD..", "................", "................",
};

void px(Canvas& c, const Shape& s, Rgb col)
{
    fill(c, s, solid(col), false);
}

// The window icon: a camera on a transparent background.
Canvas icon32()
{
    Canvas c(32, 32);
    const auto& v = vgaPalette();
    px(c, rect(5, 5, 13, 9), v[8]);
    px(c, rect(6, 6, 12, 9), v[7]);
    px(c, rect(1, 8, 31, 27), v[0]);
    px(c, rect(2, 9, 30, 26), v[7]);
    px(c, rect(2, 19, 30, 21), v[8]);
    px(c, rect(22, 11, 28, 15), v[15]);
    px(c, rect(4, 11, 7, 13), v[9]);
    px(c, ellipse(16, 17.5, 8, 8), v[0]);
    px(c, ellipse(16, 17.5, 6.5, 6.5), v[8]);
    px(c, ellipse(16, 17.5, 5, 5), v[4]);
    px(c, ellipse(16, 17.5, 3.2, 3.2), v[12]);
    px(c, rect(13, 14, 15, 16), v[14]);
    return c;
}

Canvas icon16()
{
    Canvas c = fromGrid(kCamera);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (std::string(kCamera[size_t(y)])[size_t(x)] == '.')
                c.at(x, y).a = 0;
    return c;
}

}  // namespace

std::vector<NumberedBitmap> listBitmaps()
{
    static std::vector<std::string> s1, s2, s3, s4;
    return {{116, fromGrid(kDocument)},
            {117, fromGrid(kCamera)},    {118, fromGrid(lit(kCamera, s1))},
            {119, fromGrid(kMemory)},    {120, fromGrid(lit(kMemory, s2))},
            {121, fromGrid(kCard)},      {122, fromGrid(lit(kCard, s3))},
            {123, fromGrid(kAlbumClosed)}, {124, fromGrid(kAlbumOpen)},
            {125, fromGrid(kPicture)},   {126, fromGrid(lit(kPicture, s4))}};
}

std::vector<Canvas> iconImages()
{
    return {icon32(), icon16()};
}

}  // namespace art
