// Loads Hestrum.dll and reads every resource back through the standard
// resource functions, comparing it with the catalogue transcribed below:
// the exports, each dialog template with its controls and combo lists, the
// string table, the bitmaps, the logo and the icon; then opens every
// template as a real dialog.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "DialogTemplate.h"
#include "common/ByteOrder.h"
#include "hestrum/Hestrum.h"
#include "hestrum/ResourceIds.h"
#include "win/ExportName.h"

using hestrum_test::DialogTemplate;
using hestrum_test::TemplateItem;

namespace {

// The loops below name the case in each assertion's message rather than with
// SCOPED_TRACE. GoogleTest's Windows build starts a helper thread (the watcher
// of its thread-local data) the first time a thread opens a trace; a test that
// passes within a millisecond then ends the process while that thread is still
// starting, and Wine 8 (i386) kills such a process with SIGSEGV (exit code 139)
// instead of ending the thread. Without traces a passing run starts no thread.
// A failed assertion starts the watcher too, so a failing run may end with 139
// rather than 1; it has failed either way.

HMODULE hestrum()
{
    static HMODULE module = LoadLibraryA(TAMBER_BIN_DIR "\\Hestrum.dll");
    return module;
}

struct Bytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

Bytes resource(LPCSTR name, LPCSTR type)
{
    HRSRC found = FindResourceA(hestrum(), name, type);
    if (!found)
        return {};
    HGLOBAL loaded = LoadResource(hestrum(), found);
    return {static_cast<const uint8_t*>(LockResource(loaded)), SizeofResource(hestrum(), found)};
}

// ---- Exports ---------------------------------------------------------------

TEST(HestrumModule, ExportsTheHandleAtOrdinalOneAndWepAtTwo)
{
    ASSERT_NE(hestrum(), nullptr);
    using HandleFn = HINSTANCE(WINAPI*)();
    using WepFn = int(WINAPI*)(int);
    auto byName = reinterpret_cast<HandleFn>(GetProcAddress(hestrum(), TAMBER_EXPORT_NAME(GetGlimmetResourceHandle, 0)));
    auto byOrdinal = reinterpret_cast<HandleFn>(GetProcAddress(hestrum(), MAKEINTRESOURCEA(1)));
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName, byOrdinal);
    EXPECT_EQ(byName(), hestrum());
    auto wep = reinterpret_cast<WepFn>(GetProcAddress(hestrum(), "WEP"));
    ASSERT_NE(wep, nullptr);
    EXPECT_EQ(wep, reinterpret_cast<WepFn>(GetProcAddress(hestrum(), MAKEINTRESOURCEA(2))));
    EXPECT_EQ(wep(0), 1);
}

TEST(HestrumModule, ImportedHandleLoadsTheAcquireResources)
{
    // Through the import library, as Farlow links it.
    HINSTANCE h = GetGlimmetResourceHandle();
    ASSERT_EQ(h, hestrum());
    EXPECT_NE(FindResourceA(h, MAKEINTRESOURCEA(IDD_ACQUIRE), MAKEINTRESOURCEA(5)), nullptr);
    char text[128] = {};
    EXPECT_GT(LoadStringA(h, IDS_STATUS_GET_ANOTHER, text, sizeof text), 0);
    EXPECT_STREQ(text, "Click Get Pictures to get another picture.");
    HBITMAP bmp = LoadBitmapA(h, "CAMERAU");
    EXPECT_NE(bmp, nullptr);
    DeleteObject(bmp);
}

// ---- Dialog templates --------------------------------------------------------

enum class Kind {
    Label, CentredLabel, RightLabel, Frame, SunkenFrame, HiddenPlaceholder, Push, DefPush,
    Radio, Check, Image, Edit, DropList, VScroll, HScroll, Tree, List, Progress, Spin,
};

struct ControlCase {
    int id;           // IDC_STATIC_TEXT: found by its text
    Kind kind;
    const char* text; // nullptr: not checked
    uint32_t required = 0, forbidden = 0;
};

struct DialogCase {
    int id;
    const char* caption;
    int cx, cy;
    bool page;
    std::vector<ControlCase> controls;
};

constexpr const char* kCommDetail =
    "Please check:\t1)  Camera is turned on.\n\t\t2)  Port and speed selections.\n\t\t3)  Port conflicts "
    "with other system devices.\n\nSee Help and User Guide for more information.";

const std::vector<ControlCase> selectionControls(bool disk)
{
    return {
        {1000, Kind::Tree, nullptr, disk ? uint32_t(TVS_DISABLEDRAGDROP) : 0u, disk ? 0u : uint32_t(TVS_DISABLEDRAGDROP)},
        {IDC_STATIC_TEXT, Kind::Label, "Folder Selection"},
        // The disk lists borrow the system image list and must share it.
        {1002, Kind::List, nullptr, disk ? uint32_t(LVS_SORTASCENDING | LVS_SHAREIMAGELISTS) : 0u,
         disk ? 0u : uint32_t(LVS_SORTASCENDING)},
        {IDC_STATIC_TEXT, Kind::Label, "File Selection"},
        {1016, Kind::Push, "A&dd to List ->", WS_DISABLED},
        {1017, Kind::Push, "&Remove from List", WS_DISABLED},
        {1018, Kind::Push, "Remove &All from List", WS_DISABLED},
        {1021, Kind::List, nullptr, disk ? uint32_t(LVS_SHAREIMAGELISTS) : 0u},
        {1022, Kind::Check, "Show &Thumbnail"},
        {1023, Kind::Frame, nullptr},
        {400, Kind::Push, "&Help"},
        {1, Kind::DefPush, "&OK"},
        {2, Kind::Push, "&Cancel"},
    };
}

