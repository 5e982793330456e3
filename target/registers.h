// The register image of the target CPU, the copy last known to be in the
// emulator, the static register table, and RegisterAccess, the one procedure
// that reads, writes, parses and formats registers (the R, STAT and NDP
// commands, register assignments, the register window's lines and dialog).
#pragma once
#include <cstdint>

// RegisterImage: r0..r31, the PC, one spare word, then 32 system-register
// slots (a system register's slot is given by its table row).
constexpr int RegImagePc = 32;
constexpr int RegImageSpare = 33;
constexpr int RegImageSystem = 34;
constexpr int RegisterImageWords = 66;
extern uint32_t RegisterImage[RegisterImageWords];

// RegisterShadow: the 45 words of the library's read-all-registers call, in
// its order: r0..r31, PC, EIPC, EIPSW, FEPC, FEPSW, ECR, PSW, ASID, CTPC,
// CTPSW, two words no register uses, CTBP (a 180-byte wire record).
constexpr int RegisterShadowWords = 45;
extern uint32_t RegisterShadow[RegisterShadowWords];
static_assert(sizeof(RegisterShadow) == 180, "the read-all-registers record is 180 bytes");

// One field of a PSW-like register. Kinds 0/1: one-bit flags of the low/high
// word (Name); kinds 2/3: a multi-bit field whose ValueNames[0] is the field
// name and ValueNames[1..] name the values 0, 1, ... A null Name ends a list.
struct PswFieldDesc {
    const char* Name;
    const char* const* ValueNames;
    int16_t Kind;
    uint32_t Mask;
};

enum RegisterKind : uint16_t { RegReadWrite = 0, RegReadOnly = 1, RegFieldsWritable = 3, RegFieldsReadOnly = 4 };
constexpr int16_t RegNoWord = -1;

// One row of RegisterTable.
struct RegisterDesc {
    const char* Name;          // upper case
    const char* Alias;         // "" for none
    uint16_t Kind;             // RegisterKind
    int16_t ImageWord;         // index into RegisterImage
    int16_t HighWord;          // index of a 64-bit register's high word, RegNoWord
    int16_t Number;            // emulator register number
    int16_t ShadowWord;        // index into RegisterShadow
    int16_t ShadowHigh;        // RegNoWord
    const PswFieldDesc* Fields;
};

constexpr int RegisterRows = 43;
constexpr int RegRowPc = 32;
constexpr int RegRowFirstSystem = 33;
constexpr int SystemGroupMembers = 10;
extern const RegisterDesc RegisterTable[RegisterRows];
extern const PswFieldDesc PswFieldTable[9];

// Two-letter aliases the evaluator and the line assembler accept.
struct RegisterAliasRow {
    const char* Text;
    uint16_t Number;
};
extern const RegisterAliasRow RegisterAliasTable[6];

// Register-window options (kept with the window options of the project file).
enum RegWindowOption : uint16_t {
    RegOptDecimal = 0x0001, RegOptMemoryWord = 0x0002, RegOptSymbol = 0x0004,
    RegOptSystemGroup = 0x0100, RegOptFloatGroup = 0x0200, RegOptExtGroup = 0x0400, RegOpt64Bit = 0x1000,
};
extern uint16_t RegWindowOptions;
// First (heading) line of the system, extension and floating-point groups, or 65535.
extern uint16_t RegWindowGroupLines[3];
constexpr uint16_t NoGroupLine = 65535;

// The flag of RegisterAccess: the system-register group (value = member 0..9, -1 all).
constexpr uint16_t RegSystemGroupFlag = 0x100;
// Modes of RegisterAccess.
enum RegisterAccessMode : int {
    RegModeToControl = 0, RegModeFromControl = 2, RegModeParse = 3, RegModeDialog = 4, RegModePrint = 5,
    RegModeEnter = 6, RegModeSync = 7,
};
// Sub-operations of mode 7 (in the flag).
enum RegisterSyncOp : uint16_t {
    RegSyncGroupLines = 0, RegSyncWrite = 1, RegSyncRead = 2, RegSyncZero = 3, RegSyncIncrement = 4,
    RegSyncDecrement = 5,
};

// The edit control of the one-register dialog as RegisterAccess sees it in
// modes 0 and 2: the control's text.
constexpr int RegisterControlTextSize = 129;
struct RegisterControlRec {
    char Text[RegisterControlTextSize];
};

// The dialog of one register (mode 4) is run by the user interface through
// the host's RunRegisterDialog hook (base/hosthooks.h).

// dialog: a RegisterControlRec for modes 0 and 2, else null.
int32_t RegisterAccess(void* dialog, uint16_t flag, int mode, int32_t value);

// Groups without registers on this CPU: they return 1 in every mode.
int32_t ExtRegisterGroup(void* dialog, uint16_t flag, int mode, int32_t value);
int32_t NdpRegisterGroup(void* dialog, uint16_t flag, int mode, int32_t value);
void RefreshExtraRegisters();

// The register number of a two-letter alias at text, or 65535.
uint16_t ParseRegisterAlias(const char* text);

// A register assignment statement "_name=value" (the text at the parse
// pointer). Returns 1 when it named a register (done or failed with an error
// of its own), 0 when no register was named (the error flag is then set and
// the statement is a symbol assignment).
int AssignRegisterStatement(const char* text);

// The register window's line builders.
int LayoutRegWindow();
void FormatRegWindowLine(char* buffer, int line);
int EditRegWindowLine(int first, int action, int line);

// Convenience for the rest of the target layer.
inline uint32_t& RegPc() { return RegisterImage[RegImagePc]; }
// Writes every changed register to the emulator; reads all registers back.
int WriteChangedRegisters();
int ReloadAllRegisters();

// Commands.
void CmdR();
void CmdStat();
void CmdNdp();
void CmdRegisterGroups();

// Start-up state: registers all 0, the register window without its groups.
void ResetRegisters();
