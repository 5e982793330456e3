// The operations the windowed frame, its menus and its dialogs ask of the
// engine, beyond the windows' own (engineops.h): the program's start and end,
// the load, the inspect window's title, the register dialog and the option
// dialog over a settings procedure's table. Each is one thing the frame does.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct OptionItem;

// --- The program's start and end ----------------------------------------------
// The frame's windows can search (the search request of the code and
// command windows): the engine's window search becomes the search hook.
void InstallWindowSearch();
// The process's exit status once the event loop returned `result`: a core
// that ended by an exception or an abort nothing caught turns a clean end
// into status 3.
int ProgramExitStatus(int result);
// The set-up program runs when the program has ended (or does not).
void RunSetupAtExit(bool on);
// Flash memory has writes buffered that have not reached the target: the
// exit question says so.
bool FlashWritesPending();
// The file the memo window edits; "" when the memo is read-only (another
// instance of the directory has it).
std::string MemoWindowFile();
// Row `i` of the program's version information (the about box, the project
// file's version strings): false past its last row.
bool ProgramVersionRow(size_t i, const char** key, const char** value);

// --- The frame's menus ------------------------------------------------------------
// The start-up options chose the tool chain whose program files are ELF
// files: the load dialog offers those.
bool ProgramFilesAreElf();
// After the load service: false when the load went well. Else the error the
// core posted is taken, and `message` is its text without the line break and
// blanks in front (or the emulator's last text, or "error N" when the core
// gave none); the frame shows it and then ends the load's progress display.
bool TakeLoadError(std::string* message);
void EndFailedLoadProgress();
// The inspect window's title ends in where the inspected value stands: "(r6)"
// or "(@0000fe00)"; "" when the last value shown has no place.
std::string InspectedValuePlace();

// --- The register dialog -------------------------------------------------------------
// The longest text the dialog's edit takes.
constexpr int RegisterEditLimit = 128;
// Register row `row`'s value as the dialog's edit shows it first.
std::string RegisterRowText(int row);
// Row `row` takes the value `text`; false when it is no register value
// (nothing is written, the parse error is left set).
bool SetRegisterRowText(int row, const std::string& text);

// --- The option dialog over an option table --------------------------------------------
// The value of an item's variable, read and written with the width of the
// item's kind.
uint32_t OptionItemValue(const OptionItem& item);
void SetOptionItemValue(const OptionItem& item, uint32_t value);
// The text of a value item as the dialog's edit shows it: the item's prefix
// and the value in the form the parser reads back (ReadOptionValueText).
std::string OptionItemValueText(const OptionItem& item);
