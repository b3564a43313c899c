// The thumbnail pane's painting under wine: the grid is drawn into a memory
// device context holding a 32-bit bitmap, with the camera connection's own
// pen, brushes and label font, and the pixels are read back.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "farlow/app/AcquireApp.h"
#include "farlow/core/CameraConnection.h"
#include "farlow/window/ThumbGrid.h"
#include "farlow/window/ThumbnailPane.h"
#include "framework/WinApp.h"

namespace {

CAcquireApp g_app;

constexpr COLORREF kCanvas = RGB(250, 240, 230);  // what nothing painted over looks like
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGrey = RGB(218, 218, 218);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);

std::string Hex(COLORREF c) {
  char text[16];
  wsprintfA(text, "%06lX", static_cast<unsigned long>(c));
  return text;
}
std::string Text(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// A top-down 32-bit bitmap selected into a memory device context.
class Canvas {
 public:
  Canvas(int width, int height) : m_width(width), m_height(height) {
    HDC screen = GetDC(nullptr);
    m_dc = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    m_bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
    ReleaseDC(nullptr, screen);
    m_previous = SelectObject(m_dc, m_bitmap);
    Clear();
  }
  ~Canvas() {
    SelectObject(m_dc, m_previous);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
  }
  bool Ok() const { return m_dc && m_bitmap && m_bits; }
  HDC Dc() const { return m_dc; }
  void Clear() {
    GdiFlush();
    for (int i = 0; i < m_width * m_height; ++i) m_bits[i] = 0xFAF0E6;  // kCanvas as blue, green, red, 0
  }
  COLORREF Pixel(int x, int y) const {
    GdiFlush();
    const uint32_t v = m_bits[y * m_width + x];
    return RGB((v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
  }
  std::vector<uint32_t> Pixels() const {
    GdiFlush();
    return std::vector<uint32_t>(m_bits, m_bits + m_width * m_height);
  }
  // Columns from x0 to x1 (excluded) between rows y0 and y1 that hold any
  // pixel darker than mid grey: the first and one past the last, or -1, -1.
  std::pair<int, int> InkColumns(int x0, int x1, int y0, int y1) const {
    int first = -1, last = -1;
    for (int x = x0; x < x1; ++x)
      for (int y = y0; y < y1; ++y) {
        const COLORREF c = Pixel(x, y);
        if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 128) {
          if (first < 0) first = x;
          last = x + 1;
          break;
        }
      }
    return {first, last};
  }

 private:
  int m_width, m_height;
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_previous = nullptr;
  uint32_t* m_bits = nullptr;
};

class ThumbnailPane : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxWinInit(GetModuleHandleA(nullptr));
    if (!g_app.BindResourceLibrary()) GTEST_SKIP() << "Hestrum.dll is not part of this build";
    connection = g_app.m_connection;
    ASSERT_NE(connection, nullptr);
    // The pen, brushes and label font the acquire window gets when it opens.
    ASSERT_TRUE(connection->InitGdi(nullptr));
    ASSERT_TRUE(canvas.Ok());
  }
  void TearDown() override {
    if (connection) connection->ClearPictures();
  }

  // A listed picture with an 80 x 60 thumbnail of one colour, turned by rotation.
  CThumbnailPicture* AddPicture(const char* name, COLORREF colour, int rotation = 0, int selected = 0) {
    auto* picture = new CThumbnailPicture;
    PictureInfo info{};
    info.thumbWidth = 80;
    info.thumbHeight = 60;
    info.rotation = static_cast<int16_t>(rotation);
    CopyBounded(info.pictureName, sizeof info.pictureName, name, 31);
    std::vector<uint8_t> pixels(80 * 60 * 3);
    for (size_t i = 0; i < pixels.size(); i += 3) {
      pixels[i] = GetBValue(colour);
      pixels[i + 1] = GetGValue(colour);
      pixels[i + 2] = GetRValue(colour);
    }
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(picture->BuildBitmap(screen, TRUE, info, &connection->m_palette, FALSE, pixels.data()), 0);
    ReleaseDC(nullptr, screen);
    EXPECT_TRUE(picture->m_hasBitmap);
    picture->m_info = info;
    picture->m_selected = selected;
    connection->m_pictures.push_back(picture);
    return picture;
  }

  CCameraConnection* connection = nullptr;
  Canvas canvas{700, 420};
};