const std::vector<DialogCase>& dialogCases()
{
    static const std::vector<DialogCase> cases = {
        {100, "About ORVANE Tamber Snapway", 225, 169, false,
         {{100, Kind::Frame, nullptr}, {IDC_STATIC_TEXT, Kind::Label, "Version 1.0.4"}, {1, Kind::DefPush, "OK"}}},
        {102, "ORVANE Tamber Snapway (TWAIN Acquire)", 417, 231, false,
         {{301, Kind::Label, "Get Pictures\nfrom Camera"}, {311, Kind::Label, "Get Pictures \nfrom Computer"},
          {321, Kind::Label, "Take A Picture!"}, {300, Kind::Image, "CAMERA"}, {310, Kind::Image, "DISK"},
          {320, Kind::Image, "TAKEP"}, {330, Kind::Image, "ROTATE"}, {331, Kind::Label, "Rotate"},
          {340, Kind::Image, "ENHANCE"}, {341, Kind::Label, "Enhance"}, {350, Kind::Image, "TRANSS"},
          {351, Kind::Image, "TRANSM"}, {352, Kind::Label, ""}, {100, Kind::SunkenFrame, nullptr},
          {110, Kind::VScroll, nullptr}, {120, Kind::Label, ""}, {500, Kind::DefPush, "Pre&view..."},
          {600, Kind::Push, "Picture &Info..."}, {400, Kind::Image, "HELP"}, {103, Kind::Label, "Help"},
          {800, Kind::Image, "PREF"}, {810, Kind::Label, "Preferences..."}, {900, Kind::Image, "CMFUNC"},
          {910, Kind::Label, "Camera Functions..."}, {2, Kind::Image, "CLOSE"}, {104, Kind::Label, "Close"},
          {200, Kind::Label, ""}}},
        {103, "", 208, 103, false,
         {{1005, Kind::CentredLabel, ""}, {101, Kind::SunkenFrame, nullptr}, {1003, Kind::Progress, nullptr},
          {1004, Kind::RightLabel, " 0 %"}, {2, Kind::DefPush, "Cancel"}}},
        {139, "Connecting", 146, 39, false,
         {{100, Kind::Label, "\n   Connecting to the camera.\n   Please wait..."}}},
        {140, "Preview ", 321, 230, false,
         {{100, Kind::SunkenFrame, nullptr}, {101, Kind::VScroll, nullptr}, {102, Kind::HScroll, nullptr},
          {103, Kind::Label, "View:"}, {300, Kind::Radio, "Scaled-to-Fit"}, {301, Kind::Radio, "Actual Size"},
          {2, Kind::Push, "Close"}, {200, Kind::Label, nullptr}}},
        {141, "Picture Information", 245, 188, false,
         {{100, Kind::Frame, nullptr}, {200, Kind::Label, "Name:"}, {201, Kind::Label, "Quality:"},
          {202, Kind::Label, "Flash Used?"}, {203, Kind::Label, "Size (bytes):"},
          {204, Kind::Label, "Dimensions (pixels):"}, {205, Kind::Label, "Date/Time Taken:"},
          {206, Kind::Label, "Aperture (f-stop):"}, {207, Kind::Label, "Exposure Time (sec):"},
          {208, Kind::Label, "Album Name:"}, {300, Kind::Label, nullptr}, {301, Kind::Label, nullptr},
          {302, Kind::Label, nullptr}, {303, Kind::Label, nullptr}, {304, Kind::Label, nullptr},
          {305, Kind::Label, nullptr}, {306, Kind::Label, nullptr}, {307, Kind::Label, nullptr},
          {308, Kind::Label, nullptr}, {2, Kind::Push, "Close"}}},
        {142, "Connection Setup", 230, 140, true,
         {{300, Kind::DropList, nullptr, 0, CBS_SORT}, {400, Kind::DropList, nullptr, 0, CBS_SORT},
          {500, Kind::Push, "Apply"}}},
        {143, "Display Setup", 230, 140, true,
         {{300, Kind::Edit, nullptr}, {301, Kind::Edit, nullptr}, {302, Kind::Edit, nullptr},
          {303, Kind::Edit, nullptr}, {304, Kind::Edit, nullptr}, {305, Kind::Edit, nullptr},
          {306, Kind::Edit, nullptr}, {IDC_STATIC_TEXT, Kind::Label, "Monitor Gamma:"},
          {307, Kind::Edit, nullptr}, {IDC_STATIC_TEXT, Kind::Label, " White Temperature:"},
          {100, Kind::Push, "Reset to Default"}, {200, Kind::Push, "Apply"}}},
        {144, "Transfer Resolution", 230, 140, true,
         {{100, Kind::Radio, "1280 x 960", WS_GROUP}, {101, Kind::Radio, "960 x 720"},
          {102, Kind::Radio, "640 x 480"}, {103, Kind::Radio, "320 x 240"}, {500, Kind::Push, "Apply"}}},
        {145, "Status LCD Function Setup", 365, 190, true,
         {{100, Kind::HiddenPlaceholder, nullptr}, {200, Kind::Radio, "Multi-Spot", WS_GROUP},
          {201, Kind::Radio, "Single Spot"}, {202, Kind::Radio, "Macro Mode"},
          {300, Kind::DropList, nullptr, 0, CBS_SORT}, {400, Kind::Radio, "Auto", WS_GROUP},
          {401, Kind::Radio, "Fill"}, {402, Kind::Radio, "Off"}, {500, Kind::DropList, nullptr, 0, CBS_SORT},
          {600, Kind::Radio, "No Compression", WS_GROUP}, {601, Kind::Radio, "Best"},
          {602, Kind::Radio, "Better"}, {603, Kind::Radio, "Good"}, {700, Kind::DropList, nullptr, 0, CBS_SORT},
          {704, Kind::Label, nullptr}, {705, Kind::Label, nullptr}, {800, Kind::Radio, "Off", WS_GROUP},
          {801, Kind::Radio, "On"}, {900, Kind::Push, "Update Camera"}}},
        {146, "Other Camera Function Setup", 365, 190, true,
         {{201, Kind::DropList, nullptr, 0, CBS_SORT}, {IDC_STATIC_TEXT, Kind::Label, "Zoom Setting:"},
          {200, Kind::DropList, nullptr, 0, CBS_SORT},
          {IDC_STATIC_TEXT, Kind::Label, "Camera Power Save Timeout:"},
          {300, Kind::DropList, nullptr, 0, CBS_SORT}, {IDC_STATIC_TEXT, Kind::Label, "Color LCD Sleep Timeout:"},
          {400, Kind::DropList, nullptr, 0, CBS_SORT},
          {IDC_STATIC_TEXT, Kind::Label, "Macro Mode Unit of Measure :"},
          {500, Kind::DropList, nullptr, 0, CBS_SORT}, {IDC_STATIC_TEXT, Kind::Label, "Date Display:"},
          {501, Kind::DropList, nullptr, 0, CBS_SORT}, {IDC_STATIC_TEXT, Kind::Label, "Time Display:"},
          {600, Kind::DropList, nullptr, 0, CBS_SORT}, {IDC_STATIC_TEXT, Kind::Label, "Default Flash Setting:"},
          {700, Kind::Edit, nullptr}, {IDC_STATIC_TEXT, Kind::Label, "User Name:"},
          {800, Kind::Edit, nullptr, ES_NUMBER}, {801, Kind::Edit, nullptr, ES_NUMBER},
          {802, Kind::Edit, nullptr, ES_NUMBER}, {803, Kind::Edit, nullptr, ES_NUMBER},
          {804, Kind::Edit, nullptr, ES_NUMBER}, {810, Kind::Spin, nullptr}, {811, Kind::Spin, nullptr},
          {812, Kind::Spin, nullptr}, {813, Kind::Spin, nullptr}, {814, Kind::Spin, nullptr},
          {113, Kind::Label, ""}, {850, Kind::Check, "Set Clock to System Date/Time"},
          {900, Kind::Push, "Update Camera"}}},
        {147, "Album Setup", 365, 190, true,
         {{201, Kind::Edit, nullptr, ES_UPPERCASE}, {202, Kind::Edit, nullptr, ES_UPPERCASE},
          {203, Kind::Edit, nullptr, ES_UPPERCASE}, {204, Kind::Edit, nullptr, ES_UPPERCASE},
          {205, Kind::Edit, nullptr, ES_UPPERCASE}, {206, Kind::Edit, nullptr, ES_UPPERCASE},
          {207, Kind::Edit, nullptr, ES_UPPERCASE}, {208, Kind::Edit, nullptr, ES_UPPERCASE},
          {500, Kind::Push, "Upload Albums to Camera"}}},
        {148, "Rotate", 131, 117, false,
         {{101, Kind::Radio, "90 degrees left", WS_GROUP}, {103, Kind::Radio, "90 degrees right"},
          {102, Kind::Radio, "180 degrees"}, {200, Kind::Push, "Apply"}, {2, Kind::Push, "Cancel"},
          {1, Kind::DefPush, "OK"}}},
        {149, "Enhance", 161, 163, false,
         {{100, Kind::Label, "Change the White Balance correction to:"},
          {200, Kind::Radio, "Auto White Balance (default)", WS_GROUP}, {201, Kind::Radio, "Daylight / Flash"},
          {202, Kind::Radio, "Tungsten"}, {203, Kind::Radio, "Fluorescent"},
          {204, Kind::Radio, "No White Balance correction"},
          {205, Kind::Radio, "Custom White Balance correction:"}, {206, Kind::Label, "R:"},
          {207, Kind::Label, "G:"}, {208, Kind::Label, "B:"}, {209, Kind::Edit, nullptr},
          {210, Kind::Edit, nullptr}, {211, Kind::Edit, nullptr}, {2, Kind::Push, "Cancel"},
          {1, Kind::Push, "Apply"}}},
        {150, "Get Camera Pictures", 415, 207, false, selectionControls(false)},
        {151, "Get Disk Pictures", 410, 207, false, selectionControls(true)},
        {152, "Preferences", 250, 183, false,
         {{100, Kind::HiddenPlaceholder, nullptr}, {400, Kind::Push, "Help"}, {2, Kind::DefPush, "Cancel"},
          {1, Kind::Push, "OK"}}},
        {153, "Camera Functions", 380, 228, false,
         {{100, Kind::HiddenPlaceholder, nullptr}, {400, Kind::Push, "Help"},
          {200, Kind::Push, "Erase Pictures..."}, {2, Kind::DefPush, "Close"}}},
        {154, "Warning", 186, 64, false,
         {{100, Kind::Label, "Displayed pictures will be discarded."}, {2, Kind::Push, "Cancel"},
          {1, Kind::DefPush, "Continue"}}},
        {155, "Taking a Picture", 146, 39, false,
         {{100, Kind::Label, "\nDo NOT Eject or Insert Memory Card \nwhile taking a picture"}}},
        {156, "Communication Error", 222, 104, false,
         {{100, Kind::Label, "Cannot find the Tamber camera."}, {200, Kind::Label, kCommDetail},
          {400, Kind::Push, "Help"}, {1, Kind::DefPush, "OK"}}},
        {157, "Updating", 146, 39, false, {{100, Kind::Label, "\nUpdating picture viewing area."}}},
    };
    return cases;
}

