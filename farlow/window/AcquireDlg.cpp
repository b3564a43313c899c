// The acquire window: creation and destruction with the camera connection,
// the logo, the image buttons, the status line, the single-picture view and
// every command. The thumbnail pane is in ThumbnailPane.cpp.
#include "farlow/window/AcquireDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "farlow/camfn/CameraFunctionsDlg.h"
#include "farlow/core/AcquireHost.h"
#include "farlow/core/CameraConnection.h"
#include "farlow/core/WaitCursor.h"
#include "farlow/core/imaging/Imaging.h"
#include "farlow/prefs/PrefRules.h"
#include "farlow/prefs/PreferencesDlg.h"
#include "farlow/window/AboutDlg.h"
#include "farlow/window/EnhanceDlg.h"
#include "farlow/window/PictureInfoDlg.h"
#include "farlow/window/PreviewDlg.h"
#include "farlow/window/RotateDlg.h"
#include "farlow/window/ThumbnailPane.h"
#include "framework/Gdi.h"
#include "framework/Module.h"
#include "hestrum/ResourceIds.h"

namespace {

// Turns the acquire window's messages into work on the camera connection, its pictures and a set
// of modal dialogs. Display mode 0 shows m_picture or else the logo, mode 1 the connection's
// m_pictures as thumbnails; window and connection each hold the mode, and SetModes writes both. A
// change of view sets the mode, lets RefreshView redo layout, caption and buttons, then
// invalidates the pane. OnCreate needs a connection whose InitGdi succeeds, before OnInitDialog
// loads the logo. The object deletes itself in PostNcDestroy, so it must be created with new.
constexpr DWORD kHelpContextAcquire = 131171;

// The eleven image buttons, in member order.
constexpr int kImageButtons[11] = {IDC_ACQ_CAMERA,       IDC_ACQ_DISK, IDC_ACQ_TAKE, IDC_ACQ_ROTATE,
                                   IDC_ACQ_ENHANCE,      IDC_ACQ_TRANSFER_MANY, IDC_ACQ_TRANSFER_ONE,
                                   IDC_ACQ_HELP,         IDC_ACQ_PREF, IDC_ACQ_CMFUNC, IDC_ACQ_CLOSE};

// Each image button with the label that names it. The templates size a
// button for its bitmap at the dialog font they were drawn for; at another
// font the button takes its bitmap's size and its label follows it.
constexpr int kButtonLabels[][2] = {
    {IDC_ACQ_CAMERA, IDC_ACQ_CAMERA_LABEL}, {IDC_ACQ_DISK, IDC_ACQ_DISK_LABEL},
    {IDC_ACQ_TAKE, IDC_ACQ_TAKE_LABEL},     {IDC_ACQ_ROTATE, IDC_ACQ_ROTATE_LABEL},
    {IDC_ACQ_ENHANCE, IDC_ACQ_ENHANCE_LABEL}, {IDC_ACQ_TRANSFER_ONE, IDC_ACQ_TRANSFER_LABEL},
    {IDC_ACQ_HELP, IDC_ACQ_HELP_LABEL},     {IDC_ACQ_PREF, IDC_ACQ_PREF_LABEL},
    {IDC_ACQ_CMFUNC, IDC_ACQ_CMFUNC_LABEL}, {IDC_ACQ_CLOSE, IDC_ACQ_CLOSE_LABEL}};

// Moves each label by as much as its button grew downwards when it took its
// bitmap's size: a label under its button keeps the template's gap, one
// beside it stays centred on it. A label that would then reach into another
// button below it ends where that button begins. `before` holds the buttons'
// template rectangles in kButtonLabels order.
void FollowButtons(const CWnd& dialog, const RECT (&before)[std::size(kButtonLabels)]) {
  for (size_t i = 0; i < std::size(kButtonLabels); ++i) {
    const RECT button = dialog.GetChildRect(kButtonLabels[i][0]);
    HWND label = dialog.GetDlgItem(kButtonLabels[i][1]);
    const int grown = button.bottom - before[i].bottom;
    if (!label || grown == 0) continue;
    RECT r = dialog.GetChildRect(kButtonLabels[i][1]);
    const int dy = r.top >= before[i].bottom ? grown : grown / 2;
    ::OffsetRect(&r, 0, dy);
    for (const auto& other : kButtonLabels) {
      const RECT o = dialog.GetChildRect(other[0]);
      if (other[0] != kButtonLabels[i][0] && o.top >= button.bottom && r.bottom > o.top && r.right > o.left &&
          r.left < o.right)
        r.bottom = std::max(r.top, o.top);
    }
    ::MoveWindow(label, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
}

CCameraConnection* Connection() {
  CAcquireHost* app = CAcquireHost::Current();
  return app ? app->m_connection : nullptr;
}

// A width of 0, which UpdateControls uses when nothing is selected, is not older; the caller must
// rule out that case itself.
bool IsOlderThumbnail(int thumbWidth) { return thumbWidth == 96 || thumbWidth == 64; }

// The printf-style caption formats of the string table take one value.
std::string FormatOne(const std::string& format, const char* value) {
  // Longer results are cut to 255 characters. The format must hold a single %s, since the argument
  // is a char pointer.
  char text[256];
  std::snprintf(text, sizeof text, format.c_str(), value);
  return text;
}

}  // namespace

// The window is created inside the constructor body, when the members are already initialised, so
// handlers that run during Create can use them. Overrides in a class derived from this one would
// not be reached yet.
CAcquireDlg::CAcquireDlg(CWnd* parent) : CAcquireWindowBase(IDD_ACQUIRE, parent) { Create(IDD_ACQUIRE, parent); }

CAcquireDlg::~CAcquireDlg() {
  // CloseWindow has usually freed the logo already; the handle is null then and this call does
  // nothing.
  FreeLogoBitmap();
  if (m_hIcon) DestroyIcon(m_hIcon);
}

// ---- Creation and destruction ----------------------------------------------------

int CAcquireDlg::OnCreate(CREATESTRUCTA* cs) {
  if (CAcquireWindowBase::OnCreate(cs) == -1) return -1;
  CCameraConnection* c = Connection();
  // Returning -1 from WM_CREATE makes Windows abandon the window, so without a connection or its
  // GDI set-up there is no acquire window.
  return c && c->InitGdi(this) ? 0 : -1;
}

BOOL CAcquireDlg::OnInitDialog() {
  CAcquireWindowBase::OnInitDialog();
  CenterWindow();
  const std::string about = AfxLoadString(IDS_ABOUT_MENU);
  if (HMENU menu = ::GetSystemMenu(m_hWnd, FALSE); menu && !about.empty()) {
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(menu, MF_STRING, IDM_ACQ_ABOUT, about.c_str());
  }
  m_hIcon = static_cast<HICON>(::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_MAIN), IMAGE_ICON, 0, 0,
                                             LR_DEFAULTSIZE));
  if (m_hIcon) {
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
  }
  if (!m_hLogo) LoadLogoBitmap();
  GetLogoSize();
  m_strSelectedFmt = AfxLoadString(IDS_SELECTED_FMT);
  m_strPictureFmt = AfxLoadString(IDS_PICTURE_FMT);
  RECT templateButtons[std::size(kButtonLabels)];
  for (size_t i = 0; i < std::size(kButtonLabels); ++i) templateButtons[i] = GetChildRect(kButtonLabels[i][0]);
  for (size_t i = 0; i < std::size(kImageButtons); ++i) m_buttons[i].AutoLoad(kImageButtons[i], this);
  FollowButtons(*this, templateButtons);
  m_layout = ThumbGridLayout{};
  if (CCameraConnection* c = Connection()) m_displayMode = c->m_displayMode;
  RefreshView(TRUE);
  SetStatus(IDS_STATUS_CHOOSE);
  return TRUE;
}

