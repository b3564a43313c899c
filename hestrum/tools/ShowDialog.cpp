// ShowDialog ID [--sheet] [--ready FILE] [--time MS]: shows one dialog
// template of Hestrum.dll at the top-left corner of the screen, as the
// acquire library would present it (image buttons drawn from their bitmaps,
// combo lists filled, sample texts in the fields the program fills, the logo
// in its frame), so that it can be captured for a person to look at. With
// --sheet, the property-sheet hosts 152 and 153 show their pages embedded.
// Writes "x y width height" of the window to FILE once it has painted, and
// exits after MS milliseconds (default 4000).
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ByteOrder.h"
#include "hestrum/Hestrum.h"
#include "hestrum/ResourceIds.h"

namespace {

HINSTANCE g_res = nullptr;
int g_id = 0;
HBITMAP g_logo = nullptr;

struct Sample {
    int dialog, control;
    const char* text;  // or nullptr with a string id
    int stringId;
};

// Texts the program writes into its empty fields, longest cases first, so
// that clipping shows.
const Sample kSamples[] = {
    {IDD_ACQUIRE, IDC_ACQ_STATUS, nullptr, IDS_STATUS_ROTATED_OLDER},
    {IDD_ACQUIRE, IDC_ACQ_CAPTION, "Pictures selected: 12", 0},
    {IDD_ACQUIRE, IDC_ACQ_TRANSFER_LABEL, nullptr, IDS_TRANSFER_PICTURES},
    {IDD_PROGRESS, IDC_PROG_MESSAGE, "Transferring Picture  [ 12 / 24 ]\nPICT0012.ZPT", 0},
    {IDD_PROGRESS, IDC_PROG_PERCENT, "42%", 0},
    {IDD_PREVIEW, IDC_PREV_STATUS, nullptr, IDS_PREVIEW_HINT_SCROLL},
    {IDD_PICTURE_INFO, IDC_INFO_NAME, "PICT0012.ZPT", 0},
    {IDD_PICTURE_INFO, IDC_INFO_QUALITY, "No Compression", 0},
    {IDD_PICTURE_INFO, IDC_INFO_FLASH, "Yes", 0},
    {IDD_PICTURE_INFO, IDC_INFO_SIZE, "1234,567", 0},
    {IDD_PICTURE_INFO, IDC_INFO_DIMENSIONS, "1280 x 960", 0},
    {IDD_PICTURE_INFO, IDC_INFO_DATE, "12/31/99  23:59", 0},
    {IDD_PICTURE_INFO, IDC_INFO_APERTURE, "f5.6", 0},
    {IDD_PICTURE_INFO, IDC_INFO_EXPOSURE, "1/125", 0},
    {IDD_PICTURE_INFO, IDC_INFO_ALBUM, "HOLIDAY 1999", 0},
    {IDD_PREF_DISPLAY, IDC_PDISP_RED_X, "0.64", 0},
    {IDD_PREF_DISPLAY, IDC_PDISP_RED_Y, "0.33", 0},
    {IDD_PREF_DISPLAY, IDC_PDISP_GREEN_X, "0.3", 0},
    {IDD_PREF_DISPLAY, IDC_PDISP_GREEN_Y, "0.6", 0},
    {IDD_PREF_DISPLAY, IDC_PDISP_BLUE_X, "0.15", 0},
    {IDD_PREF_DISPLAY, IDC_PDISP_BLUE_Y, "0.06", 0},
    {IDD_PREF_DISPLAY, IDC_PDISP_GAMMA, "2.3", 0},
    {IDD_PREF_DISPLAY, IDC_PDISP_WHITE_TEMP, "6500", 0},
    {IDD_PREF_COM, IDC_PCOM_PORT, nullptr, IDS_PORT_AUTO},
    {IDD_CM_LCD, IDC_LCD_APERTURE_WIDE, "f14.4", 0},
    {IDD_CM_LCD, IDC_LCD_APERTURE_TELE, "f21.4", 0},
    {IDD_CM_LCD, IDC_LCD_ALBUM, nullptr, IDS_NO_ALBUM},
    {IDD_CM_OTHER, IDC_OTHER_USER_NAME, "ORVANE TAMBER USER", 0},
    {IDD_CM_OTHER, IDC_OTHER_DATE1, "12", 0},
    {IDD_CM_OTHER, IDC_OTHER_DATE2, "31", 0},
    {IDD_CM_OTHER, IDC_OTHER_DATE3, "99", 0},
    {IDD_CM_OTHER, IDC_OTHER_HOUR, "11", 0},
    {IDD_CM_OTHER, IDC_OTHER_MINUTE, "59", 0},
    {IDD_CM_OTHER, IDC_OTHER_AMPM, "PM", 0},
    {IDD_CM_ALBUM, IDC_ALBUM_NAME1, "HOLIDAY 1999", 0},
    {IDD_CM_ALBUM, IDC_ALBUM_NAME2, "FAMILY", 0},
    {IDD_CM_ALBUM, IDC_ALBUM_NAME3, "WWWWWWWWWWWWWW", 0},
    {IDD_ENHANCE, IDC_ENH_RED, "1.0", 0},
    {IDD_ENHANCE, IDC_ENH_GREEN, "1.0", 0},
    {IDD_ENHANCE, IDC_ENH_BLUE, "1.0", 0},
};

std::string loadString(int id)
{
    char text[512] = {};
    LoadStringA(g_res, UINT(id), text, sizeof text);
    return text;
}

void fillSamples(HWND dlg, int dialog)
{
    for (const Sample& s : kSamples) {
        if (s.dialog != dialog)
            continue;
        std::string text = s.text ? s.text : loadString(s.stringId);
        HWND control = GetDlgItem(dlg, s.control);
        char cls[32] = {};
        GetClassNameA(control, cls, sizeof cls);
        if (_stricmp(cls, "ComboBox") == 0) {
            SendMessageA(control, CB_ADDSTRING, 0, LPARAM(text.c_str()));
            SendMessageA(control, CB_SETCURSEL, 0, 0);
        } else {
            SetWindowTextA(control, text.c_str());
        }
    }
}

// Fills the combo boxes from the template's initialisation data and selects
// a middle entry.
void applyDialogInit(HWND dlg, int dialog)
{
    HRSRC r = FindResourceA(g_res, MAKEINTRESOURCEA(dialog), MAKEINTRESOURCEA(240));
    if (!r)
        return;
    auto p = static_cast<const uint8_t*>(LockResource(LoadResource(g_res, r)));
    size_t size = SizeofResource(g_res, r), pos = 0;
    std::vector<int> filled;
    while (pos + 8 <= size) {
        int control = byteorder::LoadLe16(p + pos);
        if (control == 0)
            break;
        uint32_t len = byteorder::LoadLe32(p + pos + 4);
        if (pos + 8 + len > size)
            break;
        std::string text(reinterpret_cast<const char*>(p + pos + 8), len ? len - 1 : 0);
        SendDlgItemMessageA(dlg, control, CB_ADDSTRING, 0, LPARAM(text.c_str()));
        filled.push_back(control);
        pos += 8 + len;
    }
    for (int control : filled) {
        LRESULT n = SendDlgItemMessageA(dlg, control, CB_GETCOUNT, 0, 0);
        SendDlgItemMessageA(dlg, control, CB_SETCURSEL, WPARAM(n / 2), 0);
    }
}

void checkFirstRadios(HWND dlg)
{
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        LONG style = GetWindowLongA(c, GWL_STYLE);
        char cls[32] = {};
        GetClassNameA(c, cls, sizeof cls);
        if (_stricmp(cls, "Button") == 0 && (style & BS_TYPEMASK) == BS_AUTORADIOBUTTON && (style & WS_GROUP))
            SendMessageA(c, BM_SETCHECK, BST_CHECKED, 0);
    }
}

