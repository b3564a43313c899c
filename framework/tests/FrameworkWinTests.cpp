// Framework tests under wine: modal and modeless dialogs from templates,
// the order of their handlers, the message filter, image buttons and the
// scoped GDI wrappers, all driven by real window messages.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "FrameworkTestIds.h"
#include "framework/BitmapButton.h"
#include "framework/CommonControls.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Gdi.h"
#include "framework/Module.h"
#include "framework/PropertySheet.h"
#include "framework/WinApp.h"

namespace {

// The test program's application object; it records help requests instead
// of starting the help viewer.
class TestApp : public CWinApp {
 public:
  void WinHelp(DWORD_PTR data, UINT command, HWND caller) override {
    helpData = data;
    helpCommand = command;
  }
  DWORD_PTR helpData = 0;
  UINT helpCommand = 0;
};
// A global, so its constructor has registered it before the first test runs and AfxWinInit can
// fill in its names.
TestApp g_app;

class Framework : public ::testing::Test {
 protected:
  // Runs before each test because the tests share the module's state:
  // ResourceHandleSelectsWhereStringsComeFrom leaves the resource handle on user32, and the null
  // here puts it back to the program's own module.
  void SetUp() override {
    AfxWinInit(GetModuleHandleA(nullptr));
    AfxSetResourceHandle(nullptr);
  }
};

// Runs the thread's queue as an application's loop does, offering each
// message to the framework's filter first when asked to.
void Pump(bool filter) {
  MSG msg;
  // Ends when the queue is empty instead of waiting, so a test goes on once its posted messages,
  // and those they caused, are handled.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A message the filter took is finished; dispatching it as well would let the same key act
    // twice.
    if (filter && g_app.PreTranslateMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// A dialog that records the handlers it runs, in order.
class RecordingDialog : public CDialog {
 public:
  using CDialog::CDialog;
  std::vector<std::string> log;
  // Non-zero makes OnCreate refuse the window.
  int failCreate = 0;
  bool throwOnCommand = false;

  int OnCreate(CREATESTRUCTA* cs) override {
    log.push_back("create");
    if (failCreate) return -1;
    return CDialog::OnCreate(cs);
  }
  BOOL OnInitDialog() override {
    log.push_back("init");
    CDialog::OnInitDialog();
    // Comes after the base class, so the callback finds the controls in place and the lists
    // filled.
    if (onInit) onInit(*this);
    return TRUE;
  }
  BOOL OnCommand(UINT id, UINT code, HWND control) override {
    // Stands before the other checks so that a WM_COMMAND with any id throws while the flag is
    // set.
    if (throwOnCommand) throw std::bad_alloc();
    if (id == IDC_T_BUTTON && code == BN_CLICKED) {
      log.push_back("button");
      // 77 is neither IDOK nor IDCANCEL, so DoModal's result proves that this handler ended the
      // dialog.
      EndDialog(77);
      return TRUE;
    }
    return CDialog::OnCommand(id, code, control);
  }
  void OnOK() override {
    log.push_back("ok");
    CDialog::OnOK();
  }
  void OnCancel() override {
    log.push_back("cancel");
    CDialog::OnCancel();
  }
  void OnDestroy() override {
    log.push_back("destroy");
    CDialog::OnDestroy();
  }
  // Called after the window has been detached, which makes it the last entry of a complete log.
  void PostNcDestroy() override { log.push_back("ncdestroy"); }
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Recorded on request only, so that focus changes add nothing to the logs other tests compare
    // entry by entry.
    if (message == WM_NEXTDLGCTL && recordNextControl) log.push_back("nextdlgctl");
    return CDialog::OnMessage(message, wParam, lParam);
  }
  bool recordNextControl = false;
  void (*onInit)(RecordingDialog&) = nullptr;
};

TEST_F(Framework, ModalDialogRunsItsHandlersInOrderAndReturnsTheResult) {
  struct Case {
    const char* name;
    // Posts its input and does not send it, because it runs inside OnInitDialog: the message waits
    // in the queue until the modal loop takes it. The Esc case aims at the edit control, so
    // OnCancel is reached only if that loop handles dialog keys.
    void (*drive)(RecordingDialog&);
    INT_PTR result;
    std::vector<std::string> log;
  } cases[] = {
      {"own button", [](RecordingDialog& d) { ::PostMessageA(d.GetDlgItem(IDC_T_BUTTON), BM_CLICK, 0, 0); }, 77,
       {"create", "init", "button", "destroy", "ncdestroy"}},
      {"OK button", [](RecordingDialog& d) { ::PostMessageA(d.GetDlgItem(IDOK), BM_CLICK, 0, 0); }, IDOK,
       {"create", "init", "ok", "destroy", "ncdestroy"}},
      {"Esc key", [](RecordingDialog& d) { ::PostMessageA(d.GetDlgItem(IDC_T_EDIT), WM_KEYDOWN, VK_ESCAPE, 0); },
       IDCANCEL, {"create", "init", "cancel", "destroy", "ncdestroy"}},
  };
  for (const auto& c : cases) {
    RecordingDialog dialog(IDD_T_MODAL);
    dialog.onInit = c.drive;
    EXPECT_EQ(dialog.DoModal(), c.result) << c.name;
    EXPECT_EQ(dialog.log, c.log) << c.name;
    // The object outlives its window: WM_NCDESTROY has detached it by the time DoModal returns.
    EXPECT_EQ(dialog.m_hWnd, nullptr) << c.name;
  }
}

TEST_F(Framework, DialogsOpenedFromInsideADialogAttachToTheirOwnObjects) {
  // Static because onInit is a plain function pointer, and a lambda that captures cannot be
  // converted to one.
  static RecordingDialog* inner;
  RecordingDialog outer(IDD_T_MODAL), nested(IDD_T_MODELESS);
  inner = &nested;
  nested.onInit = [](RecordingDialog& d) { d.EndDialog(5); };
  outer.onInit = [](RecordingDialog& d) {
    // The outer dialog is still in its OnInitDialog, so both further creations run before its
    // DoModal returns. Each object must nevertheless get its own window.
    CDialog owned(IDD_T_MODELESS, &d);  // a modeless one inside too
    owned.Create();
    EXPECT_EQ(CWnd::FromHandlePermanent(owned.m_hWnd), &owned);
    EXPECT_EQ(inner->DoModal(), 5);
    d.EndDialog(9);
  };
  EXPECT_EQ(outer.DoModal(), 9);
  // EndDialog called directly passes through neither OnOK nor OnCancel, so the logs hold no entry
  // for them.
  EXPECT_EQ(outer.log, (std::vector<std::string>{"create", "init", "destroy", "ncdestroy"}));
  EXPECT_EQ(nested.log, (std::vector<std::string>{"create", "init", "destroy", "ncdestroy"}));
}

TEST_F(Framework, FailedCreationFailsDoModalAndCreate) {
  RecordingDialog modal(IDD_T_MODAL);
  modal.failCreate = 1;
  // -1 is DoModal's answer for a dialog that could not be created.
  EXPECT_EQ(modal.DoModal(), -1);
  // Only the first entry is compared, because taking down the refused window may add more. What
  // matters is that OnInitDialog did not run.
  EXPECT_EQ(modal.log.front(), "create");
  EXPECT_EQ(std::count(modal.log.begin(), modal.log.end(), "init"), 0);
  EXPECT_EQ(modal.m_hWnd, nullptr);

  RecordingDialog modeless(IDD_T_MODELESS);
  modeless.failCreate = 1;
  EXPECT_FALSE(modeless.Create());
  EXPECT_EQ(modeless.m_hWnd, nullptr);

  RecordingDialog missing(4242);  // no such template
  EXPECT_EQ(missing.DoModal(), -1);
  // Without a template no window is made, so not even OnCreate is called.
  EXPECT_TRUE(missing.log.empty());
}

TEST_F(Framework, ExceptionInAHandlerStaysInsideTheWindowProcedure) {
  RecordingDialog dialog(IDD_T_MODELESS);
  ASSERT_TRUE(dialog.Create());
  dialog.throwOnCommand = true;
  // The window procedure catches the bad_alloc and answers 0, and the window lives on.
  EXPECT_EQ(dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0), 0);
  EXPECT_TRUE(::IsWindow(dialog.m_hWnd));
  // Switched off before the window goes, since controls may still send notifications while it is
  // destroyed.
  dialog.throwOnCommand = false;
  dialog.DestroyWindow();
}

TEST_F(Framework, DialogInitialisationDataFillsTheLists) {
  RecordingDialog dialog(IDD_T_COMBO);
  // Static so that the lambda can fill them without a capture, and cleared because static contents
  // survive when the test is repeated in one process.
  static std::vector<std::string> combo, list;
  combo.clear(), list.clear();
  dialog.onInit = [](RecordingDialog& d) {
    // Only texts shorter than 63 characters are read below, so text and terminating zero fit.
    char text[64];
    HWND c = d.GetDlgItem(IDC_T_COMBO), l = d.GetDlgItem(IDC_T_LIST);
    for (LRESULT i = 0, n = ::SendMessageA(c, CB_GETCOUNT, 0, 0); i < n; ++i)
      if (::SendMessageA(c, CB_GETLBTEXTLEN, i, 0) < 63) ::SendMessageA(c, CB_GETLBTEXT, i, (LPARAM)text), combo.push_back(text);
    for (LRESULT i = 0, n = ::SendMessageA(l, LB_GETCOUNT, 0, 0); i < n; ++i)
      if (::SendMessageA(l, LB_GETTEXTLEN, i, 0) < 63) ::SendMessageA(l, LB_GETTEXT, i, (LPARAM)text), list.push_back(text);
    d.EndDialog(IDOK);
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // No code here adds these strings; they have to come from the initialisation data stored with
  // the template.
  EXPECT_EQ(combo, (std::vector<std::string>{"9600", "230400"}));
  EXPECT_EQ(list, (std::vector<std::string>{"one"}));
}

TEST_F(Framework, MessageFilterGivesModelessDialogsTheirKeyboard) {
  // The dialog manager turns Tab into WM_NEXTDLGCTL and Enter into the
  // default button's command. What it does with the focus afterwards depends
  // on which process holds the foreground, so the test watches the messages.
  RecordingDialog dialog(IDD_T_MODELESS);
  ASSERT_TRUE(dialog.Create());
  dialog.recordNextControl = true;
  HWND first = dialog.GetDlgItem(IDC_T_FIRST);
  auto count = [&](const char* entry) { return std::count(dialog.log.begin(), dialog.log.end(), entry); };

  // Without the filter Tab and Enter reach the edit control and do nothing.
  ::PostMessageA(first, WM_KEYDOWN, VK_TAB, 0);
  ::PostMessageA(first, WM_KEYDOWN, VK_RETURN, 0);
  Pump(false);
  EXPECT_EQ(count("nextdlgctl"), 0);
  EXPECT_EQ(count("ok"), 0);
  EXPECT_TRUE(::IsWindow(dialog.m_hWnd));

  // Through the filter Tab moves to the next control and Enter presses the
  // default button, which ends the modeless dialog.
  ::PostMessageA(first, WM_KEYDOWN, VK_TAB, 0);
  Pump(true);
  EXPECT_EQ(count("nextdlgctl"), 1);
  ::PostMessageA(first, WM_KEYDOWN, VK_RETURN, 0);
  Pump(true);
  EXPECT_EQ(count("ok"), 1);
  // The destruction has run to its last step before Pump returns, while the dialog object itself
  // is still there to be examined.
  EXPECT_EQ(dialog.log.back(), "ncdestroy");
  EXPECT_EQ(dialog.m_hWnd, nullptr);

  // A message for a window the framework does not know is left to the caller.
  HWND foreign = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  MSG msg{};
  msg.hwnd = foreign, msg.message = WM_KEYDOWN, msg.wParam = VK_TAB;
  // The handle has no object, and a WS_POPUP window is not a child, so the filter's walk up the
  // parents ends after this one window.
  EXPECT_FALSE(g_app.PreTranslateMessage(&msg));
  ::DestroyWindow(foreign);
}

TEST_F(Framework, ModelessDialogGoesAwayWithItsObject) {
  // Declared outside the block because the handle is examined after the object is gone.
  HWND hwnd;
  {
    RecordingDialog dialog(IDD_T_MODELESS);
    ASSERT_TRUE(dialog.Create());
    hwnd = dialog.m_hWnd;
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), &dialog);
    EXPECT_TRUE(::IsWindowVisible(hwnd));
  }
  EXPECT_FALSE(::IsWindow(hwnd));
  // The map entry must go too: Windows reuses handle values, and a stale entry would lead to a
  // destroyed object.
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
}