const char* className(Kind k)
{
    switch (k) {
    case Kind::Label: case Kind::CentredLabel: case Kind::RightLabel: case Kind::Frame:
    case Kind::SunkenFrame: case Kind::HiddenPlaceholder:
        return "Static";
    case Kind::Push: case Kind::DefPush: case Kind::Radio: case Kind::Check: case Kind::Image:
        return "Button";
    case Kind::Edit: return "Edit";
    case Kind::DropList: return "ComboBox";
    case Kind::VScroll: case Kind::HScroll: return "ScrollBar";
    case Kind::Tree: return WC_TREEVIEWA;
    case Kind::List: return WC_LISTVIEWA;
    case Kind::Progress: return PROGRESS_CLASSA;
    case Kind::Spin: return UPDOWN_CLASSA;
    }
    return "";
}

// The kind-specific part of the style; empty string when it fits.
std::string styleProblem(Kind k, uint32_t style)
{
    uint32_t staticType = style & SS_TYPEMASK, buttonType = style & BS_TYPEMASK;
    auto need = [](bool ok, const char* what) { return ok ? std::string() : std::string(what); };
    switch (k) {
    case Kind::Label:
        return need(staticType == SS_LEFT || staticType == SS_CENTER || staticType == SS_RIGHT ||
                        staticType == SS_LEFTNOWORDWRAP,
                    "not a text label");
    case Kind::CentredLabel: return need(staticType == SS_CENTER, "not centred");
    case Kind::RightLabel: return need(staticType == SS_RIGHT, "not right-aligned");
    case Kind::SunkenFrame: return need(style & SS_SUNKEN, "not sunken");
    case Kind::HiddenPlaceholder: return need(!(style & WS_VISIBLE), "not hidden");
    case Kind::Push: return need(buttonType == BS_PUSHBUTTON, "not a push button");
    case Kind::DefPush: return need(buttonType == BS_DEFPUSHBUTTON, "not the default button");
    case Kind::Radio: return need(buttonType == BS_AUTORADIOBUTTON, "not an automatic radio button");
    case Kind::Check: return need(buttonType == BS_AUTOCHECKBOX, "not an automatic check box");
    case Kind::Image: return need(buttonType == BS_OWNERDRAW, "not owner-drawn");
    case Kind::DropList: return need((style & 3) == CBS_DROPDOWNLIST, "not a drop-down list");
    case Kind::VScroll: return need(style & SBS_VERT, "not vertical");
    case Kind::HScroll: return need(!(style & SBS_VERT), "not horizontal");
    case Kind::List: return need((style & LVS_TYPEMASK) == LVS_LIST, "not in list mode");
    default: return {};
    }
}