// Image buttons take the size of their bitmaps, as the framework sizes them.
void sizeImageButtons(HWND dlg)
{
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char cls[32] = {}, caption[32] = {};
        GetClassNameA(c, cls, sizeof cls);
        if (_stricmp(cls, "Button") != 0 || (GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK) != BS_OWNERDRAW)
            continue;
        GetWindowTextA(c, caption, sizeof caption);
        HBITMAP b = LoadBitmapA(g_res, (std::string(caption) + "U").c_str());
        BITMAP info = {};
        if (b && GetObjectA(b, sizeof info, &info))
            SetWindowPos(c, nullptr, 0, 0, info.bmWidth, info.bmHeight, SWP_NOMOVE | SWP_NOZORDER);
        DeleteObject(b);
    }
}

void drawImageButton(const DRAWITEMSTRUCT* d)
{
    char caption[32] = {};
    GetWindowTextA(d->hwndItem, caption, sizeof caption);
    char state = (d->itemState & ODS_DISABLED) ? 'X' : (d->itemState & ODS_SELECTED) ? 'D'
                 : (d->itemState & ODS_FOCUS) ? 'F' : 'U';
    HBITMAP b = LoadBitmapA(g_res, (std::string(caption) + state).c_str());
    if (!b)
        return;
    HDC mem = CreateCompatibleDC(d->hDC);
    HGDIOBJ old = SelectObject(mem, b);
    BITMAP info = {};
    GetObjectA(b, sizeof info, &info);
    BitBlt(d->hDC, 0, 0, info.bmWidth, info.bmHeight, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(b);
}

// The logo resource is a whole BMP file; build a bitmap from it.
HBITMAP loadLogo(HDC dc)
{
    HRSRC r = FindResourceA(g_res, MAKEINTRESOURCEA(IDR_LOGO), MAKEINTRESOURCEA(RT_HESTRUM_LOGO));
    if (!r)
        return nullptr;
    auto p = static_cast<const uint8_t*>(LockResource(LoadResource(g_res, r)));
    auto info = reinterpret_cast<const BITMAPINFO*>(p + sizeof(BITMAPFILEHEADER));
    DWORD offset;
    std::memcpy(&offset, p + 10, 4);
    return CreateDIBitmap(dc, &info->bmiHeader, CBM_INIT, p + offset, info, DIB_RGB_COLORS);
}

void paintLogo(HWND dlg, HDC dc, int frameId, int inset)
{
    HWND frame = GetDlgItem(dlg, frameId);
    if (!frame || !g_logo)
        return;
    RECT rc;
    GetWindowRect(frame, &rc);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&rc), 2);
    InflateRect(&rc, -inset, -inset);
    BITMAP info = {};
    GetObjectA(g_logo, sizeof info, &info);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (h > info.bmHeight) {  // centred at its own size when the frame is larger
        rc.left += (w - info.bmWidth) / 2, rc.top += (h - info.bmHeight) / 2;
        w = info.bmWidth, h = info.bmHeight;
    }
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, g_logo);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, rc.left, rc.top, w, h, mem, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
}