// Makes the button draw into a bitmap and returns the colour at (5, 5). The WM_DRAWITEM goes to
// the dialog, as it does for a real owner-drawn button, so the way from OnDrawItem to the button's
// DrawItem is tested as well.
COLORREF PixelDrawnFor(HWND dialog, HWND button, UINT state) {
  HDC screen = ::GetDC(nullptr);
  CMemoryDC memory(screen);
  CBitmap target;
  // Made compatible with the screen, not with memory: a new memory context holds a monochrome
  // bitmap, and a target modelled on that would lose the colours.
  target.CreateCompatibleBitmap(screen, 20, 10);
  ::ReleaseDC(nullptr, screen);
  // Declared last and so destroyed first, which takes the bitmap out of the context before target
  // deletes it.
  CSelectObject select(memory, target);
  // OnDrawItem finds the button through the window handle in this structure, not through the id.
  // The rectangle has the size of the 20 x 10 bitmaps.
  DRAWITEMSTRUCT item{ODT_BUTTON, IDC_T_IMAGE, 0, ODA_DRAWENTIRE, state, button, memory, {0, 0, 20, 10}, 0};
  ::SendMessageA(dialog, WM_DRAWITEM, IDC_T_IMAGE, reinterpret_cast<LPARAM>(&item));
  return ::GetPixel(memory, 5, 5);
}