// The resource compiler may store class names in upper case; window class
// names are compared without case.
bool sameClass(const std::string& a, const char* b)
{
    return _stricmp(a.c_str(), b) == 0;
}

std::optional<DialogTemplate> loadTemplate(int id)
{
    Bytes b = resource(MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5));  // RT_DIALOG
    if (!b.data)
        return std::nullopt;
    return hestrum_test::parseDialogTemplate(b.data, b.size);
}

const TemplateItem* findItem(const DialogTemplate& t, const ControlCase& c)
{
    for (const TemplateItem& item : t.items) {
        if (c.id != IDC_STATIC_TEXT ? item.id == c.id : (item.id == c.id && c.text && item.text == c.text))
            return &item;
    }
    return nullptr;
}

void PrintTo(const DialogCase& d, std::ostream* os)
{
    *os << "dialog " << d.id;
}

class HestrumDialogTemplates : public ::testing::TestWithParam<DialogCase> {};

TEST_P(HestrumDialogTemplates, MatchTheirCatalogueEntry)
{
    const DialogCase& want = GetParam();
    auto t = loadTemplate(want.id);
    ASSERT_TRUE(t) << "template " << want.id << " missing or malformed";
    EXPECT_EQ(t->caption, want.caption);
    EXPECT_EQ(t->cx, want.cx);
    EXPECT_EQ(t->cy, want.cy);
    EXPECT_EQ(t->typeface, "Arial");
    EXPECT_EQ(t->pointSize, 8);
    EXPECT_EQ((t->style & WS_CHILD) != 0, want.page) << "property pages are child windows";
    if (want.page) {
        EXPECT_TRUE(t->style & WS_CAPTION) << "a page's caption is its tab text";
    }
    for (const ControlCase& c : want.controls) {
        const std::string where = "dialog " + std::to_string(want.id) + ", control " + std::to_string(c.id) +
                                  (c.text ? std::string(" \"") + c.text + "\"" : std::string());
        const TemplateItem* item = findItem(*t, c);
        ASSERT_NE(item, nullptr) << where << ": missing";
        EXPECT_STRCASEEQ(item->className.c_str(), className(c.kind)) << where;
        if (c.text) {
            EXPECT_EQ(item->text, c.text) << where;
        }
        EXPECT_EQ(styleProblem(c.kind, item->style), "") << where;
        EXPECT_EQ(item->style & c.required, c.required) << where << ": style " << std::hex << item->style;
        EXPECT_EQ(item->style & c.forbidden, 0u) << where << ": style " << std::hex << item->style;
    }
    // Every numbered control of the template is one the catalogue names.
    for (const TemplateItem& item : t->items) {
        if (item.id == IDC_STATIC_TEXT)
            continue;
        bool known = std::any_of(want.controls.begin(), want.controls.end(),
                                 [&](const ControlCase& c) { return c.id == item.id; });
        EXPECT_TRUE(known) << "dialog " << want.id << " has an unexpected control " << item.id;
    }
}