void CAcquireDlg::OnDestroy() {
  WinHelp(0, HELP_QUIT);
  // Detaches while the window handle is still valid, before the base class handles the
  // destruction.
  if (CCameraConnection* c = Connection()) c->DetachWindow(this, FALSE);
  CAcquireWindowBase::OnDestroy();
}

void CAcquireDlg::PostNcDestroy() {
  // The window object goes with its window; the application forgets it.
  if (CAcquireHost* app = CAcquireHost::Current()) app->AcquireWindowGone(this);
  delete this;
}

// DestroyWindow sends its messages before it returns, so OnDestroy and then PostNcDestroy run
// inside the call and the object is gone afterwards. Neither this method nor its callers may use a
// member after it.
void CAcquireDlg::CloseWindow() {
  FreeLogoBitmap();
  DestroyWindow();
}

// The window is modeless, so cancelling has to destroy it; there is no modal loop to end.
void CAcquireDlg::OnCancel() { CloseWindow(); }

void CAcquireDlg::OnSysCommand(UINT id, LPARAM lParam) {
  // Windows uses the low four bits of a system command itself, so they are masked off before
  // comparing. IDM_ACQ_ABOUT must therefore have those bits clear.
  if ((id & 0xFFF0) == IDM_ACQ_ABOUT) {
    ShowAbout();
  } else if ((id & 0xFFF0) == SC_CLOSE) {
    CloseWindow();
  } else {
    CAcquireWindowBase::OnSysCommand(id, lParam);
  }
}

void CAcquireDlg::OnRButtonDblClk(UINT flags, POINT point) {
  CAcquireWindowBase::OnRButtonDblClk(flags, point);
  ShowAbout();
}

// The box borrows the bitmap handle. DoModal keeps this method, and with it the loan, going until
// the box has closed.
void CAcquireDlg::ShowAbout() {
  CAboutDlg about;
  about.m_hLogo = m_hLogo;
  about.m_logoSize = m_logoSize;
  about.DoModal();
}

// ---- Status line and display modes -------------------------------------------------

void CAcquireDlg::SetStatus(UINT stringId) {
  // A string missing from the resources leaves the previous status text standing.
  const std::string text = AfxLoadString(stringId);
  if (!text.empty()) SetDlgItemText(IDC_ACQ_STATUS, text);
}

void CAcquireDlg::SetStatusText(const std::string& text) { SetDlgItemText(IDC_ACQ_STATUS, text); }

BOOL CAcquireDlg::HasDisplayedPictures() {
  CCameraConnection* c = Connection();
  if (m_displayMode == 0) return m_picture.Loaded();
  // Thumbnail mode needs at least two identities: with one the answer is FALSE, with two it is
  // TRUE.
  return c && c->m_identities.size() > 1;
}

namespace {
// Sets the window's mode and the connection's copy together. OnInitDialog reads the copy back, so
// a mode written to the window alone would be lost with it.
void SetModes(CAcquireDlg& w, int mode) {
  w.m_displayMode = mode;
  if (CCameraConnection* c = Connection()) c->m_displayMode = mode;
}
}  // namespace

