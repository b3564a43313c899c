// The error reporter and the two message-box functions of the acquire library.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

class CWnd;

// Shows the message box or the Communication Error dialog the code calls for,
// or nothing; returns the code unchanged. A null owner means the acquire window.
int16_t ReportError(CWnd* owner, int16_t code);

// Beep, then a task-modal information box with an OK button. An empty caption
// means the product caption; a null owner means the acquire window.
void InfoBox(CWnd* owner, const std::string& caption, const std::string& text);
// Beep, then a task-modal box with the given style; returns the button pressed.
int AskBox(CWnd* owner, const std::string& caption, const std::string& text, UINT style);
