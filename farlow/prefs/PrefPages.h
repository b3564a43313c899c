// The three pages of the Preferences sheet: Connection Setup (serial port and
// speed), Display Setup (the monitor's phosphor chromaticities, gamma and
// white temperature) and Transfer Resolution. Each keeps its own copy of its
// values; its Apply button moves what the user chose into that copy, and
// Commit moves the copy into the camera connection.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "framework/CommonControls.h"
#include "framework/PropertySheet.h"

class CCameraConnection;

class CPrefPage : public CPropertyPage {
 public:
  CPrefPage(UINT templateId, CCameraConnection* connection) : CPropertyPage(templateId), m_connection(connection) {}
  // Shows the page's copy in its controls.
  virtual void Refresh() = 0;
  // Moves the page's copy into the connection; 0 or the reported failure.
  virtual int16_t Commit(int32_t& displayChanged) = 0;

 protected:
  // The owner of what a page reports: the page, or the sheet's host while
  // the page was never shown.
  CWnd* ReportOwner();
  CCameraConnection* m_connection;  // not owned
};

class CPrefCom : public CPrefPage {
 public:
  explicit CPrefCom(CCameraConnection* connection);
  void Refresh() override;
  int16_t Commit(int32_t& displayChanged) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(UINT id, UINT code, HWND control) override;
  virtual void OnApplyButton();

  std::array<std::string, 5> m_portNames;  // "Auto Search", "COM 1" ... "COM 4"
  // The list text of port n: its string for 0-4, "COM 1" renumbered beyond.
  std::string PortText(int n) const;
  int16_t m_port;
  int16_t m_speed;  // hundreds of bit/s

 private:
  CComboBox m_portList, m_speedList;
};

class CPrefDisplay : public CPrefPage {
 public:
  explicit CPrefDisplay(CCameraConnection* connection);
  void Refresh() override { ShowValues(m_values); }
  int16_t Commit(int32_t& displayChanged) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(UINT id, UINT code, HWND control) override;
  // Shows eight values (edit order) and puts the focus on the gamma edit.
  virtual void ShowValues(const std::array<double, 8>& values);
  virtual void OnResetToDefault();
  virtual void OnApplyButton();

  // RedX, RedY, GrnX, GrnY, BluX, BluY, gamma, white temperature.
  std::array<double, 8> m_values;
};

class CPrefXfer : public CPrefPage {
 public:
  explicit CPrefXfer(CCameraConnection* connection);
  void Refresh() override;
  int16_t Commit(int32_t& displayChanged) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(UINT id, UINT code, HWND control) override;
  virtual void OnApplyButton();

  int16_t m_index;  // transfer size 0-3
};