// The status LCD imitation: the background and a few parts, at the offsets
// the LCD page copies them from.
void paintLcd(HWND dlg, HDC dc)
{
    HWND frame = GetDlgItem(dlg, IDC_LCD_DISPLAY);
    if (!frame)
        return;
    RECT rc;
    GetWindowRect(frame, &rc);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&rc), 2);
    int l = rc.left, t = rc.top;
    struct Part { int bitmap, sx, sy, w, h, dx, dy; };
    const Part parts[] = {
        {110, 0, 0, 183, 105, 0, 0},    {112, 0, 0, 32, 37, 10, 10},     // single spot
        {112, 35, 37, 35, 37, 47, 10},  {113, 0, 26, 26, 26, 146, 10},   // minus, best
        {113, 26, 0, 26, 26, 87, 10},   {113, 0, 52, 24, 27, 148, 46},   // flash off, timer
        {113, 0, 79, 19, 26, 122, 47},  {111, 0, 16, 50, 16, 122, 78},   // card, battery
        // "-1.5": minus at x0, tens at x0 + 30, point at x0 + 50, units at x0 + 60.
        {115, 19 * 10, 0, 19, 33, 25, 62}, {115, 19 * 1, 0, 19, 33, 55, 62},
        {114, 10, 0, 10, 33, 75, 62},      {115, 19 * 5, 0, 19, 33, 85, 62},
    };
    HDC mem = CreateCompatibleDC(dc);
    for (const Part& p : parts) {
        HBITMAP b = LoadBitmapA(g_res, MAKEINTRESOURCEA(p.bitmap));
        HGDIOBJ old = SelectObject(mem, b);
        BitBlt(dc, l + p.dx, t + p.dy, p.w, p.h, mem, p.sx, p.sy, SRCCOPY);
        SelectObject(mem, old);
        DeleteObject(b);
    }
    DeleteDC(mem);
}