// Controls lie inside their dialog and do not cover each other, except where
// the design stacks them: a group box or frame around its contents, a spin
// button on its edit, the two transfer buttons, and the progress message
// that gives way to the thumbnail box.
TEST_P(HestrumDialogTemplates, KeepControlsInsideAndApart)
{
    const DialogCase& want = GetParam();
    auto t = loadTemplate(want.id);
    ASSERT_TRUE(t);
    auto height = [](const TemplateItem& i) { return sameClass(i.className, "ComboBox") ? 12 : i.cy; };
    auto container = [](const TemplateItem& i) {
        return (sameClass(i.className, "Button") && (i.style & BS_TYPEMASK) == BS_GROUPBOX) ||
               (sameClass(i.className, "Static") && (i.style & SS_TYPEMASK) >= SS_BLACKFRAME &&
                (i.style & SS_TYPEMASK) != SS_LEFTNOWORDWRAP && (i.style & SS_TYPEMASK) != SS_SIMPLE);
    };
    auto allowed = [&](const TemplateItem& a, const TemplateItem& b) {
        auto pair = [&](int x, int y) { return (a.id == x && b.id == y) || (a.id == y && b.id == x); };
        return sameClass(a.className, UPDOWN_CLASSA) || sameClass(b.className, UPDOWN_CLASSA) ||
               (want.id == IDD_ACQUIRE && pair(IDC_ACQ_TRANSFER_ONE, IDC_ACQ_TRANSFER_MANY)) ||
               (want.id == IDD_PROGRESS && pair(IDC_PROG_MESSAGE, IDC_PROG_THUMB));
    };
    auto contains = [&](const TemplateItem& o, const TemplateItem& i) {
        return i.x >= o.x && i.y >= o.y && i.x + i.cx <= o.x + o.cx && i.y + height(i) <= o.y + height(o);
    };
    for (size_t i = 0; i < t->items.size(); ++i) {
        const TemplateItem& a = t->items[i];
        EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.cx <= t->cx && a.y + height(a) <= t->cy)
            << "dialog " << want.id << ": control " << a.id << " \"" << a.text << "\" sticks out";
        for (size_t j = i + 1; j < t->items.size(); ++j) {
            const TemplateItem& b = t->items[j];
            bool overlap = a.x < b.x + b.cx && b.x < a.x + a.cx && a.y < b.y + height(b) && b.y < a.y + height(a);
            if (!overlap || allowed(a, b) || (container(a) && contains(a, b)) || (container(b) && contains(b, a)))
                continue;
            ADD_FAILURE() << "dialog " << want.id << ": controls " << a.id << " \"" << a.text << "\" and "
                          << b.id << " \"" << b.text << "\" overlap";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, HestrumDialogTemplates, ::testing::ValuesIn(dialogCases()),
                         [](const auto& info) { return "Dialog" + std::to_string(info.param.id); });

TEST(HestrumDialogs, AboutBoxPlaceholderCoversTheLogoArea)
{
    auto t = loadTemplate(IDD_ABOUT);
    ASSERT_TRUE(t);
    auto it = std::find_if(t->items.begin(), t->items.end(), [](auto& i) { return i.id == IDC_ABOUT_LOGO; });
    ASSERT_NE(it, t->items.end());
    EXPECT_EQ(it->cx, 225);
    EXPECT_EQ(it->cy, 136);
}

TEST(HestrumDialogs, ImageButtonsAreSizedForTheirBitmaps)
{
    // 56-pixel bitmaps on the large buttons, 38 on the small ones: the large
    // buttons are the bigger ones in the template too.
    auto t = loadTemplate(IDD_ACQUIRE);
    ASSERT_TRUE(t);
    for (const TemplateItem& item : t->items) {
        if ((item.style & BS_TYPEMASK) != BS_OWNERDRAW || !sameClass(item.className, "Button"))
            continue;
        bool small = item.text == "HELP" || item.text == "PREF" || item.text == "CMFUNC" || item.text == "CLOSE";
        EXPECT_EQ(item.cy, small ? 22 : 32) << item.text;
    }
}

// ---- Combo-box lists -----------------------------------------------------------

struct ComboCase {
    int dialog, control;
    std::vector<std::string> items;
};

TEST(HestrumDialogInit, CarriesEveryComboListInOrder)
{
    const std::vector<std::string> minutes = {"1 minute", "2 minutes"};
    const std::vector<ComboCase> cases = {
        {142, 400, {"9600", "19200", "38400", "57600", "115200", "230400"}},
        {145, 300, {"- 2.0 EV", "- 1.5 EV", "- 1.0 EV", "- 0.5 EV", "No Compensation", "+0.5 EV", "+1.0 EV",
                    "+1.5 EV", "+2.0 EV"}},
        {145, 700, {"OFF", "1/500 sec.", "1/430 sec.", "1/380 sec.", "1/330 sec.", "1/300 sec.", "1/250 sec.",
                    "1/225 sec.", "1/125 sec.", "1/60 sec.", "1/30 sec.", "1/15 sec.", "1/8 sec.", "1/4 sec.",
                    "1/2 sec.", "1 sec.", "2 sec.", "4 sec.", "8 sec.", "16 sec."}},
        {146, 201, {"37mm", "46mm", "61mm", "77mm", "92mm", "100mm", "111mm"}},
        {146, 200, minutes},
        {146, 300, minutes},
        {146, 400, {"cm", "inches"}},
        {146, 500, {"dd/mm/yy", "mm/dd/yy", "yy/mm/dd"}},
        {146, 501, {"12 hour", "24 hour"}},
        {146, 600, {"Auto", "Fill", "Off"}},
    };
    for (int dialog : {142, 145, 146}) {
        const std::string where = "dialog " + std::to_string(dialog);
        Bytes b = resource(MAKEINTRESOURCEA(dialog), MAKEINTRESOURCEA(240));  // RT_DLGINIT
        ASSERT_NE(b.data, nullptr) << where;
        auto entries = hestrum_test::parseDialogInit(b.data, b.size);
        ASSERT_TRUE(entries) << where << ": malformed dialog initialisation data";
        size_t expected = 0;
        for (const ComboCase& c : cases) {
            if (c.dialog != dialog)
                continue;
            std::vector<std::string> got;
            for (const auto& e : *entries)
                if (e.control == c.control) {
                    EXPECT_EQ(e.message, 0x0403) << where << ": the add-string code of the initialisation format";
                    got.push_back(e.text);
                }
            EXPECT_EQ(got, c.items) << where << ", control " << c.control;
            expected += c.items.size();
        }
        EXPECT_EQ(entries->size(), expected) << where << ": entries for controls without a list";
    }
    for (int dialog : {100, 102, 143, 150})
        EXPECT_EQ(resource(MAKEINTRESOURCEA(dialog), MAKEINTRESOURCEA(240)).data, nullptr) << dialog;
}

TEST(HestrumDialogInit, RejectsCutShortData)
{
    const uint8_t whole[] = {0x90, 0x01, 0x03, 0x04, 5, 0, 0, 0, '9', '6', '0', '0', 0, 0, 0};
    ASSERT_TRUE(hestrum_test::parseDialogInit(whole, sizeof whole));
    EXPECT_FALSE(hestrum_test::parseDialogInit(whole, sizeof whole - 2));  // no terminator
    EXPECT_FALSE(hestrum_test::parseDialogInit(whole, 10));                // text cut
}

// ---- String table ------------------------------------------------------------------

struct StringCase {
    int id;
    const char* text;
};

const StringCase kStrings[] = {
    {101, "&About ORVANE Tamber Snapway..."},
    {104, "Getting Picture"},
    {57700, "Arial"},
    {57701, "H=14, W=700, C=0"},
    {57702, "Picture: %s"},
    {57703, "Pictures selected: %d"},
    {57704, "*.ZPT"},
    {57705, "Transfer Picture"},
    {57706, "Transfer Pictures"},
    {57707, "Choose where to get pictures and click button."},
    {57708, "You may click a Rotate button, click Enhance or Transfer to use your picture."},
    {57709, "Click the preferred rotation to correctly orient the full picture."},
    {57710, "Try another orientation or Enhance or Transfer."},
    {57711, "Try another orientation or Transfer."},
    {57712, "Try another orientation or Transfer. Enhance is disable because this file was created from Brask or Wendle."},
    {57713, "Select an option that improves your picture and then click Apply."},
    {57714, "Try another Enhance option or click Transfer to use your picture."},
    {57715, "Click Transfer Picture to move the picture above to an application window."},
    {57716, "Click Transfer Pictures to move all selected pictures into the application."},
    {57717, "Transfer canceled..."},
    {57740, "Confirming the transferred data. Please wait."},
    {57741, " %d "},
    {57742, " [ %d / %d ]"},
    {57743, "Getting Picture "},
    {57744, "Processing Picture "},
    {57745, "Transferring Picture "},
    {57746, "Click Get Pictures to get another picture."},
    {57747, "Erasing Picture "},
    {57748, "Click Actual Size to see actual size of image."},
    {57749, "Use the scroll bars to see more of the picture."},
    {57750, "Click Scaled-to-Fit to view the entire image."},
    {57800, "ORVANE Tamber Snapway"},
    {57801, "Erase Pictures"},
    {57802, "Connection Error"},
    {57803, "Communication Error"},
    {57804, "Processing Error"},
    {57805, "Memory Full Error"},
    {57806, "Camera Memory Full Error "},
    {57807, "Album Full Error"},
    {57808, "Album Name Error"},
    {57809, "Erasing Error"},
    {57810, "Confirmation"},
    {57811, "Out of Range Error"},
    {57812, "Date Setting Error"},
    {57813, "Unreadable File Type"},
    {57816, "Tamber Camera"},
    {57817, "Camera Memory"},
    {57818, "Memory Card"},
    {57819, "Picture"},
    {57820, "Auto Search"},
    {57821, "COM 1"},
    {57822, "COM 2"},
    {57823, "COM 3"},
    {57824, "COM 4"},
    {57825, "Auto"},
    {57826, "On"},
    {57827, "Off"},
    {57828, "Yes"},
    {57829, "No"},
    {57830, "No Compression"},
    {57831, "Best"},
    {57832, "Better"},
    {57833, "Good"},
    {57834, "High"},
    {57835, "Standard"},
    {57836, "AM"},
    {57837, "PM"},
    {57838, "No Album"},
    {57839, "None"},
    {57900, "File selected is unreadable."},
    {57901, "Specified picture does not exist in the camera."},
    {57902, "Unable to get picture(s) because there is \n\tno memory available."},
    {57903, "Unable to take picture because there is \n\tno memory available."},
    {57904, "Unable to take picture because there are \n\tto many albums."},
    {57905, "Insufficient memory."},
    {57906, "Attempted to open a camera \nnot connected to the host."},
    {57907, "There are no pictures in the camera."},
    {57908, "No Memory Card found in the camera."},
    {57909, "White Balance value out of range.\n\nSee Help and User Guide for acceptable values."},
    {57910, "Incorrect album name.\nPlease use the following characters only:\n\nA-Z\t?(question mark)\t=(equal "
            "sign)\n0-9\t/(slash)\t\t.(period)\nspace\t\t:(colon)\t\t_(underscore)\n>(greater than)"},
    {57911, "Error occurred during image processing."},
    {57912, "Unexpected Error! Error Code is [%d]."},
    {57913, "\tIllegal date.\nPlease check month and day numbers."},
    {57915, "Phosphor value out of range.\n\nSee Help and User Guide for acceptable values."},
    {57916, "Gamma value out of range.\n\nSee Help and User Guide for acceptable values."},
    {57917, "White Temperature value out of range.\n\nSee Help and User Guide for acceptable values."},
    {57940, "Are you sure that you want to erase\n\tthis picture?"},
    {57941, "Are you sure that you want to erase\n\tthese pictures?"},
    {57942, "Do NOT Eject or Insert Memory Card \nwhile erasing"},
    {61888, "pixels"},
};

TEST(HestrumStrings, HoldsEveryTextExactly)
{
    for (const StringCase& s : kStrings) {
        char text[1024] = {};
        int n = LoadStringA(hestrum(), UINT(s.id), text, sizeof text);
        EXPECT_EQ(n, int(std::strlen(s.text))) << "string " << s.id;
        EXPECT_STREQ(text, s.text) << "string " << s.id;
    }
}

TEST(HestrumStrings, HasNoStringsOutsideTheCatalogue)
{
    // Gaps of the numbering stay empty; the framework's own texts start at 61440.
    for (int id : {102, 103, 105, 57699, 57718, 57739, 57751, 57814, 57815, 57840, 57914, 57918, 57943}) {
        char text[64] = {};
        EXPECT_EQ(LoadStringA(hestrum(), UINT(id), text, sizeof text), 0) << "string " << id << ": " << text;
    }
}

// ---- Bitmaps, logo, icon -------------------------------------------------------------

struct BitmapCase {
    std::string name;  // "#110" for a numbered bitmap
    int width, height, bits;
};

std::vector<BitmapCase> bitmapCases()
{
    std::vector<BitmapCase> cases;
    for (const char* large : {"CAMERA", "DISK", "TAKEP", "ROTATE", "ENHANCE", "TRANSM", "TRANSS"})
        for (char state : {'U', 'D', 'F', 'X'}) {
            std::string name = std::string(large) + state;
            cases.push_back({name, name == "TAKEPX" ? 57 : 56, 56, name == "ENHANCEF" ? 4 : 8});
        }
    for (const char* small : {"HELP", "PREF", "CMFUNC", "CLOSE"})
        for (char state : {'U', 'D', 'F', 'X'})
            cases.push_back({std::string(small) + state, 38, 38, 8});
    const int lcd[6][3] = {{110, 183, 105}, {111, 50, 48}, {112, 105, 74},
                           {113, 78, 105},  {114, 30, 33}, {115, 266, 33}};
    for (auto& b : lcd)
        cases.push_back({"#" + std::to_string(b[0]), b[1], b[2], 4});
    for (int id = 116; id <= 126; ++id)
        cases.push_back({"#" + std::to_string(id), 16, 16, 4});
    return cases;
}

TEST(HestrumBitmaps, HaveTheirSizesAndDepths)
{
    auto cases = bitmapCases();
    ASSERT_EQ(cases.size(), 44u + 6u + 11u);
    for (const BitmapCase& c : cases) {
        const std::string where = "bitmap " + c.name;
        Bytes b = resource(c.name.c_str(), MAKEINTRESOURCEA(2));  // RT_BITMAP
        ASSERT_NE(b.data, nullptr) << where << ": missing";
        ASSERT_GE(b.size, sizeof(BITMAPINFOHEADER)) << where;
        BITMAPINFOHEADER h;
        std::memcpy(&h, b.data, sizeof h);
        EXPECT_EQ(h.biSize, 40u) << where;
        EXPECT_EQ(h.biWidth, c.width) << where;
        EXPECT_EQ(h.biHeight, c.height) << where;
        EXPECT_EQ(h.biBitCount, c.bits) << where;
        EXPECT_EQ(h.biCompression, DWORD(BI_RGB)) << where;
        size_t stride = (size_t(c.width) * c.bits + 31) / 32 * 4;
        EXPECT_EQ(b.size, 40 + (size_t(1) << c.bits) * 4 + stride * c.height) << where;
        HBITMAP bmp = LoadBitmapA(hestrum(), c.name.c_str());
        ASSERT_NE(bmp, nullptr) << where;
        BITMAP info = {};
        GetObjectA(bmp, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, c.width) << where;
        EXPECT_EQ(info.bmHeight, c.height) << where;
        DeleteObject(bmp);
    }
}

TEST(HestrumBitmaps, ButtonStatesDiffer)
{
    // Four distinct pictures per button, not one copied four times.
    for (const char* name : {"CAMERA", "DISK", "TAKEP", "ROTATE", "ENHANCE", "TRANSM", "TRANSS", "HELP", "PREF",
                             "CMFUNC", "CLOSE"}) {
        std::vector<std::vector<uint8_t>> states;
        for (char state : {'U', 'D', 'F', 'X'}) {
            Bytes b = resource((std::string(name) + state).c_str(), MAKEINTRESOURCEA(2));
            ASSERT_NE(b.data, nullptr);
            states.emplace_back(b.data, b.data + b.size);
        }
        for (size_t i = 0; i < states.size(); ++i)
            for (size_t j = i + 1; j < states.size(); ++j)
                EXPECT_NE(states[i], states[j]) << name << " states " << i << " and " << j;
    }
}

// Palette indices of a 4-bit bitmap resource, top row first.
struct Indexed4 {
    int width = 0, height = 0;
    std::vector<RGBQUAD> palette;
    std::vector<uint8_t> index;
    uint8_t at(int x, int y) const { return index[size_t(y) * width + x]; }
    bool isBlack(int x, int y) const
    {
        const RGBQUAD& c = palette[at(x, y)];
        return c.rgbRed == 0 && c.rgbGreen == 0 && c.rgbBlue == 0;
    }
};

Indexed4 read4Bit(int id)
{
    Indexed4 img;
    Bytes b = resource(MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2));
    if (!b.data || b.size < 40 + 64)
        return img;
    BITMAPINFOHEADER h;
    std::memcpy(&h, b.data, sizeof h);
    if (h.biBitCount != 4)
        return img;
    img.width = h.biWidth, img.height = h.biHeight;
    img.palette.resize(16);
    std::memcpy(img.palette.data(), b.data + 40, 64);
    size_t stride = (size_t(img.width) * 4 + 31) / 32 * 4;
    const uint8_t* bits = b.data + 40 + 64;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            uint8_t v = bits[stride * (img.height - 1 - y) + x / 2];
            img.index.push_back(x % 2 ? v & 15 : v >> 4);
        }
    return img;
}