// A pane of 3 columns and 2 rows with 7 pictures: the six of the first two
// rows take their cells from the first corner; one line down, pictures 3-6
// take the first four cells and the rest of the pane is background.
TEST_F(ThumbnailPane, PaintsTheVisibleRowsOverThePaneBackground) {
  const COLORREF colours[] = {kBlue, kGreen, kBlue, kGreen, kBlue, kGreen, kBlue};
  for (int i = 0; i < 7; ++i) AddPicture(("P000000" + std::to_string(i)).c_str(), colours[i]);
  ThumbGridLayout layout;
  const GridRect pane{10, 10, 340, 265};
  ASSERT_EQ(LayoutThumbnails(layout, &pane, 7), 1);
  ASSERT_EQ(layout.columns, 3);
  ASSERT_EQ(layout.visibleCells, 6);
  PaintThumbnails(canvas.Dc(), layout);
  EXPECT_EQ(layout.relayout, 0);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(Text(connection->m_pictures[i]->m_cell), Text(ToRect(thumbgrid::CellRect(i, 23, 23, 3)))) << i;
  EXPECT_EQ(Text(connection->m_pictures[6]->m_cell), "(0,0,0,0)");
  struct Spot { int x, y; COLORREF colour; const char* what; } spots[] = {
      {11, 11, kCanvas, "the frame's own 2 pixels"}, {12, 12, kGrey, "background"},
      {337, 262, kGrey, "background's last pixel"},  {338, 100, kCanvas, "right of the background"},
      {23, 23, kWhite, "cell 0's corner"},           {28, 38, kBlue, "thumbnail 0's corner"},
      {107, 97, kBlue, "thumbnail 0's last pixel"},  {108, 97, kWhite, "right of thumbnail 0"},
      {118, 60, kGrey, "between cells"},             {128 + 5, 23 + 15, kGreen, "thumbnail 1"},
      {23 + 5, 143 + 15, kGreen, "thumbnail 3"},     {233 + 5, 143 + 15, kGreen, "thumbnail 5"},
  };
  for (const auto& s : spots) EXPECT_EQ(Hex(canvas.Pixel(s.x, s.y)), Hex(s.colour)) << s.what;

  // Scrolled one row: picture 3 heads the pane, 6 starts the second row.
  ASSERT_TRUE(thumbgrid::ScrollThumbnails(layout, thumbgrid::kLineDown, 0, 0).moved);
  canvas.Clear();
  PaintThumbnails(canvas.Dc(), layout);
  for (int i = 3; i < 7; ++i)
    EXPECT_EQ(Text(connection->m_pictures[i]->m_cell), Text(ToRect(thumbgrid::CellRect(i - 3, 23, 23, 3)))) << i;
  EXPECT_EQ(Hex(canvas.Pixel(23 + 5, 23 + 15)), Hex(kGreen)) << "picture 3 in the first cell";
  EXPECT_EQ(Hex(canvas.Pixel(128 + 5, 23 + 15)), Hex(kBlue)) << "picture 4 in the second cell";
  EXPECT_EQ(Hex(canvas.Pixel(23 + 5, 143 + 15)), Hex(kBlue)) << "picture 6 in the fourth cell";
  EXPECT_EQ(Hex(canvas.Pixel(128 + 45, 143 + 45)), Hex(kGrey)) << "no fifth picture";
  EXPECT_EQ(Hex(canvas.Pixel(233 + 45, 143 + 45)), Hex(kGrey)) << "no sixth picture";

  // A paint without a layout draws the cells where they are; one moved so
  // that it reaches past the pane's bottom is skipped.
  OffsetRect(&connection->m_pictures[6]->m_cell, 0, 40);
  canvas.Clear();
  PaintThumbnails(canvas.Dc(), layout);
  EXPECT_EQ(Text(connection->m_pictures[6]->m_cell), "(23,183,113,273)");
  EXPECT_EQ(Hex(canvas.Pixel(23 + 45, 183 + 45)), Hex(kGrey)) << "the cell that does not fit";
  EXPECT_EQ(Hex(canvas.Pixel(23 + 5, 23 + 15)), Hex(kGreen)) << "picture 3 where it was";
}

