// The identity's language and country follow the version resource of the
// Windows directory's progman.exe.
#include <string>

#include "TestSource.h"

namespace {

std::string ProgmanPath() {
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  return std::string(windows) + "\\progman.exe";
}

TW_IDENTITY LoadedIdentity() {
  TW_IDENTITY id{};
  HMODULE module = LoadLibraryA((FakeDir() + "\\Glimmet.ds").c_str());
  EXPECT_NE(module, nullptr);
  if (!module) return id;
  auto entry = reinterpret_cast<DSENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(module, "DS_Entry")));
  EXPECT_EQ(entry(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GET, &id), TWRC_SUCCESS);
  FreeLibrary(module);
  return id;
}

TEST(IdentityLanguage, FollowsTheProgramManagersVersionResource) {
  ASSERT_EQ(GetFileAttributesA(ProgmanPath().c_str()), INVALID_FILE_ATTRIBUTES)
      << "the prefix is expected to have no progman.exe of its own";
  struct Case {
    const char* standIn;  // null: no progman.exe at all
    TW_UINT16 language, country;
  } cases[] = {
      {nullptr, TWLG_USA, TWCY_USA},
      {"progman_none.exe", TWLG_USA, TWCY_USA},
      {"progman_0407.exe", TWLG_GERMAN, TWCY_GERMANY},
      {"progman_040c.exe", TWLG_FRENCH, TWCY_FRANCE},
      {"progman_0410.exe", TWLG_ITALIAN, TWCY_ITALY},
      {"progman_0809.exe", TWLG_ENGLISH, TWCY_BRITAIN},
      {"progman_0c0a.exe", TWLG_USA, TWCY_USA},
  };
  // Whatever happens below, no stand-in stays behind for later runs.
  struct Cleanup {
    ~Cleanup() { DeleteFileA(ProgmanPath().c_str()); }
  } cleanup;
  for (const Case& c : cases) {
    if (c.standIn) {
      ASSERT_TRUE(CopyFileA((std::string(TAMBER_BIN_DIR) + "\\" + c.standIn).c_str(), ProgmanPath().c_str(), FALSE));
    }
    TW_IDENTITY id = LoadedIdentity();
    DeleteFileA(ProgmanPath().c_str());
    EXPECT_EQ(id.Version.Language, c.language) << (c.standIn ? c.standIn : "no progman.exe");
    EXPECT_EQ(id.Version.Country, c.country) << (c.standIn ? c.standIn : "no progman.exe");
    EXPECT_STREQ(id.ProductName, "ORVANE Tamber Snapway");
  }
}

}  // namespace
