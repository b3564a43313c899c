// Our source manager's Select Source dialog, with our source and two others
// installed: the dialog lists all three with the default selected; OK makes
// the choice the default of every later application; Cancel changes nothing.
#include <cstdio>
#include <algorithm>

#include "TestSource.h"

namespace {

constexpr char kOurs[] = "ORVANE Tamber Snapway";

std::string Profile() {
  char value[MAX_PATH] = {};
  GetProfileStringA("TWAIN", "Default Source", "", value, sizeof value);
  return value;
}

// What the user does in the dialog, and what the dialog showed.
struct User {
  std::string choose;  // the product to select before OK; empty: Cancel
  std::vector<std::string> shown;
  std::string selectedAtStart;
  bool sawDialog = false;
};
User* g_user = nullptr;

BOOL CALLBACK FindDialog(HWND window, LPARAM out) {
  char caption[64] = {};
  GetWindowTextA(window, caption, sizeof caption);
  if (std::strcmp(caption, "Select Source") != 0 || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(out) = window;
  return FALSE;
}

void CALLBACK ActInDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
  if (!dialog || !g_user) return;
  KillTimer(nullptr, timer);
  g_user->sawDialog = true;
  HWND list = FindWindowExA(dialog, nullptr, "ListBox", nullptr);
  const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  char text[64];
  for (int i = 0; i < n; ++i) {
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    g_user->shown.push_back(text);
  }
  const int selected = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
  if (selected >= 0 && selected < n) g_user->selectedAtStart = g_user->shown[selected];
  if (g_user->choose.empty()) {
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  SendMessageA(list, LB_SETCURSEL,
               SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(g_user->choose.c_str())), 0);
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}

class SelectSource : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    folder = std::string(temp) + "tamber-select-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA((folder + "\\Orvane").c_str(), nullptr);
    CreateDirectoryA((folder + "\\Other").c_str(), nullptr);
    for (const char* f : {"Glimmet.ds", "Farlow.dll"})
      ASSERT_TRUE(CopyFileA((FakeDir() + "\\" + f).c_str(), (folder + "\\Orvane\\" + f).c_str(), FALSE)) << f;
    for (const char* f : {"Flatbed One.ds", "Flatbed Two.ds"})
      ASSERT_TRUE(CopyFileA((std::string(TAMBER_FAKE_SOURCE_DIR) + "\\FakeSource.ds").c_str(), (folder + "\\Other\\" + f).c_str(), FALSE)) << f;
    ours = folder + "\\Orvane\\Glimmet.ds";
    flatbedTwo = folder + "\\Other\\Flatbed Two.ds";
    saved = Profile();
    SetEnvironmentVariableA("TAMBER_DSM_SOURCES", folder.c_str());
    SetEnvironmentVariableA("TAMBER_DSM_SELECT", nullptr);
    window = CreateWindowA("STATIC", "app", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    Close();
    WriteProfileStringA("TWAIN", "Default Source", saved.empty() ? nullptr : saved.c_str());
    DestroyWindow(window);
    SetEnvironmentVariableA("TAMBER_DSM_SELECT", nullptr);
    for (const char* f : {"Orvane\\Glimmet.ds", "Orvane\\Farlow.dll", "Other\\Flatbed One.ds", "Other\\Flatbed Two.ds"})
      DeleteFileA((folder + "\\" + f).c_str());
    RemoveDirectoryA((folder + "\\Orvane").c_str());
    RemoveDirectoryA((folder + "\\Other").c_str());
    RemoveDirectoryA(folder.c_str());
  }
  // An application starting: a fresh load of the manager, which opens for it.
  void Start() {
    dsm = LoadLibraryA((std::string(TAMBER_BIN_DIR) + "\\TWAIN_32.DLL").c_str());
    ASSERT_NE(dsm, nullptr);
    entry = reinterpret_cast<DSMENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(dsm, "DSM_Entry")));
    ASSERT_NE(entry, nullptr);
    app = MakeApp(0);
    ASSERT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &window), TWRC_SUCCESS);
  }
  void Close() {
    if (!dsm) return;
    if (source.Id) entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source);
    entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &window);
    FreeLibrary(dsm);
    dsm = nullptr;
    source = TW_IDENTITY{};
  }
  TW_UINT16 UserSelect(User& user, TW_IDENTITY* id) {
    g_user = &user;
    SetTimer(nullptr, 0, 20, ActInDialog);
    const TW_UINT16 rc = entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, id);
    g_user = nullptr;
    return rc;
  }
  std::string Default() {
    TW_IDENTITY id{};
    EXPECT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &id), TWRC_SUCCESS);
    return id.ProductName;
  }

  std::string folder, ours, flatbedTwo, saved;
  HWND window = nullptr;
  HMODULE dsm = nullptr;
  DSMENTRYPROC entry = nullptr;
  TW_IDENTITY app{}, source{};
};

