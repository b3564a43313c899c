// Error reporting: the report table turned into message boxes and the
// Communication Error dialog, with every text from the resource library.
#include "farlow/window/ErrorReport.h"

#include "farlow/core/AcquireHost.h"
#include "farlow/core/AcquireWindowBase.h"
#include "farlow/window/CommErrorDlg.h"
#include "farlow/core/ReportTable.h"
#include "framework/Module.h"
#include "hestrum/ResourceIds.h"

namespace {

CWnd* OwnerOrAcquireWindow(CWnd* owner) {
  if (owner) return owner;
  CAcquireHost* app = CAcquireHost::Current();
  return app ? app->m_acquireWindow : nullptr;
}

int ShowBox(CWnd* owner, const std::string& caption, const std::string& text, UINT style) {
  owner = OwnerOrAcquireWindow(owner);
  const std::string title = caption.empty() ? AfxLoadString(IDS_CAPTION_PRODUCT) : caption;
  ::MessageBeep(static_cast<UINT>(-1));
  return ::MessageBoxA(CWnd::SafeHwnd(owner), text.c_str(), title.c_str(), style | MB_TASKMODAL);
}

}  // namespace

void InfoBox(CWnd* owner, const std::string& caption, const std::string& text) {
  ShowBox(owner, caption, text, MB_OK | MB_ICONINFORMATION);
}

int AskBox(CWnd* owner, const std::string& caption, const std::string& text, UINT style) {
  return ShowBox(owner, caption, text, style);
}

int16_t ReportError(CWnd* owner, int16_t code) {
  // A failure to show the report never changes the code, and nothing thrown
  // while showing it reaches the caller.
  try {
    const ReportEntry entry = LookupReport(code);
    switch (entry.kind) {
      case ReportKind::kSilent: break;
      case ReportKind::kCommDialog: {
        CCommErrorDlg dialog(OwnerOrAcquireWindow(owner));
        dialog.DoModal();
        break;
      }
      case ReportKind::kMessage: {
        const std::string caption = entry.captionId ? AfxLoadString(entry.captionId) : std::string();
        std::string text = AfxLoadString(entry.messageId);
        if (entry.withCode) text = FormatWithCode(text, code);
        InfoBox(owner, caption, text);
        break;
      }
    }
  } catch (...) {
  }
  return code;
}