TEST_F(Framework, BitmapButtonLoadsItsBitmapsFromItsCaptionAndDrawsEachState) {
  CDialog dialog(IDD_T_BITMAPS);
  ASSERT_TRUE(dialog.Create());
  // Declared after the dialog, so the buttons detach from their windows before the dialog's
  // destructor destroys them.
  CBitmapButton button, missing;
  ASSERT_TRUE(button.AutoLoad(IDC_T_IMAGE, &dialog));
  EXPECT_FALSE(missing.AutoLoad(IDC_T_NOIMAGE, &dialog));  // NOSUCHU does not exist
  for (HBITMAP b : {button.UpBitmap(), button.DownBitmap(), button.FocusedBitmap(), button.DisabledBitmap()})
    EXPECT_NE(b, nullptr);
  RECT r;
  ::GetWindowRect(button.m_hWnd, &r);
  EXPECT_EQ(r.right - r.left, 20);  // sized to the up bitmap
  EXPECT_EQ(r.bottom - r.top, 10);

  // Each bitmap has a colour of its own, so one pixel tells which was drawn. Pressed wins over
  // focused: both flags together must give the same green as ODS_SELECTED alone.
  struct Case { UINT state; COLORREF color; } cases[] = {
      {0, RGB(255, 0, 0)}, {ODS_SELECTED, RGB(0, 255, 0)}, {ODS_SELECTED | ODS_FOCUS, RGB(0, 255, 0)},
      {ODS_FOCUS, RGB(0, 0, 255)}, {ODS_DISABLED, RGB(128, 128, 128)},
  };
  for (const auto& c : cases) EXPECT_EQ(PixelDrawnFor(dialog.m_hWnd, button.m_hWnd, c.state), c.color) << c.state;
}

