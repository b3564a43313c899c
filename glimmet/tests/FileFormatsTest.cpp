// File transfers in the formats a TWAIN 2 caller may ask for: what
// ICAP_IMAGEFILEFORMAT and ICAP_JPEGQUALITY offer, which formats
// DAT_SETUPFILEXFER takes from which caller, the file each transfer writes,
// and the failures of a file that cannot be written. (The encoders' pixels
// are checked by their own tests and read back by other programs.)
#include <fstream>

#include "StubSourceManager.h"
#include "TestSource.h"

namespace {

std::vector<uint8_t> ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
using byteorder::LoadBe32;

class FileFormats : public DirectSource {
 protected:
  void SetUp() override {
    // Loaded first, the stand-in is the TWAIN_32.DLL the source notifies.
    HMODULE dsm = LoadLibraryA((std::string(TAMBER_STUB_DSM_DIR) + "\\TWAIN_32.DLL").c_str());
    ASSERT_NE(dsm, nullptr);
    auto state = reinterpret_cast<StubManagerStateFn>(reinterpret_cast<void*>(GetProcAddress(dsm, "StubManager_State")));
    ASSERT_NE(state, nullptr);
    *state() = StubManagerState{};
    DirectSource::SetUp();
    fake->pictures[0] = {1, 6, 5, 0, 0};
    fake->pictureCount = 1;
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    folder = std::string(temp) + "tamber-formats-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
  }
  void TearDown() override {
    for (const std::string& f : written) DeleteFileA(f.c_str());
    RemoveDirectoryA(folder.c_str());
    DirectSource::TearDown();
  }
  TW_IDENTITY Twain2App() {
    TW_IDENTITY app = MakeApp(5);
    app.SupportedGroups |= DF_APP2;
    app.ProtocolMajor = 2;
    return app;
  }
  TW_UINT16 Setup(TW_IDENTITY* app, const std::string& name, TW_UINT16 format) {
    TW_SETUPFILEXFER setup{};
    std::strncpy(setup.FileName, name.c_str(), sizeof setup.FileName - 1);
    setup.Format = format;
    return Call(app, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup);
  }
  // Enables without the window, transfers the picture to `name` in `format`, ends it.
  TW_UINT16 TransferTo(TW_IDENTITY* app, const std::string& name, TW_UINT16 format, TW_UINT16* condition) {
    written.push_back(name);
    EXPECT_EQ(Enable(app, false), TWRC_SUCCESS);
    EXPECT_EQ(Setup(app, name, format), TWRC_SUCCESS);
    const TW_UINT16 rc = Call(app, DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr);
    *condition = Status(app);
    TW_PENDINGXFERS pending{};
    EXPECT_EQ(Call(app, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
    EXPECT_EQ(Disable(app), TWRC_SUCCESS);
    return rc;
  }

  std::string folder;
  std::vector<std::string> written;
};

TEST_F(FileFormats, ATwain2CallerIsOfferedBmpTiffJpegAndPngAndA1xCallerBmpOnly) {
  struct Case { bool twain2; TW_UINT16 format; bool accepted; } cases[] = {
      {true, TWFF_BMP, true},   {true, TWFF_TIFF, true},   {true, TWFF_JFIF, true},  {true, TWFF_PNG, true},
      {true, TWFF_PICT, false}, {true, 9, false},          {false, TWFF_BMP, true},  {false, TWFF_TIFF, false},
      {false, TWFF_JFIF, false}, {false, TWFF_PNG, false},
  };
  for (const Case& c : cases) {
    TW_IDENTITY app = c.twain2 ? Twain2App() : MakeApp(5);
    ASSERT_EQ(Open(&app), TWRC_SUCCESS);
    EXPECT_EQ(Setup(&app, folder + "\\x", c.format) == TWRC_SUCCESS, c.accepted) << c.twain2 << " " << c.format;
    EXPECT_EQ(Status(&app), c.accepted ? TWCC_SUCCESS : TWCC_BADVALUE);
    TW_UINT16 type = 0;
    std::vector<uint8_t> b;
    ASSERT_EQ(GetCap(&app, MSG_GET, ICAP_IMAGEFILEFORMAT, &type, &b), TWRC_SUCCESS);
    if (c.twain2) {
      ASSERT_EQ(type, TWON_ENUMERATION);
      ASSERT_EQ(b.size(), 14u + 4 * 2);
      EXPECT_EQ(LoadLe32(b.data() + 2), 4u);
      EXPECT_EQ(LoadLe32(b.data() + 6), 0u);   // current: BMP
      EXPECT_EQ(LoadLe32(b.data() + 10), 0u);  // default: BMP
      EXPECT_EQ((std::vector<uint16_t>{LoadLe16(&b[14]), LoadLe16(&b[16]), LoadLe16(&b[18]), LoadLe16(&b[20])}),
                (std::vector<uint16_t>{TWFF_BMP, TWFF_TIFF, TWFF_JFIF, TWFF_PNG}));
      ASSERT_EQ(GetCap(&app, MSG_GET, ICAP_JPEGQUALITY, &type, &b), TWRC_SUCCESS);
      ASSERT_EQ(type, TWON_RANGE);
      EXPECT_EQ(LoadLe16(b.data()), TWTY_INT16);
      EXPECT_EQ(int32_t(LoadLe32(b.data() + 2)), TWJQ_LOW);
      EXPECT_EQ(LoadLe32(b.data() + 6), 100u);
      EXPECT_EQ(int32_t(LoadLe32(b.data() + 14)), TWJQ_HIGH);  // default
    } else {
      EXPECT_EQ(type, TWON_ONEVALUE);
      EXPECT_EQ(LoadLe16(b.data() + 2), TWFF_BMP);
      EXPECT_EQ(GetCap(&app, MSG_GET, ICAP_JPEGQUALITY, nullptr, nullptr), TWRC_FAILURE);
      EXPECT_EQ(Status(&app), TWCC_BADCAP);
    }
    ASSERT_EQ(Close(&app), TWRC_SUCCESS);
  }
}

TEST_F(FileFormats, EachFormatIsWrittenWholeAndAFileThatCannotBeMadeFails) {
  TW_IDENTITY app = Twain2App();
  ASSERT_EQ(Open(&app), TWRC_SUCCESS);
  struct Case { TW_UINT16 format; const char* name; std::string magic; } cases[] = {
      {TWFF_BMP, "p.bmp", "BM"}, {TWFF_TIFF, "p.tif", std::string("II*\0", 4)},
      {TWFF_JFIF, "p.jpg", "\xFF\xD8\xFF"}, {TWFF_PNG, "p.png", "\x89PNG\r\n\x1A\n"}};
  for (const Case& c : cases) {
    const std::string name = folder + "\\" + c.name;
    TW_UINT16 condition = 0;
    ASSERT_EQ(TransferTo(&app, name, c.format, &condition), TWRC_XFERDONE) << c.name;
    const std::vector<uint8_t> f = ReadFile(name);
    ASSERT_GE(f.size(), 64u) << c.name;
    EXPECT_EQ(std::string(f.begin(), f.begin() + c.magic.size()), c.magic) << c.name;
    if (c.format == TWFF_PNG) EXPECT_EQ(LoadBe32(&f[16]), 6u) << "IHDR width";
    if (c.format == TWFF_JFIF) EXPECT_EQ(std::string(f.begin() + 6, f.begin() + 11), std::string("JFIF\0", 5));
    // A folder that does not exist: the transfer fails, and no file appears.
    const std::string missing = folder + "\\no such folder\\" + c.name;
    EXPECT_EQ(TransferTo(&app, missing, c.format, &condition), TWRC_FAILURE) << c.name;
    EXPECT_EQ(condition, TWCC_OPERATIONERROR) << c.name;
    EXPECT_EQ(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES) << c.name;
  }
}

// ICAP_JPEGQUALITY set by the caller reaches the encoder: a low quality
// makes a smaller file than the default, and the highest a larger one.
TEST_F(FileFormats, JpegQualityFollowsTheCapability) {
  fake->pictures[0] = {1, 320, 240, 0, 0};
  TW_IDENTITY app = Twain2App();
  ASSERT_EQ(Open(&app), TWRC_SUCCESS);
  std::vector<size_t> sizes;
  for (int quality : {-99, 10, 100}) {  // -99: not set, the default
    if (quality != -99) ASSERT_EQ(SetCap(&app, ICAP_JPEGQUALITY, TWON_ONEVALUE, OneValue(TWTY_INT16, uint32_t(quality))), TWRC_SUCCESS);
    const std::string name = folder + "\\q" + std::to_string(sizes.size()) + ".jpg";
    TW_UINT16 condition = 0;
    ASSERT_EQ(TransferTo(&app, name, TWFF_JFIF, &condition), TWRC_XFERDONE) << quality;
    sizes.push_back(ReadFile(name).size());
  }
  EXPECT_LT(sizes[1], sizes[0]);
  EXPECT_GT(sizes[2], sizes[0]);
  EXPECT_EQ(SetCap(&app, ICAP_JPEGQUALITY, TWON_ONEVALUE, OneValue(TWTY_INT16, 101)), TWRC_FAILURE);
  EXPECT_EQ(Status(&app), TWCC_BADVALUE);
}

}  // namespace
