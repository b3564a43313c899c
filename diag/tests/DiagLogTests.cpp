// The diagnostic log: nothing is written while it is off, lines carry time,
// process and module, the file starts afresh past its limit, and a file that
// cannot be written switches the log off without a fault.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "diag/DiagLog.h"

namespace {

class DiagLog : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/diag-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    path = dir + "/trace.log";
    unsetenv("TAMBER_LOG");
    unsetenv("TAMBER_LOG_LIMIT_KB");
    diag::Reset();
  }
  void TearDown() override {
    diag::Reset();
    unsetenv("TAMBER_LOG");
    unsetenv("TAMBER_LOG_LIMIT_KB");
    std::filesystem::remove_all(dir);
  }
  std::vector<std::string> Lines() const {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string s; std::getline(in, s);) lines.push_back(s);
    return lines;
  }
  std::string dir, path;
};

TEST_F(DiagLog, OffWritesNothingAndOnlyTestsItsFlag) {
  DIAG_LOG("Norrik", "never %d", 1);
  EXPECT_EQ(diag::gState, diag::kOff);  // looked up once: no file named
  EXPECT_FALSE(std::filesystem::exists(path));
  setenv("TAMBER_LOG", path.c_str(), 1);
  DIAG_LOG("Norrik", "still never");  // the lookup is not repeated
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(DiagLog, LinesCarryTimeProcessModuleAndText) {
  setenv("TAMBER_LOG", path.c_str(), 1);
  DIAG_LOG("Glimmet", "DG_CONTROL/DAT_IDENTITY/MSG_OPENDS -> TWRC %d TWCC %d", 0, 0);
  DIAG_LOG("Norrik", "%s", std::string(3000, 'x').c_str());  // cut, still one line
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  const std::regex form(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} +(\d+) Glimmet DG_CONTROL/DAT_IDENTITY/MSG_OPENDS -> TWRC 0 TWCC 0)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0], m, form)) << lines[0];
  EXPECT_EQ(std::stoul(m[1]), static_cast<unsigned long>(getpid()));
  EXPECT_LT(lines[1].size(), 1200u);
  EXPECT_NE(lines[1].find("Norrik  xxx"), std::string::npos);
}

TEST_F(DiagLog, StartsAfreshPastItsLimit) {
  setenv("TAMBER_LOG", path.c_str(), 1);
  setenv("TAMBER_LOG_LIMIT_KB", "1", 1);
  for (int i = 0; i < 40; ++i) DIAG_LOG("Farlow", "line %02d %s", i, std::string(60, '.').c_str());
  const auto size = std::filesystem::file_size(path);
  EXPECT_LE(size, 1024u);
  const auto lines = Lines();
  ASSERT_GE(lines.size(), 2u);
  // The last restart's note leads the file, and the newest line is kept.
  bool noted = false;
  for (const auto& l : lines) noted |= l.find("log started afresh: it reached its limit of 1024 bytes") != std::string::npos;
  EXPECT_TRUE(noted);
  EXPECT_NE(lines.back().find("line 39"), std::string::npos) << lines.back();
}

TEST_F(DiagLog, UnwritableFileSwitchesTheLogOff) {
  const std::string bad = dir + "/no-such-folder/trace.log";
  setenv("TAMBER_LOG", bad.c_str(), 1);
  DIAG_LOG("Farlow", "lost");
  EXPECT_EQ(diag::gState, diag::kOff);
  EXPECT_FALSE(std::filesystem::exists(bad));
}

TEST(DiagLimit, TextGivesBytesOrTheDefault) {
  const struct {
    const char* text;
    uint64_t bytes;
  } cases[] = {{"", diag::kDefaultLimitBytes}, {"1", 1024}, {"64", 65536}, {"0", diag::kDefaultLimitBytes},
               {"-5", diag::kDefaultLimitBytes}, {"12kb", diag::kDefaultLimitBytes},
               {"99999999999", diag::kDefaultLimitBytes}};
  for (const auto& c : cases) EXPECT_EQ(diag::LimitFromText(c.text), c.bytes) << '"' << c.text << '"';
}

}  // namespace