void CAcquireDlg::ClearDisplay() {
  // The mode is tested before SetModes overwrites it: the single picture is dropped only if it was
  // on view. Coming from the thumbnails, m_picture is left alone.
  if (m_displayMode == 0) {
    m_picture.Clear();
    m_picture.Reset();
  }
  SetModes(*this, 0);
  RefreshView(FALSE);
  // Emptied after RefreshView, which writes a caption when m_picture is still loaded. The status
  // line is set last for the same reason, as UpdateControls may write to it.
  SetDlgItemText(IDC_ACQ_CAPTION, "");
  InvalidatePane(TRUE);
  UpdateWindow();
  SetStatus(IDS_STATUS_CHOOSE);
}

void CAcquireDlg::ShowThumbnails() {
  // The mode goes first because RefreshView lays out the grid only in mode 1.
  SetModes(*this, 1);
  RefreshView(FALSE);
  InvalidatePane(TRUE);
}

void CAcquireDlg::ShowSinglePicture(CFullPicture* picture) {
  SetModes(*this, 0);
  // Null switches the mode and repaints, leaving the picture, the caption and the buttons as they
  // were.
  if (picture) {
    m_picture.CopyFrom(this, *picture);
    RefreshView(FALSE);
  }
  InvalidatePane(TRUE);
}

void CAcquireDlg::InvalidatePane(BOOL erase) {
  // The two pixels taken off each side below keep the frame's border out of the repaint.
  RECT r = GetChildRect(IDC_ACQ_FRAME);
  ::InflateRect(&r, -2, -2);
  ::InvalidateRect(m_hWnd, &r, erase);
}

// Widens a frame that is narrower than 4:3 by moving its left edge; the right edge and the height
// stay. With a height of 240 the wanted width is 320, so a frame 300 wide grows 20 pixels to the
// left, and one of 330 is left alone. The caption also keeps its right edge and becomes 315 wide.
void CAcquireDlg::FitPictureFrame(int frameId, int captionId) {
  HWND frame = GetDlgItem(frameId), caption = GetDlgItem(captionId);
  if (!frame) return;
  RECT f = GetChildRect(frameId);
  const int h = f.bottom - f.top, w = f.right - f.left, want = 4 * h / 3;
  if (w >= want) return;
  ::MoveWindow(frame, f.right - want, f.top, want, h, TRUE);
  if (caption) {
    RECT c = GetChildRect(captionId);
    const int cw = std::max(0, want - 5);
    ::MoveWindow(caption, c.right - cw, c.top, cw, c.bottom - c.top, TRUE);
  }
}

// Works out two facts and sets the controls from them: whether there is something to act on (n)
// and whether it is one picture (single). With three thumbnails selected, single is false, so
// Enhance, Preview and Info go grey and the button for several pictures replaces the one for a
// single picture.
void CAcquireDlg::UpdateControls(int rotateEnable) {
  CCameraConnection* c = Connection();
  ::EnableWindow(GetDlgItem(IDC_ACQ_ROTATE), rotateEnable != 0);
  int n = 0;
  // Stays true for an empty view, which therefore shows the single-picture transfer button,
  // disabled because n is 0.
  bool single = true;
  int targetThumbWidth = 0;
  if (m_displayMode == 0) {
    n = m_picture.Loaded() ? 1 : 0;
    targetThumbWidth = m_picture.m_info.thumbWidth;
  } else if (c && !c->m_pictures.empty()) {
    const int selected = c->m_selectedCount;
    single = selected == 1;
    // This is the size of the grid, not of the selection; n is only ever compared with 0.
    n = selected >= 1 ? static_cast<int>(c->m_pictures.size()) : 0;
    // The first selected thumbnail is enough here, since its width matters only when exactly one
    // is selected.
    if (CThumbnailPicture* first = GetFirstSelectedThumbnail()) targetThumbWidth = first->m_info.thumbWidth;
  }
  const bool older = IsOlderThumbnail(targetThumbWidth);
  ::EnableWindow(GetDlgItem(IDC_ACQ_ENHANCE), single && !older && n != 0);
  ::EnableWindow(GetDlgItem(IDC_ACQ_PREVIEW), single && n != 0);
  ::EnableWindow(GetDlgItem(IDC_ACQ_INFO), single && n != 0);
  const int shown = single ? IDC_ACQ_TRANSFER_ONE : IDC_ACQ_TRANSFER_MANY;
  const int hidden = single ? IDC_ACQ_TRANSFER_MANY : IDC_ACQ_TRANSFER_ONE;
  ::ShowWindow(GetDlgItem(hidden), SW_HIDE);
  ::EnableWindow(GetDlgItem(hidden), FALSE);
  // With nothing to transfer the line keeps its text, so the message set by the caller is not
  // replaced.
  if (n != 0) SetStatus(single ? IDS_STATUS_TRANSFER_ONE : IDS_STATUS_TRANSFER_MANY);
  ::EnableWindow(GetDlgItem(shown), n != 0);
  ::ShowWindow(GetDlgItem(shown), SW_SHOW);
  SetDlgItemText(IDC_ACQ_TRANSFER_LABEL, AfxLoadString(single ? IDS_TRANSFER_PICTURE : IDS_TRANSFER_PICTURES));
}

