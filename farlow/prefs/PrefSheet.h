// CPrefSheet: the Preferences property sheet, embedded in its host dialog,
// with the Connection Setup, Display Setup and Transfer Resolution pages.
#pragma once
#include "farlow/core/SettingsValues.h"
#include "farlow/prefs/PrefPages.h"

class CPrefSheet : public CPropertySheet {
 public:
  CPrefSheet(CCameraConnection* connection, CWnd* parent);

  // Commits the pages, Connection Setup, then Transfer Resolution, then
  // Display Setup; the first failure ends it and is returned.
  virtual int16_t ApplyAll(int32_t& displayChanged);

  int OnCreate(CREATESTRUCTA* cs) override;
  BOOL OnInitDialog() override;
  // A click in the sheet (on a tab, say) shows the active page's copy
  // again: typing not taken with the page's Apply button is dropped.
  BOOL OnNotify(NMHDR* header, LRESULT* result) override;

  CPrefCom m_com;
  CPrefDisplay m_display;
  CPrefXfer m_xfer;
  SettingsRecord m_settings{};  // the connection's settings when the sheet initialised

 private:
  CCameraConnection* m_connection;  // not owned
};
