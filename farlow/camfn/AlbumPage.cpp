// The camera functions' album page (CCmAlbum): the names of the camera's
// eight albums, checked here and uploaded with the page's Upload button.
#include <cstring>
#include <string>

#include "farlow/camfn/CameraPages.h"
#include "farlow/core/CameraConnection.h"
#include "farlow/core/DriverApi.h"
#include "farlow/core/PictureInfo.h"
#include "farlow/core/WaitCursor.h"
#include "hestrum/ResourceIds.h"

using namespace camfn;

namespace {
constexpr int16_t kErrAlbumName = -1104;
}  // namespace

CCmAlbum::CCmAlbum() : CPropertyPage(IDD_CM_ALBUM) {}

BOOL CCmAlbum::OnInitDialog() {
  const BOOL result = CPropertyPage::OnInitDialog();
  if (m_albumNames) {
    for (int i = 0; i < NRK_AVAILABLE_ALBUMS; ++i) {
      const int id = IDC_ALBUM_NAME1 + i;
      ::SendDlgItemMessageA(m_hWnd, id, EM_LIMITTEXT, NRK_ALBUM_NAME_SIZE - 1, 0);
      char name[NRK_ALBUM_NAME_SIZE];
      CopyBounded(name, sizeof name, m_albumNames + NRK_ALBUM_NAME_SIZE * i, NRK_ALBUM_NAME_SIZE - 1);
      SetDlgItemText(id, name);
    }
  }
  return result;
}

bool CCmAlbum::CheckAlbumName(const char* text, size_t length) { return IsValidAlbumName(text, length); }

void CCmAlbum::OnUpload() {
  CCameraConnection* c = CameraFunctionsConnection();
  if (!c || !c->m_camera) return;
  int16_t rc = 0;
  int refused = -1;
  {
    CWaitCursor wait;
    char names[kAlbumNamesSize] = {};
    for (int i = 0; i < NRK_AVAILABLE_ALBUMS && refused < 0; ++i) {
      // The whole text, so that a name longer than the camera takes is refused, not cut.
      const std::string text = GetDlgItemText(IDC_ALBUM_NAME1 + i);
      if (CheckAlbumName(text.c_str(), text.size()))
        std::memcpy(names + NRK_ALBUM_NAME_SIZE * i, text.data(), text.size());
      else
        refused = i;
    }
    if (refused < 0) {
      rc = Nrk().AlbumSetAvailable(c->m_camera.get(), names);
      if (!rc) rc = Nrk().AlbumGetAvailable(c->m_camera.get(), names);
      if (!rc)
        if (auto* host = dynamic_cast<CCameraPagesHost*>(Sheet())) rc = host->RefreshAlbums(names);
      if (rc == NRK_ERR_PARAM) rc = kErrAlbumName;
    }
  }
  if (refused >= 0) {
    // Nothing reached the camera; the user corrects the name where it is.
    c->ReportError(this, kErrAlbumName);
    ::SetFocus(GetDlgItem(IDC_ALBUM_NAME1 + refused));
    return;
  }
  c->ReportError(this, rc);
}

BOOL CCmAlbum::OnCommand(UINT id, UINT code, HWND control) {
  if (code == BN_CLICKED && id == IDC_ALBUM_UPLOAD) {
    OnUpload();
    return TRUE;
  }
  return CPropertyPage::OnCommand(id, code, control);
}