// Brings layout, selection, caption, buttons and scroll bar into line with the current mode;
// callers set the mode first and repaint the pane themselves. A fit is asked for once, from
// OnInitDialog.
void CAcquireDlg::RefreshView(BOOL fit) {
  if (fit) FitPictureFrame(IDC_ACQ_FRAME, IDC_ACQ_CAPTION);
  CCameraConnection* c = Connection();
  if (m_displayMode == 1 && c) {
    // A click still pending refers to the old layout, so it is dropped before the thumbnails are
    // placed anew.
    ClearPendingClick();
    const GridRect frame = ToGridRect(GetChildRect(IDC_ACQ_FRAME));
    LayoutThumbnails(m_layout, &frame, static_cast<int>(c->m_pictures.size()));
    // Marks the first picture before the count is taken, so that a filled grid starts with
    // something to act on. The count must be up to date before UpdateControls picks the buttons by
    // it.
    if (!c->m_pictures.empty()) c->m_pictures.front()->m_selected = 1;
    SetSelectedCount(SetAllSelected(-1));
  }
  if (m_picture.Loaded() && !m_strPictureFmt.empty())
    SetDlgItemText(IDC_ACQ_CAPTION, FormatOne(m_strPictureFmt, m_picture.m_info.pictureName));
  UpdateControls(m_picture.Loaded());
  // Single view passes a range of 0, as it has nothing to scroll.
  ShowScrollBarRange(IDC_ACQ_SCROLL, m_displayMode == 1 ? m_layout.scrollRange : 0);
}

// ---- Painting and the logo ----------------------------------------------------------

void CAcquireDlg::OnPaint() {
  if (::IsIconic(m_hWnd)) {
    // A CPaintDC is needed on both paths: it validates the window, and without it Windows would
    // keep sending WM_PAINT. The icon is centred in the client area: 36 pixels across with a
    // 32-pixel icon gives (36 - 32 + 1) / 2 = 2.
    CPaintDC dc(m_hWnd);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    if (m_hIcon)
      ::DrawIcon(dc, (client.right - client.left - cx + 1) / 2, (client.bottom - client.top - cy + 1) / 2, m_hIcon);
    return;
  }
  CPaintDC dc(m_hWnd);
  if (m_displayMode == 1)
    PaintThumbnails(dc, m_layout);
  else
    PaintSinglePicture(dc);
}

void CAcquireDlg::PaintSinglePicture(HDC dc) {
  CCameraConnection* c = Connection();
  CMemoryDC memory(dc);
  RECT r = GetChildRect(IDC_ACQ_FRAME);
  HBITMAP bitmap = nullptr;
  int bw = 0, bh = 0;
  if (m_picture.Loaded() && m_picture.m_bitmap) {
    bitmap = m_picture.m_bitmap;
    bw = m_picture.m_width;
    bh = m_picture.m_height;
    if (bh > bw) {
      const int inset = ((r.bottom - r.top) - 3 * (r.bottom - r.top) / 4) / 2;
      r.left += inset;
      r.right -= inset;
    } else {
      ::InflateRect(&r, -4, -4);
    }
  } else if (m_hLogo) {
    bitmap = m_hLogo;
    bw = m_logoSize.cx;
    bh = m_logoSize.cy;
    ::InflateRect(&r, -4, -3);
    if (r.bottom - r.top > bh) {
      const int dx = ((r.right - r.left) - bw) / 2, dy = ((r.bottom - r.top) - bh) / 2;
      ::InflateRect(&r, -std::max(0, dx), -std::max(0, dy));
    }
  } else {
    return;
  }
  CSelectObject selected(memory, bitmap);
  CSelectPalette palette(dc, c ? c->DisplayPalette() : nullptr, CSelectPalette::kRealise);
  CStretchMode mode(dc, COLORONCOLOR);
  ::StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, bw, bh, SRCCOPY);
}

void CAcquireDlg::GetLogoSize() {
  // The default size stands when the resource is missing or shorter than its headers.
  m_logoSize = SIZE{320, 240};
  HINSTANCE resources = AfxGetResourceHandle();
  HRSRC found = ::FindResourceA(resources, MAKEINTRESOURCEA(IDR_LOGO), MAKEINTRESOURCEA(RT_HESTRUM_LOGO));
  HGLOBAL loaded = found ? ::LoadResource(resources, found) : nullptr;
  const auto* bytes = loaded ? static_cast<const uint8_t*>(::LockResource(loaded)) : nullptr;
  // A bitmap file starts with a 14-byte file header and a 40-byte info header, 54 bytes together;
  // the sizes are read from the second.
  if (!bytes || ::SizeofResource(resources, found) < 54) return;
  const auto* info = reinterpret_cast<const BITMAPINFOHEADER*>(bytes + 14);
  m_logoSize = SIZE{info->biWidth, info->biHeight};
}

