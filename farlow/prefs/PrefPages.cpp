// The Connection Setup, Display Setup and Transfer Resolution pages.
#include "farlow/prefs/PrefPages.h"

#include "farlow/core/CameraConnection.h"
#include "farlow/core/UserInterface.h"
#include "farlow/prefs/PrefRules.h"
#include "framework/Module.h"
#include "hestrum/ResourceIds.h"

namespace {

constexpr int kDisplayEdits[8] = {IDC_PDISP_RED_X,   IDC_PDISP_RED_Y,  IDC_PDISP_GREEN_X, IDC_PDISP_GREEN_Y,
                                  IDC_PDISP_BLUE_X,  IDC_PDISP_BLUE_Y, IDC_PDISP_GAMMA,   IDC_PDISP_WHITE_TEMP};

using settings::ColoursOf;
using settings::SetColours;

bool CameraOrDriverOpen(const CCameraConnection& c) { return c.m_state == kCameraOpen || c.m_state == kDriverNoCamera; }

bool Clicked(UINT code) { return code == BN_CLICKED; }

}  // namespace

CWnd* CPrefPage::ReportOwner() {
  if (m_hWnd) return this;
  CPropertySheet* sheet = Sheet();
  return sheet && sheet->m_hWnd ? sheet->GetParent() : nullptr;
}

// ---- Connection Setup ------------------------------------------------------------

CPrefCom::CPrefCom(CCameraConnection* connection)
    : CPrefPage(IDD_PREF_COM, connection),
      m_port(connection->m_current.ComPort),
      m_speed(connection->m_current.BaudRate) {}

BOOL CPrefCom::OnInitDialog() {
  CPrefPage::OnInitDialog();  // the speed list comes from the template's initialisation data
  m_port = m_connection->m_current.ComPort;
  m_speed = m_connection->m_current.BaudRate;
  for (size_t n = 0; n < m_portNames.size(); ++n) m_portNames[n] = AfxLoadString(static_cast<UINT>(IDS_PORT_AUTO + n));
  m_portList.SubclassDlgItem(IDC_PCOM_PORT, this);
  m_speedList.SubclassDlgItem(IDC_PCOM_SPEED, this);
  Refresh();
  return TRUE;
}

std::string CPrefCom::PortText(int n) const {
  if (n >= 0 && static_cast<size_t>(n) < m_portNames.size()) return m_portNames[static_cast<size_t>(n)];
  return prefs::PortName(n, m_portNames[1]);
}

void CPrefCom::Refresh() {
  if (!m_hWnd) return;
  const std::vector<int> offered = prefs::OfferedPorts(m_connection->m_portAvailable, CCameraConnection::kPortEntries);
  m_portList.ResetContent();
  for (int n : offered) m_portList.AddString(PortText(n));
  m_portList.SetCurSel(prefs::PortEntryFor(offered, m_port));
  m_speedList.SetCurSel(prefs::SpeedEntryFor(m_speed));
}

BOOL CPrefCom::OnCommand(UINT id, UINT code, HWND control) {
  if (id == IDC_PCOM_APPLY && Clicked(code)) {
    OnApplyButton();
    return TRUE;
  }
  return CPrefPage::OnCommand(id, code, control);
}

void CPrefCom::OnApplyButton() {
  const int portEntry = m_portList.GetCurSel();
  const int speedEntry = m_speedList.GetCurSel();
  if (portEntry == CB_ERR || speedEntry == CB_ERR) return;
  // The port is found by the entry's text, as the list shows only some ports.
  const std::string text = m_portList.GetLBText(portEntry);
  int16_t port = 0;
  for (int n : prefs::OfferedPorts(m_connection->m_portAvailable, CCameraConnection::kPortEntries))
    if (PortText(n) == text) {
      port = static_cast<int16_t>(n);
      break;
    }
  m_port = port;
  m_speed = prefs::SpeedForEntry(speedEntry);
}

int16_t CPrefCom::Commit(int32_t&) {
  SettingsRecord& current = m_connection->m_current;
  if (current.ComPort == m_port && current.BaudRate == m_speed) return 0;
  current.ComPort = m_port;
  current.BaudRate = m_speed;
  // The camera keeps its line until its next command, which reopens it.
  if (m_connection->m_state == kCameraOpen) m_connection->m_reconnect = 1;
  return 0;
}

// ---- Display Setup ---------------------------------------------------------------

CPrefDisplay::CPrefDisplay(CCameraConnection* connection)
    : CPrefPage(IDD_PREF_DISPLAY, connection), m_values(ColoursOf(connection->m_current)) {}

