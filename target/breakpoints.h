// Execution break points: the table of the user's 15 break points (and the
// go command's temporary 16th), their emulator breaks, pass counts, the
// match of a stop against the table, the saved break-point list, the BP, BE,
// BD, BC, BS and BL commands and the lines of the break window.
#pragma once
#include <cstdint>

constexpr int UserBreakPoints = 15;
constexpr int BreakPointSlots = 16;   // the 16th holds the go command's temporary break

enum BreakPointState : uint8_t { BreakDisabled = 0, BreakEnabled = 1, BreakMarkedForClear = 2 };
constexpr uint16_t NoSourceModule = 0xFFFF;

struct BreakPointEntry {
    uint32_t Address;
    uint16_t Module;      // module record number of the address's line, NoSourceModule none
    uint16_t Line;
    uint16_t PassCount;   // arrivals still needed; 0 or 1 stops at the next arrival
    uint8_t State;        // BreakPointState
    uint32_t Command;     // NameHandle of the command text, 0 none
    uint32_t LineIndex;   // source view: the line position found for the line
    uint32_t Origin;      // NameHandle of the address as BP was given it (a name, name+offset,
                          // file:line, a number), 0 for one set at an address (the code view);
                          // saved as it stands so that a rebuilt program finds it again
};

struct BreakPointTableRec {
    BreakPointEntry Entries[BreakPointSlots];
    int16_t Count;
};
extern BreakPointTableRec BreakPointTable;

// 1-based number of the entry that stopped the target, 0 none.
extern uint16_t BreakHitNumber;
void SetHitBreakNumber(uint16_t number);
// Applied to the PC and the entry addresses when a stop is matched.
extern uint32_t BreakAddressMask;
// The saved list text (BS), 0 none; the symbol store carries it across a reset.
extern uint32_t BreakPointSaveHandle;
// The command text of the break point that stopped the target, for the
// command reader to run next (empty when none).
extern char PendingBreakCommand[1024];

// Table operations.
void AddBreakPoint(uint32_t address, uint16_t passCount, int withCommand);
// 1 when no entry has the address.
int RemoveBreakPoint(uint32_t address);
void SetEmulatorBreak(uint32_t address);
void RemoveEmulatorBreak(uint32_t address);
void SetAllBreakpoints();
void RemoveAllBreakpoints();
// Empties the table (the emulator breaks are the caller's).
void ClearBreakPointTable();
// 1-based number of the enabled user entry at address, 0 none.
int EnabledBreakAt(uint32_t address);

// The go command's temporary entry behind the user's entries; removing it
// keeps the emulator break of a user's entry or the system-call entry at the
// same address. Adding returns 0 (and adds nothing) when the unit refuses the
// break; the refusal is then posted.
int AddTemporaryBreak(uint32_t address);
void RemoveTemporaryBreak();

// After every stop: 1 when the run is to continue (a pass count not reached).
int CheckBreakPointHit();
int CountBreakPass(int entry);
// After a single step: 1 when a break point stops stepping.
int StopAtBreakPointOrEscape();

// Forms of FormatBreakLocation.
enum BreakLocationForm : int { LocationColumn = 0, LocationSaved = 1, LocationWithAddress = 2 };
void FormatBreakLocation(char* text, uint32_t address, int form);

int BreakWindowLineCount();
void FormatBreakWindowLine(char* buffer, int n);
void ListBreakPoints();
// The user's break points in the table (the temporary break not counted).
int UserBreakPointCount();
void SaveBreakPoints(int quiet);
void LoadBreakPoints();
// The saved list entered again without a listing (a load that read the
// program anew keeps the user's break points by their text).
void ReplaySavedBreakPoints();

// Commands: BP, and BE, BD, BC, BS, BL (one code, told apart by the keyword).
void CmdBP();
void CmdBreakSwitch();

// An empty break-point table and no pending break command.
void ResetBreakPoints();