TEST_F(ThumbnailPane, SelectedCellsHaveARedOutlineOnTheirEdge) {
  CThumbnailPicture* on = AddPicture("P0000001", kBlue, 0, 1);
  CThumbnailPicture* off = AddPicture("P0000002", kBlue, 0, 0);
  EXPECT_EQ(DrawThumbnailCell(canvas.Dc(), on, 0, 20, 20, 2), 0);
  EXPECT_EQ(DrawThumbnailCell(canvas.Dc(), off, 1, 20, 20, 2), 0);
  ASSERT_EQ(Text(on->m_cell), "(20,20,110,110)");
  ASSERT_EQ(Text(off->m_cell), "(125,20,215,110)");
  struct Spot { int dx, dy; COLORREF selected, unselected; } spots[] = {
      {1, 45, kRed, kWhite},  {45, 1, kRed, kWhite},  {89, 45, kRed, kWhite}, {45, 89, kRed, kWhite},
      {1, 1, kRed, kWhite},   {89, 89, kRed, kWhite}, {4, 45, kWhite, kWhite}, {45, 8, kWhite, kWhite},
      {45, 45, kBlue, kBlue},
  };
  for (const auto& s : spots) {
    EXPECT_EQ(Hex(canvas.Pixel(20 + s.dx, 20 + s.dy)), Hex(s.selected)) << "selected at " << s.dx << "," << s.dy;
    EXPECT_EQ(Hex(canvas.Pixel(125 + s.dx, 20 + s.dy)), Hex(s.unselected)) << "unselected at " << s.dx << "," << s.dy;
  }
  // Nothing is drawn outside the cell but its label.
  EXPECT_EQ(Hex(canvas.Pixel(19, 45)), Hex(kCanvas));
  EXPECT_EQ(Hex(canvas.Pixel(110, 45)), Hex(kCanvas));
  EXPECT_EQ(Hex(canvas.Pixel(45, 19)), Hex(kCanvas));
}

// Turned by a quarter turn a thumbnail is 60 x 80, centred in its cell like
// the 80 x 60 ones.
TEST_F(ThumbnailPane, TurnedThumbnailsAreSixtyByEighty) {
  struct Case { int rotation, left, top, width, height; } cases[] = {
      {0, 5, 15, 80, 60}, {1, 15, 5, 60, 80}, {2, 5, 15, 80, 60}, {3, 15, 5, 60, 80},
  };
  for (const auto& c : cases) {
    canvas.Clear();
    CThumbnailPicture* picture = AddPicture("P0000001", kGreen, c.rotation);
    ASSERT_EQ(DrawThumbnailCell(canvas.Dc(), picture, 0, 100, 100, 1), 0);
    const int l = 100 + c.left, t = 100 + c.top, r = l + c.width - 1, b = t + c.height - 1;
    struct Spot { int x, y; COLORREF colour; } spots[] = {
        {l, t, kGreen}, {r, t, kGreen}, {l, b, kGreen}, {r, b, kGreen},
        {l - 1, t, kWhite}, {r + 1, b, kWhite}, {l, t - 1, kWhite}, {r, b + 1, kWhite},
    };
    for (const auto& s : spots)
      EXPECT_EQ(Hex(canvas.Pixel(s.x, s.y)), Hex(s.colour)) << "rotation " << c.rotation << " at " << s.x << "," << s.y;
  }
}

