// The Select Source dialog and the stored default source.
#include "SelectSource.h"

#include <cstring>

#include "SelectSourceIds.h"

namespace dsm {
namespace {

struct DialogData {
  const std::vector<std::string>* names;
  size_t selected;
};

HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ThisModule), &module);
  return module;
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* data = reinterpret_cast<const DialogData*>(lParam);
      HWND list = GetDlgItem(dialog, IDC_SOURCE_LIST);
      // The list keeps the manager's order: item i is source i.
      for (const std::string& name : *data->names) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
      SendMessageA(list, LB_SETCURSEL, data->selected, 0);
      SetFocus(list);
      return FALSE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDOK || (id == IDC_SOURCE_LIST && HIWORD(wParam) == LBN_DBLCLK)) {
        const LRESULT chosen = SendDlgItemMessageA(dialog, IDC_SOURCE_LIST, LB_GETCURSEL, 0, 0);
        if (chosen != LB_ERR) EndDialog(dialog, chosen + 1);  // 0 is Cancel, -1 a dialog that failed
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

std::string Environment(const char* name, bool* set) {
  char value[512];
  const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  *set = n > 0 && n < sizeof value;
  return *set ? std::string(value, n) : std::string();
}

}  // namespace

SelectResult SelectSource(HWND owner, const std::vector<std::string>& names, size_t* index) {
  if (names.empty()) return SelectResult::kFailed;
  if (*index >= names.size()) *index = 0;
  bool set = false;
  const std::string answer = Environment("TAMBER_DSM_SELECT", &set);
  if (set) {
    if (answer == "ok") return SelectResult::kChosen;
    if (answer == "cancel") return SelectResult::kCancelled;
    if (answer.compare(0, 5, "name:") == 0) {
      for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == answer.substr(5)) {
          *index = i;
          return SelectResult::kChosen;
        }
    }
    return SelectResult::kFailed;
  }
  DialogData data{&names, *index};
  const INT_PTR chosen = DialogBoxParamA(ThisModule(), MAKEINTRESOURCEA(IDD_SELECT_SOURCE), owner, DialogProc,
                                         reinterpret_cast<LPARAM>(&data));
  if (chosen == 0) return SelectResult::kCancelled;
  if (chosen < 0 || static_cast<size_t>(chosen) > names.size()) return SelectResult::kFailed;
  *index = static_cast<size_t>(chosen - 1);
  return SelectResult::kChosen;
}

std::string StoredDefaultSource() {
  char path[MAX_PATH] = {};
  const DWORD n = GetProfileStringA("TWAIN", "Default Source", "", path, sizeof path);
  return n < sizeof path - 1 ? std::string(path, n) : std::string();
}

bool StoreDefaultSource(const std::string& path) {
  return WriteProfileStringA("TWAIN", "Default Source", path.c_str()) != FALSE;
}

}  // namespace dsm