TEST_F(Framework, GdiWrappersFreeWhatTheyCreatedAndRestoreSelections) {
  CMemoryDC dc(nullptr);
  HGDIOBJ originalPen = ::GetCurrentObject(dc, OBJ_PEN);
  HPEN created;
  {
    CPen pen;
    ASSERT_TRUE(pen.CreatePen(PS_SOLID, 1, RGB(1, 2, 3)));
    created = pen;
    CSelectObject select(dc, pen);
    EXPECT_EQ(::GetCurrentObject(dc, OBJ_PEN), created);
  }
  EXPECT_EQ(::GetCurrentObject(dc, OBJ_PEN), originalPen);
  EXPECT_EQ(::GetObjectType(created), 0u);  // deleted with its owner

  HBRUSH shared = ::CreateSolidBrush(RGB(4, 5, 6));
  {
    CBrush brush;
    brush.Borrow(shared);
    CSelectObject select(dc, brush);
  }
  EXPECT_EQ(::GetObjectType(shared), static_cast<DWORD>(OBJ_BRUSH));  // borrowed: still alive
  ::DeleteObject(shared);

  const int mode = ::GetStretchBltMode(dc);
  {
    CStretchMode stretch(dc, mode == COLORONCOLOR ? HALFTONE : COLORONCOLOR);
    EXPECT_NE(::GetStretchBltMode(dc), mode);
  }
  EXPECT_EQ(::GetStretchBltMode(dc), mode);

  // A palette selection, realised at once or not, gives the DC its previous
  // palette back; a null palette selects nothing and restores nothing.
  struct {  // a LOGPALETTE of two entries
    WORD version, count;
    PALETTEENTRY entries[2];
  } log{0x300, 2, {{10, 20, 30, 0}, {40, 50, 60, 0}}};
  HPALETTE palette = ::CreatePalette(reinterpret_cast<LOGPALETTE*>(&log));
  ASSERT_TRUE(palette);
  HGDIOBJ originalPalette = ::GetCurrentObject(dc, OBJ_PAL);
  {
    CSelectPalette select(dc, palette, CSelectPalette::kRealise);
    EXPECT_TRUE(select.Selected());
    EXPECT_EQ(::GetCurrentObject(dc, OBJ_PAL), palette);
  }
  EXPECT_EQ(::GetCurrentObject(dc, OBJ_PAL), originalPalette);
  {
    CSelectPalette select(dc, palette);
    EXPECT_EQ(::GetCurrentObject(dc, OBJ_PAL), palette);
    {
      CSelectPalette none(dc, nullptr, CSelectPalette::kRealise);
      EXPECT_FALSE(none.Selected());
    }
    EXPECT_EQ(::GetCurrentObject(dc, OBJ_PAL), palette);
  }
  EXPECT_EQ(::GetCurrentObject(dc, OBJ_PAL), originalPalette);
  ::DeleteObject(palette);
}