void prepare(HWND dlg, int dialog)
{
    sizeImageButtons(dlg);
    applyDialogInit(dlg, dialog);
    fillSamples(dlg, dialog);
    checkFirstRadios(dlg);
    if (dialog == IDD_ACQUIRE || dialog == IDD_GET_CAMERA_PICTURES || dialog == IDD_GET_DISK_PICTURES) {
        HICON big = static_cast<HICON>(LoadImageA(g_res, MAKEINTRESOURCEA(IDI_MAIN), IMAGE_ICON, 32, 32, 0));
        HICON small = static_cast<HICON>(LoadImageA(g_res, MAKEINTRESOURCEA(IDI_MAIN), IMAGE_ICON, 16, 16, 0));
        SendMessageA(dlg, WM_SETICON, ICON_BIG, LPARAM(big));
        SendMessageA(dlg, WM_SETICON, ICON_SMALL, LPARAM(small));
    }
    if (dialog == IDD_ACQUIRE)
        ShowWindow(GetDlgItem(dlg, IDC_ACQ_TRANSFER_MANY), SW_HIDE);
    if (dialog == IDD_PROGRESS)  // no thumbnail: the message shows instead
        ShowWindow(GetDlgItem(dlg, IDC_PROG_THUMB), SW_HIDE);
    if (dialog == IDD_GET_CAMERA_PICTURES) {
        HWND list = GetDlgItem(dlg, IDC_SEL_SOURCE), picked = GetDlgItem(dlg, IDC_SEL_SELECTED);
        for (const char* name : {"PICT0001", "PICT0002", "PICT0003"}) {
            LVITEMA item = {};
            item.mask = LVIF_TEXT;
            item.iItem = 0x7FFF;
            item.pszText = const_cast<char*>(name);
            SendMessageA(list, LVM_INSERTITEMA, 0, LPARAM(&item));
        }
        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        item.pszText = const_cast<char*>("Camera Memory\\HOLIDAY\\PICT0001");
        SendMessageA(picked, LVM_INSERTITEMA, 0, LPARAM(&item));
        HWND tree = GetDlgItem(dlg, IDC_SEL_TREE);
        TVINSERTSTRUCTA ins = {};
        ins.hInsertAfter = TVI_LAST;
        ins.item.mask = TVIF_TEXT;
        ins.item.pszText = const_cast<char*>("Tamber Camera");
        HTREEITEM root = HTREEITEM(SendMessageA(tree, TVM_INSERTITEMA, 0, LPARAM(&ins)));
        ins.hParent = root;
        ins.item.pszText = const_cast<char*>("Camera Memory");
        SendMessageA(tree, TVM_INSERTITEMA, 0, LPARAM(&ins));
        ins.item.pszText = const_cast<char*>("Memory Card");
        SendMessageA(tree, TVM_INSERTITEMA, 0, LPARAM(&ins));
        SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(root));
    }
}

INT_PTR CALLBACK dialogProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp)
{
    switch (message) {
    case WM_INITDIALOG: {
        // A page gets its PROPSHEETPAGE record, whose lParam holds the id.
        int id = lp < 0x10000 ? int(lp) : int(reinterpret_cast<const PROPSHEETPAGEA*>(lp)->lParam);
        SetWindowLongPtrA(dlg, DWLP_USER, id);
        prepare(dlg, id);
        return TRUE;
    }
    case WM_DRAWITEM:
        drawImageButton(reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(dlg, &ps);
        if (!g_logo)
            g_logo = loadLogo(dc);
        int id = int(GetWindowLongPtrA(dlg, DWLP_USER));
        if (id == IDD_ACQUIRE)
            paintLogo(dlg, dc, IDC_ACQ_FRAME, 4);
        else if (id == IDD_ABOUT)
            paintLogo(dlg, dc, IDC_ABOUT_LOGO, 4);
        else if (id == IDD_CM_LCD)
            paintLcd(dlg, dc);
        EndPaint(dlg, &ps);
        return TRUE;
    }
    case WM_CLOSE:
        PostQuitMessage(0);
        return TRUE;
    }
    (void)wp;
    return FALSE;
}

// A property page alone: a sheet with just that page.
HWND showPages(HWND owner, const std::vector<int>& pages, const char* caption)
{
    std::vector<PROPSHEETPAGEA> psp(pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        psp[i] = {};
        psp[i].dwSize = sizeof(PROPSHEETPAGEA);
        psp[i].hInstance = g_res;
        psp[i].pszTemplate = MAKEINTRESOURCEA(pages[i]);
        psp[i].pfnDlgProc = dialogProc;
        psp[i].lParam = pages[i];
    }
    PROPSHEETHEADERA h = {};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS | PSH_NOAPPLYNOW;
    h.hwndParent = owner;
    h.hInstance = g_res;
    h.pszCaption = caption;
    h.nPages = UINT(pages.size());
    h.ppsp = psp.data();
    return HWND(PropertySheetA(&h));
}