// The label is centred under the cell. A name that fills its whole field,
// unterminated, shows those characters and nothing of the album name that
// follows it.
TEST_F(ThumbnailPane, LabelsAreCentredAndStopAtTheNameField) {
  CThumbnailPicture* picture = AddPicture("P0000001", kBlue);
  ASSERT_EQ(DrawThumbnailCell(canvas.Dc(), picture, 0, 300, 20, 1), 0);
  const int labelTop = 20 + 90 + 5;
  const auto shortInk = canvas.InkColumns(0, 700, labelTop, labelTop + 24);
  ASSERT_GE(shortInk.first, 0) << "no label drawn";
  EXPECT_NEAR((shortInk.first + shortInk.second) / 2.0, 345.0, 2.0);
  EXPECT_EQ(canvas.InkColumns(0, 700, 0, 20).first, -1) << "label above the cell";

  std::memset(picture->m_info.pictureName, 'M', 31);
  picture->m_info.pictureName[31] = '\0';
  canvas.Clear();
  DrawThumbnailCell(canvas.Dc(), picture, 0, 300, 20, 1);
  const auto ink31 = canvas.InkColumns(0, 700, labelTop, labelTop + 24);
  std::memset(picture->m_info.pictureName, 'M', sizeof picture->m_info.pictureName);
  std::memset(picture->m_info.albumName, 'M', sizeof picture->m_info.albumName);
  canvas.Clear();
  DrawThumbnailCell(canvas.Dc(), picture, 0, 300, 20, 1);
  const auto ink32 = canvas.InkColumns(0, 700, labelTop, labelTop + 24);

  SIZE m{};
  {
    HGDIOBJ previous = SelectObject(canvas.Dc(), connection->m_font->GetSafeHandle());
    GetTextExtentPoint32A(canvas.Dc(), "M", 1, &m);
    SelectObject(canvas.Dc(), previous);
  }
  ASSERT_GT(m.cx, 2);
  ASSERT_GT(ink31.first, 0) << "the label runs off the canvas";
  EXPECT_NEAR((ink32.second - ink32.first) - (ink31.second - ink31.first), m.cx, 2) << "one more character";
}

// Cells without a thumbnail, and cells that would reach past the corner,
// draw nothing; only the latter report that they were skipped.
TEST_F(ThumbnailPane, CellsThatCannotBeDrawnLeaveThePaneAlone) {
  CThumbnailPicture* picture = AddPicture("P0000001", kBlue);
  picture->m_cell = RECT{100, 100, 190, 190};
  const std::vector<uint32_t> before = canvas.Pixels();
  struct Case { int right, bottom, result; } skipped[] = {{189, 400, 1}, {400, 189, 1}, {100, 100, 1}};
  for (const auto& c : skipped) {
    EXPECT_EQ(DrawThumbnailCell(canvas.Dc(), picture, -1, c.right, c.bottom, 3), c.result) << c.right << "," << c.bottom;
    EXPECT_TRUE(canvas.Pixels() == before) << c.right << "," << c.bottom;
  }
  EXPECT_EQ(DrawThumbnailCell(canvas.Dc(), picture, -1, 190, 190, 3), 0);  // just fits
  EXPECT_EQ(Hex(canvas.Pixel(105, 115)), Hex(kBlue));

  canvas.Clear();
  CThumbnailPicture empty;  // no thumbnail
  empty.m_cell = RECT{1, 2, 3, 4};
  EXPECT_EQ(DrawThumbnailCell(canvas.Dc(), &empty, 0, 10, 10, 3), 0);
  EXPECT_EQ(Text(empty.m_cell), "(1,2,3,4)");
  EXPECT_EQ(DrawThumbnailCell(canvas.Dc(), nullptr, 0, 10, 10, 3), 0);
  EXPECT_EQ(DrawThumbnailCell(canvas.Dc(), picture, 0, 10, 10, 0), 1) << "no columns";
  EXPECT_TRUE(canvas.Pixels() == std::vector<uint32_t>(700 * 420, 0xFAF0E6));
}

}  // namespace