TEST_F(Framework, HelpGoesThroughTheApplicationObject) {
  CDialog dialog(IDD_T_MODELESS);
  ASSERT_TRUE(dialog.Create());
  // The command is left out, so its default must arrive as HELP_CONTEXT. The call passes through
  // CWnd::WinHelp to the override in g_app.
  dialog.WinHelp(131226);
  EXPECT_EQ(g_app.helpData, 131226u);
  EXPECT_EQ(g_app.helpCommand, static_cast<UINT>(HELP_CONTEXT));
}

TEST_F(Framework, ModuleNamesItsProfileAndHelpFiles) {
  // Both names follow the test program's file name, so renaming the program means changing this
  // test.
  EXPECT_EQ(g_app.m_profileName, "framework_win_tests.INI");
  ASSERT_GT(g_app.m_helpPath.size(), 4u);
  // 24 is the length of the expected ending: the backslash, 19 characters of name and 4 of
  // extension.
  EXPECT_EQ(g_app.m_helpPath.substr(g_app.m_helpPath.size() - 24), "\\framework_win_tests.HLP");
}

// A page and a sheet that record what reaches them.
class RecordingPage : public CPropertyPage {
 public:
  RecordingPage(UINT id, std::vector<std::string>* log, const char* name) : CPropertyPage(id), m_log(log), m_name(name) {}
  BOOL OnInitDialog() override { Note("init"); return CPropertyPage::OnInitDialog(); }
  BOOL OnSetActive() override { Note("setactive"); return CPropertyPage::OnSetActive(); }
  // Leaves the base class out, so that refuseLeave alone decides whether the sheet may leave the
  // page.
  BOOL OnKillActive() override { Note("killactive"); return !refuseLeave; }
  BOOL OnApply() override { Note("apply"); return TRUE; }
  void OnReset() override { Note("reset"); }
  BOOL OnCommand(UINT id, UINT code, HWND control) override {
    // The wording tells the page's own button from OnApply, the sheet's notice, which logs
    // "apply".
    if (id == IDC_T_PAGE1_APPLY && code == BN_CLICKED) { Note("own apply"); return TRUE; }
    return CPropertyPage::OnCommand(id, code, control);
  }
  void OnDestroy() override { Note("destroy"); CPropertyPage::OnDestroy(); }
  bool refuseLeave = false;
 private:
  void Note(const char* what) { m_log->push_back(m_name + " " + what); }
  // Not owned. The pages and the sheet write to one list, which shows the order of calls across
  // objects.
  std::vector<std::string>* m_log;
  std::string m_name;
};

