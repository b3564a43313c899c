// Settings file tests under wine: real INI files in the prefix's Windows
// directory, read and written through the Windows profile functions, and the
// real Farlow.INI read when Farlow.dll loads and written when it unloads.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "WinTestSupport.h"
#include "farlow/app/AcquireApp.h"
#include "farlow/core/CameraConnection.h"
#include "farlow/core/Settings.h"
#include "farlow/window/ProgressDlg.h"

namespace {

struct Expected {
  int16_t port, baud, size;
  double colours[8];  // RedX, RedY, GrnX, GrnY, BluX, BluY, CRTGamma, WhiteTemp
};
constexpr double kFactory[8] = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 2.3, 6500.0};

void ExpectRecord(const SettingsRecord& r, const Expected& e, const std::string& name) {
  EXPECT_EQ(r.ComPort, e.port) << name;
  EXPECT_EQ(r.BaudRate, e.baud) << name;
  EXPECT_EQ(r.TransferSize, e.size) << name;
  for (int i = 0; i < 8; ++i)
    EXPECT_DOUBLE_EQ(r.*settings::kColourKeys[i].field, e.colours[i]) << name << " " << settings::kColourKeys[i].key;
}

TEST(FarlowSettingsFile, ReadingGivesDefaultsAndCorrections) {
  const std::string longZeros(5000, '0');
  struct Case {
    const char* name;
    std::string content;  // empty: no file at all
    Expected expected;
  } cases[] = {
      {"no file", "", {0, 96, 0, {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 2.3, 6500.0}}},
      {"edge values",
       "[Preferences]\r\nComPort=-2\r\nBaudRate=2304\r\nTransferSize=9\r\nCRTGamma=\r\nRedXChroma=abc\r\n"
       "WhiteTemp=-1\r\nGrnYChroma=0.5xyz\r\n",
       {0, 2304, 9, {0.64, 0.33, 0.30, 0.5, 0.15, 0.06, 2.3, 6500.0}}},  // RedX 0 is refused: factory
      {"speed above range", "[Preferences]\nBaudRate=2305\nCRTGamma=-1\n", {0, 96, 0, {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 2.3, 6500.0}}},
      {"speed zero", "[Preferences]\nBaudRate=0\nComPort=3\n", {3, 96, 0, {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 2.3, 6500.0}}},
      {"other section only", "[Other]\nBaudRate=1152\nComPort=2\n", {0, 96, 0, {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 2.3, 6500.0}}},
      {"keys in other case", "[preferences]\nbaudrate=384\nCRTGAMMA=1.8\n", {0, 384, 0, {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 1.8, 6500.0}}},
      {"binary garbage", std::string("\x00\xff[\x01\x02=\n\x7f==\r\r\x00Baud", 20), {0, 96, 0, {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 2.3, 6500.0}}},
      {"over-long values",
       "[Preferences]\nBaudRate=" + longZeros + "1152\nCRTGamma=1.5" + longZeros + "\nWhiteTemp=" +
           std::string(400, '9') + "\nComPort=99999999999999999999\n",
       {0, 1152, 0, {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 1.5, 6500.0}}},
      {"values with blanks", "[Preferences]\nBaudRate =  576  \nRedYChroma= 0.31 \n", {0, 576, 0, {0.64, 0.31, 0.30, 0.60, 0.15, 0.06, 2.3, 6500.0}}},
  };
  for (const auto& c : cases) {
    TestIniFile file;
    if (!c.content.empty()) file.SetContent(c.content);
    CCameraConnection connection(file.Name());
    SettingsRecord record{};
    connection.LoadSettings(record);
    ExpectRecord(record, c.expected, c.name);
    // The saved settings take the port and speed, and the factory colours.
    EXPECT_EQ(connection.m_saved.ComPort, c.expected.port) << c.name;
    EXPECT_EQ(connection.m_saved.BaudRate, c.expected.baud) << c.name;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(connection.m_saved.*settings::kColourKeys[i].field, kFactory[i]) << c.name;
  }
}

