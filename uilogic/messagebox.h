// The one service behind every message box, beep and help request of the
// windowed program. With DELVARO_BOXES=FILE each box appends a line
// "caption|text" (UTF-8, line feeds written as "\n") to FILE; with
// DELVARO_ANSWERS=ok,cancel,yes,no,... the boxes take those answers in order
// without showing (OK or Yes once the list has run out). Help logs
// "HELP|context"; as no help text is installed, the user is shown a box
// that says so (not when the boxes are scripted).
//
// Texts come in code page 932, as the rest of the program keeps them.
#pragma once
#include <cstdint>
#include <string>

// Box styles (the bits of the platform's message-box call).
enum BoxStyle : unsigned {
    BoxOk = 0, BoxOkCancel = 1, BoxYesNoCancel = 3, BoxYesNo = 4,
    BoxIconStop = 0x10, BoxIconQuestion = 0x20, BoxIconExclamation = 0x30, BoxIconInformation = 0x40,
    BoxDefButton2 = 0x100, BoxTaskModal = 0x2000,
};
enum BoxAnswer : int { AnswerOk = 1, AnswerCancel = 2, AnswerYes = 6, AnswerNo = 7 };

// Shows a box (or logs it and takes the next scripted answer) and returns the answer.
int ShowMessageBox(const char* text, const char* caption, unsigned style);
// The beep of the windowed program (the core's SysBeepHook).
void BoxBeep();
// The help request for a context number.
void ShowHelpContext(uint32_t context);

// The window side's way to show a real box; null shows none (the answer is
// then the default: OK, or Yes for a yes/no box).
extern int (*BoxPresenter)(const std::string& textUtf8, const std::string& captionUtf8, unsigned style);

// The window side's real beep; null sounds none.
extern void (*BeepPresenter)();

// Reads DELVARO_BOXES and DELVARO_ANSWERS again (tests change them).
void ReloadBoxSettings();