class RecordingSheet : public CPropertySheet {
 public:
  RecordingSheet(std::vector<std::string>* log, CWnd* parent) : CPropertySheet("Sheet", parent), m_log(log) {}
  int OnCreate(CREATESTRUCTA* cs) override { m_log->push_back("sheet create"); return CPropertySheet::OnCreate(cs); }
  BOOL OnInitDialog() override {
    // The base class goes first, so "sheet init" follows the entries of the page it brings up.
    BOOL result = CPropertySheet::OnInitDialog();
    m_log->push_back("sheet init");
    return result;
  }
 private:
  std::vector<std::string>* m_log;
};

TEST_F(Framework, PropertySheetEmbeddedInAHostDialog) {
  static std::vector<std::string> log;
  // A failed ASSERT inside the lambda leaves only the lambda, so this flag shows whether its
  // checks ran to the end.
  static bool checked;
  log.clear();
  checked = false;
  RecordingDialog host(IDD_T_HOST);
  host.onInit = [](RecordingDialog& d) {
    // Declared before the sheet, so the pages still exist while the sheet's destructor takes their
    // windows down.
    RecordingPage first(IDD_T_PAGE1, &log, "first"), second(IDD_T_PAGE2, &log, "second");
    RecordingSheet sheet(&log, &d);
    sheet.m_extraFlags = PSH_NOAPPLYNOW;
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    ASSERT_TRUE(sheet.Create(&d, WS_CHILD | WS_VISIBLE | WS_TABSTOP | DS_MODALFRAME,
                             WS_EX_NOPARENTNOTIFY | WS_EX_TRANSPARENT));
    EXPECT_EQ(CWnd::FromHandlePermanent(sheet.m_hWnd), &sheet);
    EXPECT_EQ(::GetParent(sheet.m_hWnd), d.m_hWnd);
    const LONG style = ::GetWindowLongA(sheet.m_hWnd, GWL_STYLE);
    EXPECT_TRUE(style & WS_CHILD);
    EXPECT_FALSE(style & WS_POPUP);
    EXPECT_FALSE(::IsWindowVisible(sheet.GetDlgItem(IDOK)));  // the host has the buttons
    EXPECT_EQ(::SendMessageA(sheet.GetTabControl(), TCM_GETITEMCOUNT, 0, 0), 2);
    // The second page has no entry yet: a page is initialised when it is first shown, as "second
    // init" confirms further down.
    EXPECT_EQ(log, (std::vector<std::string>{"sheet create", "first init", "first setactive", "sheet init"}));
    EXPECT_EQ(sheet.GetActivePage(), &first);

    log.clear();
    ::SendMessageA(first.GetDlgItem(IDC_T_PAGE1_APPLY), BM_CLICK, 0, 0);
    first.refuseLeave = true;
    sheet.SetActivePage(1);  // refused: the first page stays
    EXPECT_EQ(sheet.GetActivePage(), &first);
    first.refuseLeave = false;
    sheet.SetActivePage(1);
    EXPECT_EQ(sheet.GetActivePage(), &second);
    // The refused change and the successful one each ask the first page, hence two killactive
    // entries. The second page is set up only after the permission.
    EXPECT_EQ(log, (std::vector<std::string>{"first own apply", "first killactive", "first killactive", "second init",
                                             "second setactive"}));
    checked = true;
    d.EndDialog(IDOK);
    // The sheet object goes first and takes its window and the pages' with it.
  };
  EXPECT_EQ(host.DoModal(), IDOK);
  EXPECT_TRUE(checked);
}

// Presses the button of the sheet captioned "Sheet" once its loop runs.
int g_sheetButton;
void CALLBACK PressSheetButton(HWND, UINT, UINT_PTR, DWORD) {
  for (HWND w = ::GetTopWindow(nullptr); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
    char text[32] = {};
    ::GetWindowTextA(w, text, sizeof text);
    // The thread is compared as well as the title, because a window of another program could also
    // be called "Sheet".
    if (::GetWindowThreadProcessId(w, nullptr) == ::GetCurrentThreadId() && std::string(text) == "Sheet")
      ::PostMessageA(w, PSM_PRESSBUTTON, g_sheetButton, 0);
  }
}