TEST(FarlowSettingsFile, WrittenFileReadsBackThroughTheProfileFunctions) {
  TestIniFile file;
  file.SetContent("[Other]\r\nKeep=1\r\n[Preferences]\r\nBaudRate=garbage\r\nPreviousPath=D:\\PICS\r\n");
  CCameraConnection connection(file.Name());
  const SettingsRecord written{3, 1152, 2, 0, 0.64, 0.33, 0.3, 0.6, 0.15, 0.06, 2.2, 9300.5};
  connection.SaveSettings(written);

  struct Key { const char* key; const char* text; } keys[] = {
      {"ComPort", "3"}, {"BaudRate", "1152"}, {"TransferSize", "2"}, {"RedXChroma", "0.640000"},
      {"RedYChroma", "0.330000"}, {"GrnXChroma", "0.300000"}, {"GrnYChroma", "0.600000"},
      {"BluXChroma", "0.150000"}, {"BluYChroma", "0.060000"}, {"CRTGamma", "2.200000"},
      {"WhiteTemp", "9300.500000"},
  };
  for (const auto& k : keys) EXPECT_EQ(file.Read("Preferences", k.key), k.text) << k.key;
  EXPECT_EQ(GetPrivateProfileIntA("Preferences", "BaudRate", 0, file.Name().c_str()), 1152u);
  // Nothing else in the file is lost.
  EXPECT_EQ(file.Read("Other", "Keep"), "1");
  EXPECT_EQ(file.Read("Preferences", "PreviousPath"), "D:\\PICS");

  SettingsRecord readBack{};
  CCameraConnection(file.Name()).LoadSettings(readBack);
  ExpectRecord(readBack, {3, 1152, 2, {0.64, 0.33, 0.3, 0.6, 0.15, 0.06, 2.2, 9300.5}}, "read back");
}

TEST(FarlowSettingsFile, DialogChoicesKeepTheirPlacesSeparately) {
  TestIniFile file;
  fw::ProfileFile profile(file.Name());
  auto fetch = ReadCameraDialogChoices(CameraDialogUse::kFetch, profile);
  auto erase = ReadCameraDialogChoices(CameraDialogUse::kErase, profile);
  auto disk = ReadDiskDialogChoices(profile);
  EXPECT_EQ(fetch.memoryType, 0);
  EXPECT_EQ(fetch.album, 0);
  EXPECT_FALSE(fetch.showThumbnail);
  EXPECT_EQ(erase.album, 0);
  EXPECT_EQ(disk.previousPath, "C:\\");
  EXPECT_FALSE(disk.showThumbnail);
  EXPECT_TRUE(disk.showFileExt);

  WriteCameraDialogChoices(CameraDialogUse::kFetch, {1, 3, true}, profile);
  WriteDiskDialogChoices({"E:\\My Pictures", true, false}, profile);
  EXPECT_EQ(file.Read("Preferences", "PreMemType"), "1");
  EXPECT_EQ(file.Read("Preferences", "PreAlbum"), "3");
  EXPECT_EQ(file.Read("Preferences", "CameraShowThumbnail"), "1");
  EXPECT_EQ(file.Read("Preferences", "DiskShowThumbnail"), "1");
  EXPECT_EQ(file.Read("Preferences", "ShowFileExt"), "0");
  EXPECT_EQ(file.Read("EraseCamera", "PreAlbum"), "<missing>");
  erase = ReadCameraDialogChoices(CameraDialogUse::kErase, profile);
  EXPECT_EQ(erase.memoryType, 0);
  EXPECT_FALSE(erase.showThumbnail);
  WriteCameraDialogChoices(CameraDialogUse::kErase, {0, 5, false}, profile);
  EXPECT_EQ(ReadCameraDialogChoices(CameraDialogUse::kErase, profile).album, 5);
  EXPECT_EQ(ReadCameraDialogChoices(CameraDialogUse::kFetch, profile).album, 3);
  disk = ReadDiskDialogChoices(profile);
  EXPECT_EQ(disk.previousPath, "E:\\My Pictures");
  EXPECT_TRUE(disk.showThumbnail);
  EXPECT_FALSE(disk.showFileExt);
}

TEST(FarlowSettingsFile, DialogKeysAreReadIntoTheirFixedBuffers) {
  TestIniFile file;
  const std::string longPath = "C:\\" + std::string(300, 'd');
  file.SetContent("[Preferences]\nPreAlbum=12345678901234\nPreMemType=x\nCameraShowThumbnail=7\nPreviousPath=" +
                  longPath + "\nShowFileExt=\n");
  fw::ProfileFile profile(file.Name());
  auto fetch = ReadCameraDialogChoices(CameraDialogUse::kFetch, profile);
  EXPECT_EQ(fetch.album, 123456789);  // 9 characters fit the 10-character buffer
  EXPECT_EQ(fetch.memoryType, 0);
  EXPECT_TRUE(fetch.showThumbnail);
  auto disk = ReadDiskDialogChoices(profile);
  EXPECT_EQ(disk.previousPath, longPath.substr(0, 259));
  EXPECT_FALSE(disk.showFileExt);  // present but empty: no longer the default
}