TEST(HestrumBitmaps, ListImagesAvoidBlackWhichTheSelectedListMasksOut)
{
    // The selected lists build their image list with black as the mask
    // colour, so a black outline would vanish there.
    for (int id = IDB_LIST_BASE; id <= IDB_TREE_LAST; ++id) {
        Indexed4 img = read4Bit(id);
        ASSERT_EQ(img.width, 16) << id;
        int black = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                black += img.isBlack(x, y);
        EXPECT_EQ(black, 0) << "bitmap " << id;
    }
}

TEST(HestrumBitmaps, LcdDigitGlyphsAreDistinctAndStayInTheirCells)
{
    // 14 glyphs of 19 x 33 side by side: each different from the others and
    // drawn inside its own cell (the page copies one cell at a time).
    Indexed4 digits = read4Bit(IDB_LCD_DIGITS);
    ASSERT_EQ(digits.width, 266);
    uint8_t panel = digits.at(0, 0);
    std::vector<std::vector<uint8_t>> glyphs;
    for (int g = 0; g < 14; ++g) {
        std::vector<uint8_t> cell;
        int ink = 0;
        for (int y = 0; y < 33; ++y)
            for (int x = 0; x < 19; ++x) {
                uint8_t v = digits.at(19 * g + x, y);
                cell.push_back(v);
                ink += v != panel;
                if (x == 0 || x == 18) {
                    EXPECT_EQ(v, panel) << "glyph " << g << " touches its cell edge at row " << y;
                }
            }
        EXPECT_GT(ink, 20) << "glyph " << g << " is empty";
        for (size_t other = 0; other < glyphs.size(); ++other)
            EXPECT_NE(cell, glyphs[other]) << "glyphs " << other << " and " << g;
        glyphs.push_back(cell);
    }
}