// Makes m_hLogo from the bitmap resource, dithered to the connection's palette on displays of at
// most 8 bits per pixel and converted directly otherwise. It needs the window, whose DC decides
// the bitmap's format.
BOOL CAcquireDlg::LoadLogoBitmap() {
  CCameraConnection* c = Connection();
  CClientDC dc(m_hWnd);
  if (!dc.GetSafeHdc()) return FALSE;
  const bool paletteDisplay = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES) <= 8;
  // The result is kept in the connection because the thumbnails are rebuilt with it too, in
  // RotateSelection and OnEnhance.
  if (paletteDisplay && c) c->m_paletteDisplay = c->m_palette.CreateDisplayPalette(this);
  HINSTANCE resources = AfxGetResourceHandle();
  HRSRC found = ::FindResourceA(resources, MAKEINTRESOURCEA(IDR_LOGO), MAKEINTRESOURCEA(RT_HESTRUM_LOGO));
  HGLOBAL loaded = found ? ::LoadResource(resources, found) : nullptr;
  const auto* bytes = loaded ? static_cast<const uint8_t*>(::LockResource(loaded)) : nullptr;
  const DWORD size = found ? ::SizeofResource(resources, found) : 0;
  if (!bytes || size < 54) return FALSE;
  const auto* info = reinterpret_cast<const BITMAPINFO*>(bytes + 14);
  const int width = info->bmiHeader.biWidth, height = std::abs(info->bmiHeader.biHeight);
  const int bits = info->bmiHeader.biBitCount;
  // A 24-bit bitmap has no colour table, so its pixels follow the 54 header bytes. An 8-bit one is
  // taken to have a full table: 54 + 256 * 4 = 1078.
  const DWORD pixelsAt = bits == 24 ? 54 : 1078;
  const size_t rowBytes = imaging::PaddedRowBytes(size_t(width) * (bits == 24 ? 3 : 1));
  // The resource is outside input only in the sense that another resource
  // library could be put in place: its pixels must lie inside it.
  if (width <= 0 || height <= 0 || (bits != 24 && bits != 8) || size < pixelsAt + rowBytes * height) return FALSE;
  const uint8_t* pixels = bytes + pixelsAt;
  // The old logo is freed only after the resource has passed the checks, so a rejected resource
  // leaves it in place. A failure further down leaves no logo.
  FreeLogoBitmap();
  if (paletteDisplay && c && c->m_palette.m_created) {
    const size_t outRow = imaging::PaddedRowBytes(size_t(width));
    // Room for the info header and a colour table of 256 entries of 4 bytes. Both buffers are
    // allocated without exceptions, so that lack of memory ends in FALSE.
    std::unique_ptr<uint8_t[]> header(new (std::nothrow) uint8_t[sizeof(BITMAPINFOHEADER) + 1024]());
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[outRow * height]());
    if (!header || !out) return FALSE;
    auto* h = reinterpret_cast<BITMAPINFO*>(header.get());
    h->bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, height, 1, 8, BI_RGB,
                                    DWORD(outRow * height), 0, 0, 0, 0};
    const BOOL ok = bits == 24 ? c->m_palette.DitherRgb(h, pixels, out.get(), width, height)
                               : c->m_palette.DitherGrey(h, pixels, out.get(), width, height);
    if (!ok) return FALSE;
    // The palette has to be selected and realised before CreateDIBitmap, which matches the colours
    // to the palette in the DC.
    CSelectPalette selected(dc, c->m_palette.GetSafeHandle());
    selected.Realize();
    m_hLogo = ::CreateDIBitmap(dc, &h->bmiHeader, CBM_INIT, out.get(), h, DIB_RGB_COLORS);
  } else {
    m_hLogo = ::CreateDIBitmap(dc, &info->bmiHeader, CBM_INIT, pixels, info, DIB_RGB_COLORS);
  }
  return m_hLogo != nullptr;
}

void CAcquireDlg::FreeLogoBitmap() {
  if (m_hLogo) ::DeleteObject(m_hLogo);
  // Cleared so that the call can be repeated: CloseWindow, the destructor and LoadLogoBitmap all
  // make it.
  m_hLogo = nullptr;
}

// Windows accepts an icon handle where a cursor handle is asked for, so the cast is enough.
HCURSOR CAcquireDlg::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(m_hIcon); }

BOOL CAcquireDlg::OnQueryNewPalette() {
  CCameraConnection* c = Connection();
  CClientDC dc(m_hWnd);
  CSelectPalette palette(dc, c ? c->DisplayPalette() : nullptr, CSelectPalette::kRealise);
  if (!palette.Selected()) return FALSE;
  ::SetActiveWindow(m_hWnd);
  InvalidatePane(TRUE);
  return TRUE;
}

// ---- Commands --------------------------------------------------------------------------

BOOL CAcquireDlg::OnCommand(UINT id, UINT code, HWND control) {
  // Code 1 marks a command from an accelerator key, which is treated like a button click. Other
  // notifications go to the base class.
  if (code == BN_CLICKED || code == 1) {
    switch (id) {
      case IDC_ACQ_CAMERA: OnGetPictures(kGetFromCamera); return TRUE;
      case IDC_ACQ_DISK: OnGetPictures(kGetFromDisk); return TRUE;
      case IDC_ACQ_TAKE: OnGetPictures(kGetTakePicture); return TRUE;
      case IDC_ACQ_ROTATE: OnRotate(); return TRUE;
      case IDC_ACQ_ENHANCE: OnEnhance(); return TRUE;
      case IDC_ACQ_TRANSFER_ONE:
      case IDC_ACQ_TRANSFER_MANY: OnTransfer(id); return TRUE;
      case IDC_ACQ_PREVIEW: OnPreview(); return TRUE;
      case IDC_ACQ_INFO: OnPictureInfo(); return TRUE;
      case IDC_ACQ_PREF: OnPreferences(); return TRUE;
      case IDC_ACQ_CMFUNC: OnCameraFunctions(); return TRUE;
      case IDC_ACQ_HELP: WinHelp(kHelpContextAcquire, HELP_CONTEXT); return TRUE;
      default: break;
    }
  }
  return CAcquireWindowBase::OnCommand(id, code, control);
}