TEST_F(Framework, ModalPropertySheetEndsWithOkOrCancel) {
  // The last member is the entry that the page must have logged: OK applies it, Cancel resets it.
  struct Case { int button; INT_PTR result; const char* notice; } cases[] = {
      {PSBTN_OK, IDOK, "first apply"}, {PSBTN_CANCEL, IDCANCEL, "first reset"}};
  for (const auto& c : cases) {
    static std::vector<std::string> log;
    log.clear();
    RecordingPage first(IDD_T_PAGE1, &log, "first");
    RecordingSheet sheet(&log, nullptr);
    sheet.AddPage(&first);
    g_sheetButton = c.button;
    // DoModal does not return until the sheet ends, so the press comes from a timer run by the
    // sheet's own message loop. It repeats every 20 ms, so a tick that finds no sheet yet is
    // followed by another. For a timer without a window Windows chooses the id, which KillTimer
    // needs.
    UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &PressSheetButton);
    EXPECT_EQ(sheet.DoModal(), c.result);
    ::KillTimer(nullptr, timer);
    EXPECT_NE(std::find(log.begin(), log.end(), c.notice), log.end()) << c.notice;
    EXPECT_EQ(sheet.m_hWnd, nullptr);
  }
}

// A button that takes its own clicks, as a control class that handles its
// notifications itself does.
class SelfClickingButton : public CWnd {
 public:
  BOOL OnReflectedCommand(UINT code) override {
    // FALSE passes the notification on to the parent's OnCommand.
    if (code != BN_CLICKED || !takeClicks) return FALSE;
    ++clicks;
    return TRUE;
  }
  bool takeClicks = true;
  int clicks = 0;
};

TEST_F(Framework, ControlsSeeTheirOwnNotificationsFirst) {
  // Static because a local class cannot use the test's automatic variables.
  static int parentSaw;
  parentSaw = 0;
  class Parent : public CDialog {
   public:
    using CDialog::CDialog;
    BOOL OnCommand(UINT id, UINT code, HWND control) override {
      if (id == IDC_T_BUTTON) { ++parentSaw; return TRUE; }
      return CDialog::OnCommand(id, code, control);
    }
  } parent(IDD_T_MODAL);
  ASSERT_TRUE(parent.Create());
  SelfClickingButton button;
  // A control gets its own notifications only once an object is attached, since WindowProc looks
  // the sender up by handle.
  ASSERT_TRUE(button.SubclassDlgItem(IDC_T_BUTTON, &parent));
  ::SendMessageA(button.m_hWnd, BM_CLICK, 0, 0);
  EXPECT_EQ(button.clicks, 1);
  EXPECT_EQ(parentSaw, 0);
  button.takeClicks = false;  // declined: the parent gets it
  ::SendMessageA(button.m_hWnd, BM_CLICK, 0, 0);
  EXPECT_EQ(button.clicks, 1);
  EXPECT_EQ(parentSaw, 1);
}

TEST_F(Framework, ProgressControlThroughDataExchange) {
  static CProgressCtrl* bar;
  CProgressCtrl progress;
  bar = &progress;
  class WithBar : public CDialog {
   public:
    using CDialog::CDialog;
    // 77 must match the id that OnCreate gives the bar.
    void DoDataExchange(CDataExchange& dx) override { DDX_Control(dx, 77, *bar); }
    int OnCreate(CREATESTRUCTA* cs) override {
      // The bar is made during WM_CREATE because the data exchange in the dialog's initialisation
      // already looks for it.
      int r = CDialog::OnCreate(cs);
      ::CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD, 0, 0, 100, 10, m_hWnd, reinterpret_cast<HMENU>(77),
                        nullptr, nullptr);
      return r;
    }
  } dialog(IDD_T_MODELESS);
  INITCOMMONCONTROLSEX init{sizeof init, ICC_PROGRESS_CLASS};
  // Registers the progress bar's window class, which must be known before the dialog's OnCreate
  // uses it.
  InitCommonControlsEx(&init);
  ASSERT_TRUE(dialog.Create());
  ASSERT_NE(progress.m_hWnd, nullptr);  // bound when the dialog initialised
  progress.SetRange(10, 20);
  progress.SetPos(15);
  EXPECT_EQ(progress.GetPos(), 15);
  progress.SetPos(99);
  EXPECT_EQ(progress.GetPos(), 20);  // kept within the range
}