TEST(HestrumLogo, IsAWholeBmpFileOf340By255At24Bits)
{
    Bytes b = resource(MAKEINTRESOURCEA(IDR_LOGO), MAKEINTRESOURCEA(RT_HESTRUM_LOGO));
    ASSERT_NE(b.data, nullptr);
    ASSERT_GE(b.size, 54u);
    EXPECT_EQ(b.data[0], 'B');
    EXPECT_EQ(b.data[1], 'M');
    BITMAPFILEHEADER f;
    BITMAPINFOHEADER h;
    std::memcpy(&f, b.data, sizeof f);
    std::memcpy(&h, b.data + 14, sizeof h);
    EXPECT_EQ(f.bfOffBits, 54u);  // pixels right after the two headers
    EXPECT_EQ(f.bfSize, b.size);
    EXPECT_EQ(h.biWidth, 340);
    EXPECT_EQ(h.biHeight, 255);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(b.size, 54u + 1020u * 255u);
}

TEST(HestrumIcon, HoldsA32And16PixelImageOf16Colours)
{
    Bytes group = resource(MAKEINTRESOURCEA(IDI_MAIN), MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
    ASSERT_NE(group.data, nullptr);
    ASSERT_GE(group.size, 6u + 2 * 14u);
    auto u16 = [&](size_t at) { return unsigned(byteorder::LoadLe16(group.data + at)); };
    ASSERT_EQ(u16(4), 2u);
    std::vector<int> sizes;
    for (int i = 0; i < 2; ++i) {
        const uint8_t* e = group.data + 6 + 14 * i;  // width, height, colours, reserved, planes, bits, ...
        sizes.push_back(e[0]);
        EXPECT_EQ(e[0], e[1]);
        EXPECT_EQ(e[2], 16);
        EXPECT_EQ(unsigned(byteorder::LoadLe16(e + 6)), 4u);
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<int>{16, 32}));
    for (int size : {32, 16}) {
        HICON icon = static_cast<HICON>(LoadImageA(hestrum(), MAKEINTRESOURCEA(IDI_MAIN), IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr) << size;
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bm = {};
        GetObjectA(info.hbmColor, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, size);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

// ---- Every template opens as a dialog ---------------------------------------------------

INT_PTR CALLBACK plainDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

// The disk dialog's lists are given the shell's system image list, which
// they only borrow: closing the dialog must leave it alive.
TEST(HestrumCreateDialog, DiskDialogListsLeaveABorrowedImageListAlive)
{
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&icc));
    HIMAGELIST borrowed = ImageList_Create(16, 16, ILC_COLOR24, 0, 4);
    ASSERT_NE(borrowed, nullptr);
    HWND dlg = CreateDialogParamA(hestrum(), MAKEINTRESOURCEA(IDD_GET_DISK_PICTURES), nullptr, plainDialogProc, 0);
    ASSERT_NE(dlg, nullptr);
    for (int id : {IDC_SEL_SOURCE, IDC_SEL_SELECTED})
        SendDlgItemMessageA(dlg, id, LVM_SETIMAGELIST, LVSIL_SMALL, LPARAM(borrowed));
    DestroyWindow(dlg);
    int cx = 0, cy = 0;
    EXPECT_TRUE(ImageList_GetIconSize(borrowed, &cx, &cy)) << "a list destroyed the image list it was lent";
    EXPECT_EQ(cx, 16);
    ImageList_Destroy(borrowed);
}

TEST(HestrumCreateDialog, EveryTemplateOpensWithItsControls)
{
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_PROGRESS_CLASS |
                                                ICC_UPDOWN_CLASS | ICC_TAB_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&icc));
    // Property pages are child windows and need a parent.
    HWND host = CreateWindowExA(0, "Static", "host", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(host, nullptr);
    for (const DialogCase& d : dialogCases()) {
        const std::string where = "dialog " + std::to_string(d.id);
        HWND dlg = CreateDialogParamA(hestrum(), MAKEINTRESOURCEA(d.id), d.page ? host : nullptr, plainDialogProc, 0);
        ASSERT_NE(dlg, nullptr) << where << ": error " << GetLastError();
        char text[256] = {};
        GetWindowTextA(dlg, text, sizeof text);
        EXPECT_STREQ(text, d.caption) << where;
        for (const ControlCase& c : d.controls) {
            if (c.id == IDC_STATIC_TEXT)
                continue;
            HWND control = GetDlgItem(dlg, c.id);
            ASSERT_NE(control, nullptr) << where << ", control " << c.id;
            char cls[64] = {};
            GetClassNameA(control, cls, sizeof cls);
            EXPECT_STRCASEEQ(cls, className(c.kind)) << where << ", control " << c.id;
        }
        DestroyWindow(dlg);
    }
    DestroyWindow(host);
}

}  // namespace