void CAcquireDlg::OnGetPictures(int mode) {
  CCameraConnection* c = Connection();
  if (!c) return;
  const int16_t rc = c->ReportError(this, c->GetPictures(this, mode));
  if (rc == 0 || rc == kErrUserCancelled) return;
  // A command that failed half way may have changed the list or kept the old
  // picture: the buttons follow what the window really holds.
  if (c->m_pictures.empty()) c->m_selectedCount = 0;
  if (m_displayMode == 1) {
    RefreshView(FALSE);
    InvalidatePane(TRUE);
  } else {
    UpdateControls(m_picture.Loaded());
  }
}

// Opens the camera if needed and reports a failure itself, so callers just stop on a result other
// than 0.
int16_t CAcquireDlg::EnsureCameraReady() {
  CCameraConnection* c = Connection();
  if (!c) return NRK_ERR_PARAM;
  return c->ReportError(this, c->EnsureOpen(FALSE, FALSE));
}

void CAcquireDlg::OnTransfer(UINT id) {
  // A transfer under way keeps the window disabled: a second press (one
  // that reached the button all the same) sends nothing.
  if (m_bTransferBusy || !IsWindowEnabled()) return;
  m_bTransferBusy = 1;
  CCameraConnection* c = Connection();
  if (c && EnsureCameraReady() == 0) {
    ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    ::ShowCursor(TRUE);
    // The window stays disabled until the library boundary ends the
    // transfer. It is disabled before the request: a source manager that
    // hands the notification on at once lets the application transfer every
    // picture, and the window be enabled again, inside the request.
    const bool disabled = IsWindowEnabled() != FALSE;
    if (disabled) EnableWindow(FALSE);
    int16_t rc = 0;
    // A picture in single view is named by its number. A single selected thumbnail uses the same
    // button but goes through TransferSelected, like a larger selection.
    if (id == IDC_ACQ_TRANSFER_ONE && m_displayMode == 0)
      rc = c->TransferOne(m_picture.m_info.pictureNumber);
    else
      rc = c->ReportError(this, c->TransferSelected());
    // Only a request that failed enables the window here, and only if this call disabled it.
    if (rc != 0 && disabled && m_hWnd) EnableWindow(TRUE);
    ::ShowCursor(FALSE);
    ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
  }
  m_bTransferBusy = 0;
}

// Turns the shown picture or each selected thumbnail by 0 to 3 quarter turns and repaints if at
// least one changed. Thumbnails without pixels are skipped.
void CAcquireDlg::RotateSelection(int quarterTurns) {
  CCameraConnection* c = Connection();
  if (!c) return;
  CClientDC dc(m_hWnd);
  bool changed = false;
  auto turn = [&](int16_t& rotation, auto&& rebuild) {
    int next = rotation + quarterTurns;
    // One step of 4 brings the sum back into 0 to 3: rotation 3 plus 1 gives 4, then 0. A result
    // still outside that range, or equal to the old rotation, is refused without rebuilding.
    if (next < 0 || next > 3) next -= 4;
    if (next < 0 || next > 3 || next == rotation) return false;
    const int16_t old = rotation;
    rotation = static_cast<int16_t>(next);
    // The new rotation is stored first because the rebuild copies it out of the picture's info; if
    // the rebuild fails, the old value returns.
    if (!rebuild()) {
      rotation = old;
      return false;
    }
    return true;
  };
  if (m_displayMode == 1) {
    for (CThumbnailPicture* p : c->m_pictures) {
      if (!p->m_selected || !p->m_pixels) continue;
      changed |= turn(p->m_info.rotation, [&] {
        PictureInfo info = p->m_info;
        // Copied, three bytes per pixel, because Create rebuilds the very object these pixels are
        // read from.
        std::vector<uint8_t> pixels(p->m_pixels, p->m_pixels + size_t(info.thumbWidth) * info.thumbHeight * 3);
        return p->Create(this, TRUE, info, &c->m_palette, c->m_paletteDisplay, pixels.data()) == 0;
      });
    }
  } else if (m_picture.Loaded()) {
    const bool turned = turn(m_picture.m_info.rotation, [&] {
      PictureInfo info = m_picture.m_info;
      return m_picture.Render(dc, TRUE, &info, m_picture.m_native, kProgressDiskPicture, nullptr) == 0;
    });
    // The connection's current thumbnail follows the picture's rotation, but only once the picture
    // itself has been turned.
    if (turned && c->m_currentThumbnail.m_hasBitmap && c->m_currentThumbnail.m_pixels) {
      PictureInfo info = c->m_currentThumbnail.m_info;
      info.rotation = m_picture.m_info.rotation;
      std::vector<uint8_t> pixels(c->m_currentThumbnail.m_pixels,
                                  c->m_currentThumbnail.m_pixels + size_t(info.thumbWidth) * info.thumbHeight * 3);
      c->m_currentThumbnail.Create(this, TRUE, info, &c->m_palette, c->m_paletteDisplay, pixels.data());
    }
    changed = turned;
  }
  if (changed) InvalidatePane(TRUE);
}