// Property pages receive their lParam through the PROPSHEETPAGE record.
void fixPageInit(HWND sheet)
{
    HWND tab = PropSheet_GetTabControl(sheet);
    int n = int(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
        SendMessageA(sheet, PSM_SETCURSEL, WPARAM(i), 0);
    SendMessageA(sheet, PSM_SETCURSEL, 0, 0);
}

// The sheet inside its host, over the hidden frame, without its own buttons.
void embed(HWND host, HWND sheet, int frameId)
{
    for (int id : {IDOK, IDCANCEL, IDHELP, 0x3021})
        if (HWND b = GetDlgItem(sheet, id))
            ShowWindow(b, SW_HIDE);
    SetWindowLongA(sheet, GWL_STYLE, WS_CHILD | WS_VISIBLE | WS_TABSTOP | DS_MODALFRAME);
    SetWindowLongA(sheet, GWL_EXSTYLE, WS_EX_CONTROLPARENT);
    SetParent(sheet, host);
    RECT rc;
    GetWindowRect(GetDlgItem(host, frameId), &rc);
    MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&rc), 2);
    RECT tab;
    GetWindowRect(PropSheet_GetTabControl(sheet), &tab);
    SetWindowPos(sheet, nullptr, rc.left, rc.top, tab.right - tab.left + 2, tab.bottom - tab.top + 2,
                 SWP_NOZORDER | SWP_FRAMECHANGED);
    SetWindowPos(PropSheet_GetTabControl(sheet), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: ShowDialog ID [--sheet] [--ready FILE] [--time MS]\n");
        return 2;
    }
    g_id = std::atoi(argv[1]);
    bool sheet = false;
    const char* ready = nullptr;
    DWORD lifetime = 4000;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--sheet"))
            sheet = true;
        else if (!std::strcmp(argv[i], "--ready") && i + 1 < argc)
            ready = argv[++i];
        else if (!std::strcmp(argv[i], "--time") && i + 1 < argc)
            lifetime = DWORD(std::atoi(argv[++i]));
    }
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    g_res = GetGlimmetResourceHandle();

    HWND top = nullptr;
    bool page = g_id >= IDD_PREF_COM && g_id <= IDD_CM_ALBUM;
    if (page) {
        char caption[128] = {};
        top = showPages(nullptr, {g_id}, caption);
        fixPageInit(top);
    } else {
        top = CreateDialogParamA(g_res, MAKEINTRESOURCEA(g_id), nullptr, dialogProc, g_id);
        if (top && sheet && (g_id == IDD_PREFERENCES || g_id == IDD_CAMERA_FUNCTIONS)) {
            std::vector<int> pages = g_id == IDD_PREFERENCES
                                         ? std::vector<int>{IDD_PREF_COM, IDD_PREF_DISPLAY, IDD_PREF_XFER}
                                         : std::vector<int>{IDD_CM_LCD, IDD_CM_OTHER, IDD_CM_ALBUM};
            HWND s = showPages(top, pages, "");
            if (s) {
                fixPageInit(s);
                embed(top, s, g_id == IDD_PREFERENCES ? IDC_PREF_FRAME : IDC_CMF_FRAME);
                // The host grows to hold the sheet, as the program's host does.
                RECT sr, hr;
                GetWindowRect(s, &sr);
                GetWindowRect(top, &hr);
                RECT client;
                GetClientRect(top, &client);
                int needW = sr.right - hr.left + 8, needH = sr.bottom - hr.top + 40;
                if (needW > hr.right - hr.left || needH > hr.bottom - hr.top) {
                    std::fprintf(stderr, "sheet needs %d x %d, host is %ld x %ld\n", needW, needH,
                                 hr.right - hr.left, hr.bottom - hr.top);
                }
            }
        }
    }
    if (!top) {
        std::fprintf(stderr, "cannot open template %d (error %lu)\n", g_id, GetLastError());
        return 1;
    }
    SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    UpdateWindow(top);
    DWORD start = GetTickCount();
    bool reported = false;
    MSG msg;
    while (GetTickCount() - start < lifetime) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                return 0;
            if (!IsDialogMessageA(top, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        if (!reported && GetTickCount() - start > 1200) {
            RECT rc;
            GetWindowRect(top, &rc);
            if (ready) {
                if (FILE* f = std::fopen(ready, "w")) {
                    std::fprintf(f, "%ld %ld %ld %ld\n", rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
                    std::fclose(f);
                }
            }
            reported = true;
        }
        Sleep(20);
    }
    return 0;
}