TEST_F(Framework, ResourceHandleSelectsWhereStringsComeFrom) {
  // SetUp has passed null, which must mean the program's own module.
  EXPECT_EQ(AfxGetResourceHandle(), GetModuleHandleA(nullptr));
  HMODULE user32 = GetModuleHandleA("user32.dll");
  AfxSetResourceHandle(user32);
  EXPECT_EQ(AfxGetResourceHandle(), user32);
  RecordingDialog dialog(IDD_T_MODAL);  // not in user32
  // The template exists in the test program, but DoModal searches the resource module, so the
  // creation fails. A missing string likewise gives an empty text.
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_EQ(AfxLoadString(4242), "");
}

TEST_F(Framework, TreeAndListObjectsReadBackWhatWasInserted) {
  INITCOMMONCONTROLSEX init{sizeof init, ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&init);
  CDialog host(IDD_T_MODELESS);
  ASSERT_TRUE(host.Create());
  CTreeCtrl tree;
  CListCtrl list;
  ASSERT_TRUE(tree.CreateEx(0, WC_TREEVIEWA, "", WS_CHILD, 0, 0, 100, 100, host.m_hWnd, nullptr));
  ASSERT_TRUE(list.CreateEx(0, WC_LISTVIEWA, "", WS_CHILD | LVS_LIST, 0, 0, 100, 100, host.m_hWnd, nullptr));

  HTREEITEM root = tree.InsertItem("root", 0, 1, TVI_ROOT, TVI_LAST, 0, true);
  HTREEITEM child = tree.InsertItem("child", 6, 7, root, TVI_LAST, 42);
  // Start values that match neither expected image, so the checks fail if the call leaves them
  // alone.
  int image = -1, selected = -1;
  ASSERT_TRUE(tree.GetItemImage(child, image, selected));
  EXPECT_EQ(image, 6);
  EXPECT_EQ(selected, 7);
  EXPECT_EQ(tree.GetItemData(child), 42);
  EXPECT_EQ(tree.GetItemText(root), "root");
  EXPECT_TRUE(tree.ItemHasChildren(root));
  EXPECT_FALSE(tree.ItemHasChildren(child));
  EXPECT_EQ(tree.GetParentItem(child), root);
  EXPECT_EQ(tree.GetChildItem(root), child);
  EXPECT_FALSE(tree.GetItemImage(nullptr, image, selected));

  std::string longText(300, 'x');  // longer than the first read buffer
  EXPECT_EQ(list.InsertItem(0, "first", 8), 0);
  EXPECT_EQ(list.InsertItem(1, longText, 9), 1);
  EXPECT_EQ(list.GetItemText(1), longText);
  EXPECT_EQ(list.GetItemImage(0), 8);
  // The search must compare the whole 300 characters and give the index, with -1 for no match.
  EXPECT_EQ(list.FindItemText(longText), 1);
  EXPECT_EQ(list.FindItemText("absent"), -1);
  list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // Starting at -1 means before the first item, so item 0 is looked at too.
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  EXPECT_EQ(list.GetSelectedCount(), 1);

  // A borrowed image list outlives the object; an owned one does not.
  CImageList owned;
  ASSERT_TRUE(owned.Create(16, 16, ILC_COLOR24, 0, 10));
  HIMAGELIST ownedHandle = owned.GetSafeHandle();
  {
    CImageList borrowed;
    borrowed.Borrow(ownedHandle);
    EXPECT_FALSE(borrowed.IsOwned());
  }
  EXPECT_EQ(ImageList_GetImageCount(ownedHandle), 0);  // still a valid list
  EXPECT_TRUE(owned.IsOwned());
  // Takes the two child windows along. Their WM_NCDESTROY detaches tree and list, whose
  // destructors then have no window left to destroy.
  host.DestroyWindow();
}

}  // namespace
