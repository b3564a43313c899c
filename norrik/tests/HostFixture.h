// What the host tests of the driver share: a fresh emulated camera in a scratch
// folder, the in-process line to it, and the driver opened over that line.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "CameraModel.h"
#include "Loopback.h"
#include "norrik/Norrik.h"
#include "norrik/driver/Driver.h"

namespace hosttest {

using namespace norrik::proto;

class CameraFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/norrik-host-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    camera = std::make_unique<tamber::CameraModel>(dir + "/state");
    std::string error;
    ASSERT_TRUE(camera->Load(error)) << error;
    line = std::make_unique<tamber::LoopbackLine>(*camera);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir;
  std::unique_ptr<tamber::CameraModel> camera;
  std::unique_ptr<tamber::LoopbackLine> line;
};

// The line the driver opens: the fixture's in-process line.
using tamber::BorrowedLine;
using tamber::gLine;
using tamber::OpenLoopback;

class DriverHostTest : public CameraFixture {
 protected:
  void SetUp() override {
    CameraFixture::SetUp();
    gLine = line.get();
    norrik::SetChannelOpener(&OpenLoopback);
    int16_t version = NRK_VERSION;
    ASSERT_EQ(NrkOpenDriver(&version, &driver), NRK_OK);
    block.driver = &driver;
    block.port = 1;
    block.mode = NRK_MODE_CAMERA;
    block.speed = 2304;
    ASSERT_EQ(NrkOpenCamera(&block), NRK_OK);
  }
  void TearDown() override {
    EXPECT_EQ(NrkCloseDriver(&driver), NRK_OK);
    norrik::SetChannelOpener(nullptr);
    CameraFixture::TearDown();
  }
  NrkDriverBlock driver{};
  NrkCameraBlock block{};
};

}  // namespace hosttest