TEST_F(SelectSource, ChoosingOursOpensOursAndHoldsForTheNextApplication) {
  WriteProfileStringA("TWAIN", "Default Source", flatbedTwo.c_str());
  Start();
  EXPECT_EQ(Default(), "Flatbed Two");
  User user{kOurs};
  TW_IDENTITY chosen{};
  ASSERT_EQ(UserSelect(user, &chosen), TWRC_SUCCESS);
  ASSERT_TRUE(user.sawDialog);
  std::vector<std::string> shown = user.shown;
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"Flatbed One", "Flatbed Two", kOurs}));
  EXPECT_EQ(user.selectedAtStart, "Flatbed Two");
  EXPECT_STREQ(chosen.ProductName, kOurs);
  EXPECT_EQ(_stricmp(Profile().c_str(), ours.c_str()), 0) << Profile();
  Close();

  Start();  // the next application
  EXPECT_EQ(Default(), kOurs);
  ASSERT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS);
  EXPECT_STREQ(source.ProductName, kOurs);
  EXPECT_NE(source.Id, 0u);
  TW_IDENTITY own{};
  ASSERT_EQ(entry(&app, &source, DG_CONTROL, DAT_IDENTITY, MSG_GET, &own), TWRC_SUCCESS);
  EXPECT_STREQ(own.ProductName, kOurs);  // the opened source answers as ours
}

TEST_F(SelectSource, CancelGivesCancelAndChangesNothing) {
  WriteProfileStringA("TWAIN", "Default Source", flatbedTwo.c_str());
  Start();
  User user{""};
  TW_IDENTITY id{};
  std::strcpy(id.ProductName, "untouched");
  const TW_IDENTITY before = id;
  ASSERT_EQ(UserSelect(user, &id), TWRC_CANCEL);
  EXPECT_TRUE(user.sawDialog);
  EXPECT_EQ(std::memcmp(&id, &before, sizeof id), 0);
  EXPECT_EQ(Profile(), flatbedTwo);
  EXPECT_EQ(Default(), "Flatbed Two");
  ASSERT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS);
  EXPECT_STREQ(source.ProductName, "Flatbed Two");
}

// TAMBER_DSM_SELECT answers without a dialog, for tests and scripts.
TEST_F(SelectSource, AnswersWithoutTheDialogWhenTold) {
  WriteProfileStringA("TWAIN", "Default Source", nullptr);
  Start();
  TW_IDENTITY first{};
  ASSERT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &first), TWRC_SUCCESS);
  EXPECT_EQ(Default(), first.ProductName) << "the first found where no default is stored";
  struct Case { const char* answer; TW_UINT16 rc; const char* defaultAfter; } cases[] = {
      {"name:Flatbed Two", TWRC_SUCCESS, "Flatbed Two"},
      {"ok", TWRC_SUCCESS, "Flatbed Two"},
      {"cancel", TWRC_CANCEL, "Flatbed Two"},
      {"name:No Such Source", TWRC_FAILURE, "Flatbed Two"},
      {"name:ORVANE Tamber Snapway", TWRC_SUCCESS, kOurs},
  };
  for (const Case& c : cases) {
    SetEnvironmentVariableA("TAMBER_DSM_SELECT", c.answer);
    User user{"Flatbed One"};
    TW_IDENTITY id{};
    EXPECT_EQ(UserSelect(user, &id), c.rc) << c.answer;
    EXPECT_FALSE(user.sawDialog) << c.answer;
    if (c.rc == TWRC_SUCCESS) EXPECT_STREQ(id.ProductName, c.defaultAfter) << c.answer;
    EXPECT_EQ(Default(), c.defaultAfter) << c.answer;
  }
}

}  // namespace