// The rotation is remembered before the dialog opens and compared when it closes, so a cancelled
// dialog can be undone. The info pointer leads into the live picture and therefore shows turns
// made meanwhile.
void CAcquireDlg::OnRotate() {
  CCameraConnection* c = Connection();
  if (!c) return;
  const bool thumbnails = m_displayMode == 1 && !c->m_pictures.empty();
  if (!thumbnails && !(m_displayMode == 0 && m_picture.Loaded())) return;
  CRotateDlg dialog(this);
  SetStatus(IDS_STATUS_ROTATING);
  CThumbnailPicture* target = thumbnails ? GetFirstSelectedThumbnail() : nullptr;
  const PictureInfo* info = thumbnails ? (target ? &target->m_info : nullptr) : &m_picture.m_info;
  const int16_t remembered = info ? info->rotation : 0;
  UINT status = thumbnails && c->m_selectedCount > 1 ? IDS_STATUS_ROTATED_MANY : IDS_STATUS_ROTATED;
  // Without a selected thumbnail info is null too, so target is not read then.
  if (dialog.DoModal() != IDOK && info && (!thumbnails || target->m_selected)) {
    // The way back as 0 to 3 quarter turns: remembered 0 and now 1 gives -1, then 3, and
    // RotateSelection takes 1 + 3 = 4 to 0. The thumbnails turn by equal steps, so the difference
    // found on one serves the whole selection.
    int d = remembered - info->rotation;
    if (d < 0 || d > 3) d += 4;
    if (d) RotateSelection(d);
  }
  if (info && IsOlderThumbnail(info->thumbWidth)) status = IDS_STATUS_ROTATED_OLDER;
  SetStatus(status);
}

// Starts the dialog from the first selected thumbnail or the shown picture, then gives the chosen
// white balance to the whole selection. A picture whose rebuild fails gets its former info back.
void CAcquireDlg::OnEnhance() {
  CCameraConnection* c = Connection();
  if (!c) return;
  const bool thumbnails = m_displayMode == 1 && !c->m_pictures.empty();
  if (!thumbnails && !(m_displayMode == 0 && m_picture.Loaded())) return;
  CEnhanceDlg dialog(this);
  SetStatus(IDS_STATUS_ENHANCING);
  const PictureInfo* preset = nullptr;
  if (thumbnails) {
    if (CThumbnailPicture* first = GetFirstSelectedThumbnail()) preset = &first->m_info;
  } else {
    preset = &m_picture.m_info;
  }
  if (preset) {
    dialog.m_mode = preset->whiteBalanceMode;
    // The three factors count only in mode 5; in other modes they are neither copied nor compared.
    if (preset->whiteBalanceMode == 5) std::copy_n(preset->factors, 3, dialog.m_factors);
  }
  if (dialog.DoModal() == IDOK) {
    CClientDC dc(m_hWnd);
    UpdateWindow();
    const int16_t mode = dialog.m_mode;
    // Spares pictures that already have the chosen balance a rebuild. In mode 5 the factors must
    // match as well.
    auto differs = [&](const PictureInfo& info) {
      if (info.whiteBalanceMode != mode) return true;
      return mode == 5 && !std::equal(info.factors, info.factors + 3, dialog.m_factors);
    };
    auto apply = [&](PictureInfo& info) {
      info.whiteBalanceMode = mode;
      if (mode == 5) std::copy_n(dialog.m_factors, 3, info.factors);
    };
    bool changed = false;
    if (thumbnails) {
      for (CThumbnailPicture* p : c->m_pictures) {
        if (!p->m_selected || !differs(p->m_info) || !p->m_pixels) continue;
        const PictureInfo old = p->m_info;
        PictureInfo info = old;
        apply(info);
        // The thumbnail keeps the camera's own rendering; the new balance
        // applies when the picture is fetched again.
        std::vector<uint8_t> pixels(p->m_pixels, p->m_pixels + size_t(info.thumbWidth) * info.thumbHeight * 3);
        if (p->Create(this, TRUE, info, &c->m_palette, c->m_paletteDisplay, pixels.data()) == 0)
          changed = true;
        else
          p->m_info = old;
      }
      if (changed) InvalidatePane(TRUE);
    } else if (differs(m_picture.m_info)) {
      const PictureInfo old = m_picture.m_info;
      apply(m_picture.m_info);
      // Render gets a copy of the changed info, while m_info itself already holds the new balance.
      // The saved old value undoes that if rendering fails.
      PictureInfo info = m_picture.m_info;
      if (m_picture.Render(dc, TRUE, &info, m_picture.m_native, kProgressDiskPicture, nullptr) == 0)
        InvalidatePane(TRUE);
      else
        m_picture.m_info = old;
    }
  }
  SetStatus(IDS_STATUS_ENHANCED);
}

void CAcquireDlg::OnPreview() {
  CCameraConnection* c = Connection();
  if (!c) return;
  // Owned by this window, so that it is disabled while they are up: closing
  // it would take the picture they show with it.
  CPreviewDlg preview(this);
  if (m_displayMode == 1 && c->m_selectedCount == 1) {
    // A thumbnail has no full-size picture behind it, so the camera must be open to fetch one.
    if (EnsureCameraReady() != 0) return;
    CThumbnailPicture* first = GetFirstSelectedThumbnail();
    if (!first) return;
    // Holds the fetched picture for the preview alone; it must live until DoModal returns, as the
    // dialog is given its address.
    CFullPicture temporary;
    if (c->LoadFullPicture(this, temporary, first) == 0) {
      preview.SetPicture(&temporary);
      preview.DoModal();
    }
  } else if (m_displayMode == 0 && m_picture.Loaded()) {
    // OnPreferences changes the size without rendering, so the picture is rebuilt here before it
    // is shown. If that fails, the error is reported and no preview opens.
    if (m_picture.m_sizeChanged) {
      CClientDC dc(m_hWnd);
      PictureInfo info = m_picture.m_info;
      if (c->ReportError(this, m_picture.Render(dc, TRUE, &info, m_picture.m_native, kProgressDiskPicture,
                                                nullptr)) != 0)
        return;
    }
    preview.SetPicture(&m_picture);
    preview.DoModal();
  }
}