BOOL CPrefDisplay::OnInitDialog() {
  CPrefPage::OnInitDialog();
  m_values = ColoursOf(m_connection->m_current);
  Refresh();
  return FALSE;  // the focus is on the gamma edit
}

void CPrefDisplay::ShowValues(const std::array<double, 8>& values) {
  if (!m_hWnd) return;
  for (int i = 0; i < 8; ++i) SetDlgItemText(kDisplayEdits[i], prefs::DisplayValueText(i, values[static_cast<size_t>(i)]));
  ::SetFocus(GetDlgItem(IDC_PDISP_GAMMA));
}

BOOL CPrefDisplay::OnCommand(UINT id, UINT code, HWND control) {
  if (id == IDC_PDISP_RESET && Clicked(code)) {
    OnResetToDefault();
    return TRUE;
  }
  if (id == IDC_PDISP_APPLY && Clicked(code)) {
    OnApplyButton();
    return TRUE;
  }
  return CPrefPage::OnCommand(id, code, control);
}

void CPrefDisplay::OnResetToDefault() { ShowValues(ColoursOf(m_connection->m_saved)); }

void CPrefDisplay::OnApplyButton() {
  std::array<std::string, 8> texts;
  for (int i = 0; i < 8; ++i) texts[static_cast<size_t>(i)] = GetDlgItemText(kDisplayEdits[i]);
  const prefs::DisplayCheck check = prefs::CheckDisplayTexts(texts);
  if (check.errorField < 0) {
    m_values = check.values;
    return;
  }
  CCameraConnection::User().InfoBox(this, AfxLoadString(IDS_CAPTION_OUT_OF_RANGE),
                                    AfxLoadString(prefs::OutOfRangeMessageFor(check.errorField)));
  ::SetFocus(GetDlgItem(kDisplayEdits[check.errorField]));
}

int16_t CPrefDisplay::Commit(int32_t& displayChanged) {
  SettingsRecord& current = m_connection->m_current;
  const std::array<double, 8> previous = ColoursOf(current);
  if (previous == m_values) return 0;
  SetColours(current, m_values);
  int16_t rc = 0;
  if (CameraOrDriverOpen(*m_connection)) {
    rc = m_connection->ApplyDisplaySettings(1);
    if (rc) {
      SetColours(current, previous);
      // The connection's processing record was filled with the refused
      // values; take back what the driver still holds, so that the next
      // picture is processed with the values in force.
      m_connection->ReadImageProcessing();
    } else {
      displayChanged = 1;
    }
  }
  return m_connection->ReportError(ReportOwner(), rc);
}

// ---- Transfer Resolution ---------------------------------------------------------

CPrefXfer::CPrefXfer(CCameraConnection* connection)
    : CPrefPage(IDD_PREF_XFER, connection), m_index(connection->m_current.TransferSize) {}

BOOL CPrefXfer::OnInitDialog() {
  CPrefPage::OnInitDialog();
  m_index = m_connection->m_current.TransferSize;
  Refresh();
  return FALSE;  // the focus is on the chosen size
}

void CPrefXfer::Refresh() {
  if (!m_hWnd) return;
  // A size the list does not have shows as the first; only Apply takes it.
  const int shown = m_index >= 0 && m_index <= 3 ? m_index : 0;
  ::CheckRadioButton(m_hWnd, IDC_PXFER_1280, IDC_PXFER_320, IDC_PXFER_1280 + shown);
  ::SetFocus(GetDlgItem(IDC_PXFER_1280 + shown));
}

BOOL CPrefXfer::OnCommand(UINT id, UINT code, HWND control) {
  if (id == IDC_PXFER_APPLY && Clicked(code)) {
    OnApplyButton();
    return TRUE;
  }
  return CPrefPage::OnCommand(id, code, control);
}

void CPrefXfer::OnApplyButton() {
  for (int id = IDC_PXFER_1280; id <= IDC_PXFER_320; ++id)
    if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED) {
      m_index = static_cast<int16_t>(id - IDC_PXFER_1280);
      return;
    }
}

int16_t CPrefXfer::Commit(int32_t&) {
  SettingsRecord& current = m_connection->m_current;
  int16_t rc = 0;
  if (m_index != current.TransferSize) {
    const int16_t previous = current.TransferSize;
    current.TransferSize = m_index;
    if (CameraOrDriverOpen(*m_connection)) {
      rc = m_connection->ApplyDisplaySettings(2);
      if (rc) current.TransferSize = previous;
    }
  }
  return m_connection->ReportError(ReportOwner(), rc);
}