// Loading Farlow.dll reads C:\windows\Farlow.INI (with corrections) and
// unloading writes the current settings back.
TEST(FarlowSettingsFile, LibraryReadsTheRealFileAtLoadAndWritesItAtUnload) {
  RealFarlowIniGuard guard;
  WriteWholeFile(guard.Path(),
                 "[Preferences]\r\nComPort=-3\r\nBaudRate=2304\r\nTransferSize=9\r\nCRTGamma=-1\r\nRedXChroma=0.5\r\n"
                 "[EraseCamera]\r\nPreAlbum=4\r\n");
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, "Farlow.INI");
  HMODULE farlow = LoadLibraryA(TAMBER_BIN_DIR "\\Farlow.dll");
  ASSERT_NE(farlow, nullptr) << GetLastError();
  FreeLibrary(farlow);
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, "Farlow.INI");

  struct Key { const char* section; const char* key; const char* text; } keys[] = {
      {"Preferences", "ComPort", "0"},         {"Preferences", "BaudRate", "2304"},
      {"Preferences", "TransferSize", "9"},    {"Preferences", "CRTGamma", "2.300000"},
      {"Preferences", "RedXChroma", "0.500000"}, {"Preferences", "RedYChroma", "0.330000"},
      {"Preferences", "WhiteTemp", "6500.000000"}, {"EraseCamera", "PreAlbum", "4"},
  };
  char text[256];
  for (const auto& k : keys) {
    GetPrivateProfileStringA(k.section, k.key, "<missing>", text, sizeof text, "Farlow.INI");
    EXPECT_STREQ(text, k.text) << k.key;
  }
  // The file is where the profile functions put a name without a folder.
  EXPECT_NE(ReadWholeFile(WindowsDirectory() + "\\Farlow.INI").find("RedXChroma=0.500000"), std::string::npos);

  // Without a file the library starts from the defaults and creates it.
  DeleteFileA(guard.Path().c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, "Farlow.INI");
  farlow = LoadLibraryA(TAMBER_BIN_DIR "\\Farlow.dll");
  ASSERT_NE(farlow, nullptr) << GetLastError();
  FreeLibrary(farlow);
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, "Farlow.INI");
  struct Key2 { const char* key; const char* text; } defaults[] = {
      {"ComPort", "0"}, {"BaudRate", "96"}, {"TransferSize", "0"}, {"RedXChroma", "0.640000"},
      {"BluYChroma", "0.060000"}, {"CRTGamma", "2.300000"}, {"WhiteTemp", "6500.000000"},
  };
  for (const auto& k : defaults) {
    GetPrivateProfileStringA("Preferences", k.key, "<missing>", text, sizeof text, "Farlow.INI");
    EXPECT_STREQ(text, k.text) << k.key;
  }
}

}  // namespace

namespace {

// Unload: the windows go first, then the current settings are written and
// the connection is deleted.
TEST(FarlowSettingsFile, ExitInstanceClosesTheWindowsAndWritesTheCurrentSettings) {
  TestIniFile file;
  CAcquireApp app;
  delete app.m_connection;
  app.m_connection = new CCameraConnection(file.Name());
  app.m_connection->m_current.BaudRate = 576;
  app.m_connection->m_current.CRTGamma = 1.8;
  auto* acquire = new StandInAcquireWindow(0);
  auto* progress = new CProgressDlg;
  ASSERT_TRUE(acquire->CreateEx(0, "STATIC", "acquire", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  ASSERT_TRUE(progress->CreateEx(0, "STATIC", "progress", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  HWND acquireWindow = acquire->m_hWnd, progressWindow = progress->m_hWnd;
  app.m_acquireWindow = acquire;
  app.m_windowUser.m_progressWindow = progress;

  app.ExitInstance();
  EXPECT_FALSE(IsWindow(acquireWindow));
  EXPECT_FALSE(IsWindow(progressWindow));
  EXPECT_EQ(app.m_acquireWindow, nullptr);
  EXPECT_EQ(app.m_windowUser.m_progressWindow, nullptr);
  EXPECT_EQ(app.m_connection, nullptr);
  EXPECT_EQ(file.Read("Preferences", "BaudRate"), "576");
  EXPECT_EQ(file.Read("Preferences", "CRTGamma"), "1.800000");
}

}  // namespace

namespace {

// A host application may set a locale whose decimal separator is a comma;
// the file keeps its points either way.
TEST(FarlowSettingsFile, ApplicationLocaleDoesNotChangeTheFormat) {
  const char* set = setlocale(LC_ALL, "German_Germany.1252");
  if (!set) GTEST_SKIP() << "no German locale in this prefix";
  char probe[16];
  snprintf(probe, sizeof probe, "%f", 0.5);
  TestIniFile file;
  CCameraConnection connection(file.Name());
  connection.SaveSettings({0, 96, 0, 0, 0.64, 0.33, 0.3, 0.6, 0.15, 0.06, 2.3, 6500.0});
  SettingsRecord back{};
  connection.LoadSettings(back);
  setlocale(LC_ALL, "C");
  EXPECT_EQ(file.Read("Preferences", "RedXChroma"), "0.640000") << "printf gives " << probe;
  EXPECT_DOUBLE_EQ(back.RedX, 0.64);
  EXPECT_DOUBLE_EQ(back.CRTGamma, 2.3);
}

}  // namespace