void CAcquireDlg::OnPictureInfo() {
  CCameraConnection* c = Connection();
  const PictureInfo* info = nullptr;
  // Information is shown for exactly one picture: with several thumbnails selected, or nothing
  // loaded, the command does nothing.
  if (m_displayMode == 1 && c && c->m_selectedCount == 1) {
    if (CThumbnailPicture* first = GetFirstSelectedThumbnail()) info = &first->m_info;
  } else if (m_displayMode == 0 && m_picture.Loaded()) {
    info = &m_picture.m_info;
  }
  if (!info) return;
  CPictureInfoDlg dialog(this);
  dialog.SetInfo(*info);
  dialog.DoModal();
}

void CAcquireDlg::OnPreferences() {
  CCameraConnection* c = Connection();
  if (!c) return;
  // Read before the dialog opens, because the dialog works on this same connection and may change
  // the setting.
  const int16_t sizeBefore = c->m_current.TransferSize;
  CPreferencesDlg dialog(this, c);
  if (dialog.DoModal() != IDOK) return;
  if (!dialog.m_displayChanged && c->m_current.TransferSize == sizeBefore) return;
  // This camera's pictures are delivered at the new transfer size; a size
  // the camera does not know leaves them as they are.
  int32_t width = 0, height = 0;
  if (!prefs::PictureSizeFor(c->m_current.TransferSize, width, height)) return;
  if (m_displayMode == 1) {
    for (CThumbnailPicture* p : c->m_pictures)
      if (prefs::IsTamberThumbnail(p->m_info.thumbWidth)) {
        // Only the recorded dimensions change; the thumbnail's own pixels stay as they are.
        p->m_info.width = width;
        p->m_info.height = height;
      }
  } else if (m_picture.Loaded() && prefs::IsTamberThumbnail(m_picture.m_info.thumbWidth)) {
    m_picture.m_info.width = width;
    m_picture.m_info.height = height;
    m_picture.m_sizeChanged = 1;  // rebuilt when next previewed or transferred
  }
}

void CAcquireDlg::OnCameraFunctions() {
  // Cleared before the sheet opens, so that the test at the end sees only removals made during
  // this call.
  m_bPicturesRemoved = 0;
  CCameraConnection* c = Connection();
  if (!c) return;
  // Each step runs only if the one before returned 0. The first error skips the rest, the sheet
  // included, and is reported once at the end.
  int16_t rc = c->EnsureOpen(TRUE, FALSE);
  if (!rc) rc = c->GetStatus();
  if (!rc) rc = c->GetConfig();
  if (!rc) {
    // The camera's album names, for the window's album list and album page.
    std::unique_ptr<char[]> names(new (std::nothrow) char[kAlbumNamesSize]());
    if (!names) {
      rc = NRK_ERR_NO_MEMORY;
    } else {
      rc = c->GetAvailableAlbums(names.get());
      if (!rc) {
        // The sheet is given a bare pointer to the names; the buffer is released only after the
        // sheet has been destroyed.
        CCameraFunctionsDlg sheet(names.get(), this);
        sheet.DoModal();
      }
    }
  }
  c->ReportError(this, rc);
  // Pictures erased from the sheet leave the grid.
  if (m_bPicturesRemoved && m_displayMode == 1) {
    // Repaints what the closed sheet had covered before the grid is laid out again.
    UpdateWindow();
    if (c->m_pictures.empty())
      ClearDisplay();
    else
      ShowThumbnails();
  }
}

// Looks each camera picture up again by memory type, album and name, and takes over the numbers
// found, for use when the stored numbers may no longer fit.
void CAcquireDlg::RefreshPictureNumbers() {
  CCameraConnection* c = Connection();
  if (!c) return;
  for (CThumbnailPicture* p : c->m_pictures) {
    // Ends the whole loop, not just this turn: pictures after the first disk file are not looked
    // up either.
    if (p->m_info.memoryType == kMemoryDiskFile) break;
    PictureIdentity lookup{};
    lookup.memoryType = p->m_info.memoryType;
    CopyBounded(lookup.albumName, sizeof lookup.albumName, p->m_info.albumName, 14);
    // The info holds the name without an extension, while the lookup wants it with one: PICT1
    // becomes PICT1.ZPT.
    std::string name = std::string(p->m_info.pictureName) + ".ZPT";
    CopyBounded(lookup.pictureName, sizeof lookup.pictureName, name.c_str(), sizeof lookup.pictureName - 1);
    // The lookup works on local copies, so a picture that is not found keeps both its old numbers.
    int16_t album = p->m_info.albumNumber, picture = p->m_info.pictureNumber;
    if (c->LocatePicture(lookup, album, picture) == 0) {
      p->m_info.pictureNumber = picture;
      p->m_info.albumNumber = album;
    }
  }
}
