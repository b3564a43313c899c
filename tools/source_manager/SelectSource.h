// The source manager's Select Source dialog and the default source that it
// keeps for every application: the path of the chosen source file, in
// WIN.INI's [TWAIN] section under "Default Source", where the Windows
// source manager keeps it.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace dsm {

// What MSG_USERSELECT does: show the dialog, or answer without it.
enum class SelectResult { kChosen, kCancelled, kFailed };

// Lets the user choose one of `names`, with `*index` selected first; on
// kChosen *index is the chosen one. TAMBER_DSM_SELECT, when set, answers
// without a dialog: "ok" takes the selection as it is, "cancel" cancels,
// "name:PRODUCT" chooses the source of that product name.
SelectResult SelectSource(HWND owner, const std::vector<std::string>& names, size_t* index);

// The stored default source's path ("" when none is stored), and storing one.
std::string StoredDefaultSource();
bool StoreDefaultSource(const std::string& path);

}  // namespace dsm
