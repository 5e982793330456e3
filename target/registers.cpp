/*
 * Keeps a local image of the CPU registers in step with the emulator and lets commands, assignment
 * statements, the register window and its dialog show and change it. Edits land in RegisterImage
 * first. WriteRow then sends a word only where it differs from RegisterShadow, the copy last
 * agreed with the emulator. Rows of RegisterTable tie a register's name, image word, emulator
 * number and shadow word together, so the other routines work on row numbers. Outside callers
 * mostly enter through RegisterAccess, whose mode selects parsing, printing, dialog or transfer.
 * LayoutRegWindow must run before window lines are formatted or edited, since both use the group
 * positions it stores.
 */
#include "target/registers.h"

#include <cstring>

#include "base/abiregisters.h"
#include "base/coroutine.h"
#include "base/guiblocks.h"
#include "base/hosthooks.h"
#include "base/output.h"
#include "base/report.h"
#include "base/textscreen.h"
#include "core/argparse.h"
#include "core/codeview.h"
#include "core/hostdialogs.h"
#include "core/interpreter.h"
#include "proginfo/modules.h"
#include "proginfo/symbols.h"
#include "target/calllayer.h"
#include "target/linecapture.h"
#include "target/memaccess.h"
#include "target/optionitems.h"
#include "target/runcontrol.h"

// A word here that differs from its shadow word is a change still to be sent. Code that takes a
// value from the emulator must therefore set both, or the next write pass would send the old value
// back.
uint32_t RegisterImage[RegisterImageWords];
uint32_t RegisterShadow[RegisterShadowWords];
uint16_t RegWindowOptions = 0;
uint16_t RegWindowGroupLines[3] = {NoGroupLine, NoGroupLine, NoGroupLine};

// Four rows of RegisterTable share this list. PrintFields stops at the entry whose Name and
// ValueNames are both null, so the last row has to stay.
const PswFieldDesc PswFieldTable[9] = {
    {"NP", nullptr, 0, 0x80}, {"EP", nullptr, 0, 0x40}, {"ID", nullptr, 0, 0x20}, {"SAT", nullptr, 0, 0x10},
    {"C", nullptr, 0, 0x08},  {"O", nullptr, 0, 0x04},  {"S", nullptr, 0, 0x02},  {"Z", nullptr, 0, 0x01},
    {nullptr, nullptr, 0, 0},
};

const RegisterAliasRow RegisterAliasTable[6] = {
    {"sp", SpRegister}, {"gp", GpRegister}, {"tp", TpRegister}, {"ep", EpRegister}, {"lp", LinkRegister}, {nullptr, 0},
};

namespace {

// For R0 to R31 and the PC the image word, the emulator number and the shadow word are the same
// number, so one argument serves for all three.
constexpr RegisterDesc General(const char* name, const char* alias, uint16_t kind, int n) {
    return {name, alias, kind, static_cast<int16_t>(n), RegNoWord, static_cast<int16_t>(n), static_cast<int16_t>(n),
            RegNoWord, nullptr};
}
// System registers are numbered differently in each place, so slot, emulator number and shadow
// word are given separately. CTPC has slot 16, which makes its image word 34 + 16 = 50, while its
// emulator number is 49 and its shadow word 40.
constexpr RegisterDesc System(const char* name, const char* alias, uint16_t kind, int slot, int number, int shadow,
                              bool psw) {
    return {name,      alias,     kind, static_cast<int16_t>(RegImageSystem + slot), RegNoWord,
            static_cast<int16_t>(number), static_cast<int16_t>(shadow), RegNoWord, psw ? PswFieldTable : nullptr};
}

}  // namespace

// The row order is relied on elsewhere: rows 0 to 32 are also the window's first lines and the
// order of prompting, and the system group is addressed as row 33 plus the member. A row moved or
// inserted shifts all of these.
const RegisterDesc RegisterTable[RegisterRows] = {
    General("R0", "", RegReadOnly, 0),    General("R1", "", RegReadWrite, 1),
    General("R2", "hp", RegReadWrite, 2), General("R3", "sp", RegReadWrite, 3),
    General("R4", "gp", RegReadWrite, 4), General("R5", "tp", RegReadWrite, 5),
    General("R6", "", 0, 6),   General("R7", "", 0, 7),   General("R8", "", 0, 8),   General("R9", "", 0, 9),
    General("R10", "", 0, 10), General("R11", "", 0, 11), General("R12", "", 0, 12), General("R13", "", 0, 13),
    General("R14", "", 0, 14), General("R15", "", 0, 15), General("R16", "", 0, 16), General("R17", "", 0, 17),
    General("R18", "", 0, 18), General("R19", "", 0, 19), General("R20", "", 0, 20), General("R21", "", 0, 21),
    General("R22", "", 0, 22), General("R23", "", 0, 23), General("R24", "", 0, 24), General("R25", "", 0, 25),
    General("R26", "", 0, 26), General("R27", "", 0, 27), General("R28", "", 0, 28), General("R29", "", 0, 29),
    General("R30", "ep", RegReadWrite, 30), General("R31", "lp", RegReadWrite, 31),
    General("PC", "", RegReadWrite, 32),
    System("EIPC", "0", RegReadWrite, 0, 33, 33, false),
    System("EIPSW", "1", RegFieldsWritable, 1, 34, 34, true),
    System("FEPC", "2", RegReadWrite, 2, 35, 35, false),
    System("FEPSW", "3", RegFieldsWritable, 3, 36, 36, true),
    System("ECR", "4", RegReadOnly, 4, 37, 37, false),
    System("PSW", "5", RegFieldsWritable, 5, 38, 38, true),
    System("CTPC", "16", RegReadWrite, 16, 49, 40, false),
    System("CTPSW", "17", RegFieldsWritable, 17, 50, 41, true),
    System("CTBP", "20", RegReadWrite, 20, 53, 44, false),
    System("ASID", "23", RegReadWrite, 6, 56, 39, false),
};

namespace {

constexpr int RegisterTextSize = 128;

bool IsIdentChar(int c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '\'';
}

int ToUpper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// A register name or alias at text: case-insensitive, an optional leading
// ",", and the word must end at a blank, a control character, "," or "=".
// Returns the text after the word, or null.
const char* MatchRegisterWord(const char* word, const char* text) {
    // Most rows have an empty alias. Without this test an empty word would match wherever the text
    // stands at a blank or at its end.
    if (!*word) return nullptr;
    if (*text == ',') ++text;
    while (*word) {
        // The zero that ends the text differs from every character of the word, so a text shorter
        // than the word fails here and is not read past its end.
        if (ToUpper(static_cast<unsigned char>(*word)) != ToUpper(static_cast<unsigned char>(*text))) return nullptr;
        ++word;
        ++text;
    }
    // The end of the text counts as a control character. Looking at the next character keeps "R1"
    // from matching "R10". The unsigned type keeps bytes above 7F from passing as control
    // characters.
    const unsigned char next = static_cast<unsigned char>(*text);
    if (next <= 0x20 || next == ',' || next == '=') return text;
    return nullptr;
}

// The row a caller means: the value, or a system-group member under the flag.
int RowOf(uint16_t flag, int32_t value) { return flag & RegSystemGroupFlag ? RegRowFirstSystem + value : value; }

// Neither this nor ShadowOf checks the row, so callers must have limited it to 0..RegisterRows - 1
// before.
uint32_t& ImageOf(int row) { return RegisterImage[RegisterTable[row].ImageWord]; }
uint32_t& ShadowOf(int row) { return RegisterShadow[RegisterTable[row].ShadowWord]; }

bool IsReadOnly(int row) {
    const uint16_t k = RegisterTable[row].Kind;
    return k == RegReadOnly || k == RegFieldsReadOnly;
}

// "R3(sp)", "PSW(5)", or the name alone.
void BuildLabel(char* out, int row) {
    const RegisterDesc& r = RegisterTable[row];
    if (r.Alias[0]) SPrintf(out, "%s(%s)", r.Name, r.Alias);
    else SPrintf(out, "%s", r.Name);
}

// Returns 0 both when the write succeeded and when there was nothing to send, so unchanged
// registers cost no call to the emulator.
int WriteRow(int row) {
    uint32_t& image = ImageOf(row);
    uint32_t& shadow = ShadowOf(row);
    if (image == shadow) return 0;
    const int32_t rc = TgtCheckResult(HvxCallSetReg(HvxHandle, RegisterTable[row].Number, image));
    // A write the emulator refused leaves the register as the CPU holds it,
    // so that the display never shows a value the target does not have.
    if (rc) image = shadow;
    else shadow = image;
    return rc;
}

int ReadRow(int row) {
    uint32_t value = 0;
    const int32_t rc = TgtCheckResult(HvxCallGetReg(HvxHandle, RegisterTable[row].Number, &value));
    // Image and shadow are set together, which leaves no pending change for this register. After a
    // failed read both keep their old values.
    if (rc == 0) ShadowOf(row) = ImageOf(row) = value;
    return rc;
}

// For writing and reading, a negative value means all registers, and 0 is returned on success. The
// operations that change a value return 1 whether or not the emulator took it.
int32_t SyncRegisters(uint16_t op, int32_t value) {
    switch (op) {
    case RegSyncGroupLines: return 1 + SystemGroupMembers;
    case RegSyncWrite:
        if (value >= 0) return value < RegisterRows ? WriteRow(value) : 1;
        // The pass ends at the first refused register. That one is set back by WriteRow, while
        // changed rows after it still differ from their shadow and are sent by a later pass.
        for (int row = 0; row < RegisterRows; ++row)
            if (WriteRow(row)) return 1;
        return 0;
    case RegSyncRead: {
        if (value >= 0) return value < RegisterRows ? ReadRow(value) : 1;
        // The words are read into a local record first, so a failed call leaves the shadow and the
        // image untouched. On success every row's image word is overwritten, which discards
        // changes not yet written.
        uint32_t words[RegisterShadowWords] = {};
        const int32_t rc = TgtCheckResult(HvxCallReadAllReg(HvxHandle, words));
        if (rc) return rc;
        std::memcpy(RegisterShadow, words, sizeof words);
        for (int row = 0; row < RegisterRows; ++row) ImageOf(row) = ShadowOf(row);
        return 0;
    }
    case RegSyncZero:
    case RegSyncIncrement:
    case RegSyncDecrement:
        if (value < 0 || value >= RegisterRows) return 1;
        // The arithmetic is unsigned and wraps: decrementing 0 gives FFFFFFFF, and incrementing
        // that gives 0.
        if (op == RegSyncZero) ImageOf(value) = 0;
        else if (op == RegSyncIncrement) ++ImageOf(value);
        else --ImageOf(value);
        // Reading back shows what the emulator really holds after the write. After a refusal this
        // is not needed, because WriteRow has already restored the image.
        if (WriteRow(value) == 0) ReadRow(value);
        return 1;
    default: return 1;
    }
}

void PrintFields(int row) {
    const RegisterDesc& r = RegisterTable[row];
    if ((r.Kind != RegFieldsWritable && r.Kind != RegFieldsReadOnly) || !r.Fields) return;
    const uint32_t low = ImageOf(row);
    const uint32_t high = r.HighWord != RegNoWord ? RegisterImage[r.HighWord] : 0;
    // One-bit flags print as name and bit. A PSW of 21 hex has the bits 20 and 01 set, so ID and Z
    // print as 1 and the other six as 0.
    for (const PswFieldDesc* f = r.Fields; f->Name || f->ValueNames; ++f) {
        if (f->Kind == 0 || f->Kind == 1) {
            const uint32_t word = f->Kind == 0 ? low : high;
            ScrPrintf(" %s:", f->Name);
            for (int bit = 31; bit >= 0; --bit)
                if (f->Mask & (1u << bit)) ScrPrintf("%d", (word >> bit) & 1);
            continue;
        }
        const char* name = f->ValueNames ? f->ValueNames[0] : f->Name;
        // An empty mask must be dealt with before the search for its lowest bit below, which would
        // find none and shift too far.
        if (!f->Mask) {
            ScrPrintf(" %s:%d(----)", name, 0);
            continue;
        }
        // n becomes the position of the mask's lowest bit. With a mask of 30 hex and a word of 20
        // hex, n is 4 and v is 2, and the name comes from ValueNames[3] because entry 0 holds the
        // field's own name.
        int n = 0;
        while (!(f->Mask & (1u << n))) ++n;
        const uint32_t v = ((f->Kind == 2 ? low : high) & f->Mask) >> n;
        const char* valueName = f->ValueNames ? f->ValueNames[1 + v] : "";
        ScrPrintf(" %s:%d(%s)", name, v, valueName ? valueName : "");
    }
}

void PrintOneRegister(int row) {
    char label[RegisterTextSize];
    BuildLabel(label, row);
    if (!CoreActive) ScrPrintf(" %-16s", label);
    else if (row >= RegRowFirstSystem) ScrPrintf("%-16s= ", label);
    else ScrPrintf(" %-8s= ", label);
    const RegisterDesc& r = RegisterTable[row];
    if (r.HighWord != RegNoWord) ScrPrintf("%08lX%08lX  ", RegisterImage[r.HighWord], ImageOf(row));
    else if (RegWindowOptions & RegOpt64Bit) ScrPrintf("        %08lX  ", ImageOf(row));
    else ScrPrintf("%08lX  ", ImageOf(row));
    PrintFields(row);
}

void PrintAllGeneral() {
    if (RegWindowOptions & RegOpt64Bit) {
        for (int i = 0; i < 32; ++i) {
            // With the 64-bit option two registers share a line. Otherwise there are eight to a
            // line, and each column heading names the two registers that a pair of lines puts
            // under it.
            if (i % 2 == 0) ConsolePutc('\n');
            PrintOneRegister(i);
        }
        ScrPrintf("\n PC      = %08lX", RegPc());
        return;
    }
    ScrPrintf("\n       R0 / R8  R1 / R9  R2 /R10  R3 /R11  R4 /R12  R5 /R13  R6 /R14  R7 /R15");
    ScrPrintf("\n       R16/R24  R17/R25  R18/R26  R19/R27  R20/R28  R21/R29  R22/R30  R23/R31");
    for (int i = 0; i < 32; ++i) {
        if (i % 8 == 0) ScrPrintf("\nR%2d-%2d:", i, i + 7);
        ScrPrintf("%08lX ", RegisterImage[i]);
    }
    ScrPrintf("\n    PC:%08lX", RegPc());
}

int32_t PrintRegisters(uint16_t flag, int32_t value) {
    // A negative value lists a whole group and returns 0. A single register returns 1, as does a
    // row outside the table.
    if (value < 0) {
        if (flag & RegSystemGroupFlag) {
            for (int m = 0; m < SystemGroupMembers; ++m) {
                ConsolePutc('\n');
                PrintOneRegister(RegRowFirstSystem + m);
            }
        } else {
            PrintAllGeneral();
        }
        return 0;
    }
    const int row = RowOf(flag, value);
    if (row < 0 || row >= RegisterRows) return 1;
    PrintOneRegister(row);
    return 1;
}

// The value of the register's image word from the text at the parse pointer
// (an ordinary numeric argument in the current radix for a 32-bit register).
int ParseRegisterValue(int row) {
    const uint32_t v = ParseValue();
    // The image is changed only after the text has parsed, so a bad value leaves the register as
    // it was. Sending the new value is left to CommitRegister.
    if (ArgParseState.ErrorFlag) return ArgParseState.ErrorFlag;
    ImageOf(row) = v;
    return 0;
}

// After a register was changed by the user: write it, read it back, and
// bring the code view to a new PC.
void CommitRegister(int row) {
    // The read-back follows only a successful write, and it comes before the PC is used below, so
    // the code view goes to the address the emulator accepted. The line number found there is not
    // used, only whether the lookup succeeded.
    if (SyncRegisters(RegSyncWrite, row) == 0) SyncRegisters(RegSyncRead, row);
    if (row != RegRowPc) return;
    uint32_t line = 0;
    if (LineOfAddress(RegPc(), line)) ShowCodeAtPcNow();
    RedrawCodeView();
}

int32_t EnterRegister(uint16_t flag, int row) {
    if (row < 0 || row >= RegisterRows || IsReadOnly(row)) {
        ArgParseState.ErrorFlag = 1;
        return 1;
    }
    // Flag 0 prompts and reads a line from the user; any other flag takes the value from the text
    // already at the parse pointer.
    if (flag == 0) {
        if (row <= RegRowPc)
            ScrPrintf("\n%-4s=(dec)%11ld   (hex)%08lX   ", RegisterTable[row].Name, ImageOf(row), ImageOf(row));
        else
            ScrPrintf("\n%-8s= %08lX    ", RegisterTable[row].Name, ImageOf(row));
        if (!ReadCommandLine() || CommandLine[0] == '.') AbortToMain();
        // The parser works on the copy in DispatcherBuffer. strncpy writes no final zero when the
        // line fills the buffer, so it is set by hand.
        std::strncpy(DispatcherBuffer, CommandLine, sizeof DispatcherBuffer - 1);
        DispatcherBuffer[sizeof DispatcherBuffer - 1] = 0;
        ArgParseState.Ptr = DispatcherBuffer;
        // An empty line keeps the value and still reaches CommitRegister, which lets the prompting
        // go on to the next register.
        if (DispatcherBuffer[0]) {
            if (IsDotOrEnd()) return 1;
            if (int rc = ParseRegisterValue(row)) return rc;
        }
    } else {
        if (IsInputEnd()) {
            ArgParseState.ErrorFlag = 1;
            return 1;
        }
        if (int rc = ParseRegisterValue(row)) return rc;
    }
    CommitRegister(row);
    return 0;
}

int32_t ParseRegisterCommand(uint16_t flag) {
    const char* p = SkipBlanks();
    // Flag 1 is the assignment form "_NAME=value"; flag 0 names the register at which prompting
    // starts. A result of -1 means that no register was named, which the callers treat differently
    // from an error.
    if (flag == 1) {
        if (*p != '_') {
            ArgParseState.ErrorFlag = 1;
            return 1;
        }
        ++p;
    }
    int row = -1;
    const char* after = nullptr;
    // The loop stops at the first match, so after still belongs to the row found. Names and
    // aliases must match as whole words; the digits of the system registers are aliases too, so
    // "5" finds PSW.
    for (int r = RegisterRows - 1; r >= 0 && row < 0; --r) {
        if ((after = MatchRegisterWord(RegisterTable[r].Name, p)) || (after = MatchRegisterWord(RegisterTable[r].Alias, p)))
            row = r;
    }
    if (row < 0) return -1;
    ArgParseState.Ptr = after;
    if (flag == 1) {
        if (*SkipBlanks() != '=') {
            ArgParseState.ErrorFlag = 1;
            return 1;
        }
        // This step relies on SkipBlanks having left the parse pointer on the "=".
        ++ArgParseState.Ptr;
        EnterRegister(1, row);
        if (ArgParseState.ErrorFlag) return 1;
        RequestWindowRefresh();
        return 0;
    }
    // Prompting runs on to the PC: starting at R30 it asks for R30, R31 and PC. Starting at a
    // system register it asks for that one only, as its row already lies beyond the PC.
    for (;;) {
        if (EnterRegister(0, row)) return 1;
        RequestWindowRefresh();
        if (row + 1 > RegRowPc) return 0;
        ++row;
    }
}

int32_t RegisterDialog(uint16_t flag, int32_t value) {
    const int row = RowOf(flag, value);
    // Returns 0 when no dialog is run, which includes read-only registers such as R0 and ECR, and
    // 1 after the dialog however it was closed.
    if (row < 0 || row >= RegisterRows || IsReadOnly(row)) return 0;
    char label[RegisterTextSize];
    BuildLabel(label, row);
    // The register window re-reads its lines after the dialog; a new PC
    // brings the code view to it, as an assignment in a command does.
    if (RunHostRegisterDialog(row, label)) CommitRegister(row);
    return 1;
}

}  // namespace

int32_t RegisterAccess(void* dialog, uint16_t flag, int mode, int32_t value) {
    switch (mode) {
    case RegModeToControl: {
        auto* control = static_cast<RegisterControlRec*>(dialog);
        // In the two control modes value is a table row and the system-group flag is not applied.
        // PSW is 38 here, but member 5 with the flag when printing.
        if (!control || value < 0 || value >= RegisterRows) return 1;
        const RegisterDesc& r = RegisterTable[value];
        if (r.HighWord != RegNoWord && (RegWindowOptions & RegOpt64Bit))
            SPrintf(control->Text, "%08lX%08lX", RegisterImage[r.HighWord], ImageOf(value));
        else
            SPrintf(control->Text, "%08lX", ImageOf(value));
        return 1;
    }
    case RegModeFromControl: {
        auto* control = static_cast<RegisterControlRec*>(dialog);
        if (!control || value < 0 || value >= RegisterRows) return 1;
        char text[RegisterControlTextSize];
        std::strncpy(text, control->Text, sizeof text - 1);
        text[sizeof text - 1] = 0;
        // The parser works through the shared parse pointer, which is aimed at a local buffer
        // here. It must be put back before any return, or it would point into memory that is gone.
        const char* saved = ArgParseState.Ptr;
        ArgParseState.Ptr = text;
        ArgParseState.ErrorFlag = 0;
        // Hexadecimal digits are the value, at most 8 of them for a 32-bit
        // register and 16 for one shown with its high word; anything else is
        // an expression (a symbol) that must be read to its end. What is no
        // value leaves the register as it was, with the error flag set.
        const RegisterDesc& r = RegisterTable[value];
        const bool wide = r.HighWord != RegNoWord && (RegWindowOptions & RegOpt64Bit);
        const char* word = SkipBlanks();
        // A text of hexadecimal digits alone is taken as a number even if it could be a name:
        // "ADD" gives 00000ADD. "12G" is not all digits and goes to ParseValue as an expression.
        const size_t digits = std::strspn(word, "0123456789ABCDEFabcdef");
        const bool number = digits > 0 && *SkipSpaces(word + digits) == 0;
        uint32_t high = 0, low = 0;
        // Digits are counted as typed, leading zeros included, so "000000001" with its nine digits
        // is refused for a 32-bit register.
        if (number && digits > (wide ? 16u : 8u)) ArgParseState.ErrorFlag = 1;
        else if (number) ReadHexValue64(&high, &low);
        else low = ParseValue();
        if (!ArgParseState.ErrorFlag && *SkipBlanks() != 0) ArgParseState.ErrorFlag = 1;
        ArgParseState.Ptr = saved;
        if (ArgParseState.ErrorFlag) return 0;
        // Only the image changes here. The value reaches the emulator when RegisterDialog calls
        // CommitRegister, or with the next write pass.
        ImageOf(value) = low;
        if (wide) RegisterImage[r.HighWord] = high;
        return 1;
    }
    case RegModeParse: return ParseRegisterCommand(flag);
    case RegModeDialog: return RegisterDialog(flag, value);
    case RegModePrint: return PrintRegisters(flag, value);
    case RegModeEnter: return EnterRegister(flag, value);
    case RegModeSync: return SyncRegisters(flag, value);
    default: return 1;
    }
}

int32_t ExtRegisterGroup(void*, uint16_t, int, int32_t) { return 1; }
int32_t NdpRegisterGroup(void*, uint16_t, int, int32_t) { return 1; }
void RefreshExtraRegisters() {}

uint16_t ParseRegisterAlias(const char* text) {
    // The third character must not continue an identifier: "sp+4" gives 3, while "spx" gives
    // 65535. The tests run left to right, so a text of one character is not read past its final
    // zero.
    if (!text[0] || !text[1] || IsIdentChar(static_cast<unsigned char>(text[2]))) return 65535;
    const char a = static_cast<char>(text[0] | 0x20), b = static_cast<char>(text[1] | 0x20);
    for (const RegisterAliasRow* r = RegisterAliasTable; r->Text; ++r)
        if (r->Text[0] == a && r->Text[1] == b) return r->Number;
    return 65535;
}

int AssignRegisterStatement(const char* text) {
    ArgParseState.Ptr = text;
    ArgParseState.ErrorFlag = 0;
    // Registers are exchanged with a stopped target. PauseTarget returns true only if it had to
    // break a run, so a target that was idle or had stopped by itself is not started again below.
    const bool paused = PauseTarget();
    const int32_t rc = RegisterAccess(nullptr, 1, RegModeParse, 0);
    if (paused) ResumeTarget();
    // "_NAME=..." that names no register is a symbol assignment, as is a
    // statement without the "_" or one the register refused.
    if (rc == -1 || ArgParseState.ErrorFlag) {
        // The error is cleared so that the caller can try the same text as a symbol assignment
        // without a flag left over from this attempt.
        ArgParseState.ErrorFlag = 0;
        return 0;
    }
    return 1;
}

int WriteChangedRegisters() { return SyncRegisters(RegSyncWrite, -1); }
int ReloadAllRegisters() { return SyncRegisters(RegSyncRead, -1); }

// ------------------------------------------------------------------ window

int LayoutRegWindow() {
    // The 33 general lines come first, and each heading takes one line. With all groups on, the
    // headings are at 33, 44 and 45 and the result is 46, since the system group takes 1 + 10
    // lines.
    int lines = RegRowPc + 1;
    for (uint16_t& l : RegWindowGroupLines) l = NoGroupLine;
    if (RegWindowOptions & RegOptSystemGroup) {
        RegWindowGroupLines[0] = static_cast<uint16_t>(lines);
        lines += RegisterAccess(nullptr, RegSyncGroupLines, RegModeSync, 0);
    }
    if (RegWindowOptions & RegOptExtGroup) {
        RegWindowGroupLines[1] = static_cast<uint16_t>(lines);
        lines += 1;
    }
    if (RegWindowOptions & RegOptFloatGroup) {
        RegWindowGroupLines[2] = static_cast<uint16_t>(lines);
        lines += 1;
    }
    return lines;
}

namespace {

void FormatRegLineBody(int line) {
    const uint16_t fp = RegWindowGroupLines[2], ext = RegWindowGroupLines[1], sys = RegWindowGroupLines[0];
    if (fp != NoGroupLine && line >= fp) {
        if (line > fp) NdpRegisterGroup(nullptr, 0, RegModePrint, line - fp - 1);
        return;
    }
    if (ext != NoGroupLine && line >= ext) {
        if (line > ext) ExtRegisterGroup(nullptr, 0, RegModePrint, line - ext - 1);
        return;
    }
    if (sys != NoGroupLine && line >= sys) {
        if (line > sys) RegisterAccess(nullptr, RegSystemGroupFlag, RegModePrint, line - sys - 1);
        return;
    }
    if (line < 0 || line > RegRowPc) return;
    RegisterAccess(nullptr, 0, RegModePrint, line);
    const uint32_t v = ImageOf(line);
    if (RegWindowOptions & RegOptDecimal) ScrPrintf("(%11ld)", v);
    if (RegWindowOptions & RegOptMemoryWord) {
        const uint32_t word = ReadTargetWord(v);
        ScrPrintf(" *[%08lx]", word);
        if (RegWindowOptions & RegOptDecimal) ScrPrintf("(%11ld)", word);
    }
    if ((RegWindowOptions & RegOptSymbol) && !(TargetRunState & TargetRunning)) {
        if (const char* s = SymbolNameAt(v, true)) ScrPrintf(" %s", s);
    }
}

}  // namespace

void FormatRegWindowLine(char* buffer, int line) {
    // The body prints as the commands do, and the capture puts that output into the buffer, so the
    // window and the commands share one set of formatting routines.
    CaptureWindowLine(buffer, [&] { FormatRegLineBody(line); });
}

int EditRegWindowLine(int first, int action, int line) {
    if (first) return 0;
    const uint16_t fp = RegWindowGroupLines[2], ext = RegWindowGroupLines[1], sys = RegWindowGroupLines[0];
    if (fp != NoGroupLine && line >= fp) return line > fp ? NdpRegisterGroup(nullptr, 0, RegModeDialog, line - fp - 1) : 0;
    if (ext != NoGroupLine && line >= ext)
        return line > ext ? ExtRegisterGroup(nullptr, 0, RegModeDialog, line - ext - 1) : 0;
    if (sys != NoGroupLine && line >= sys)
        return line > sys ? RegisterAccess(nullptr, RegSystemGroupFlag, RegModeDialog, line - sys - 1) : 0;
    if (line <= 0 || line > RegRowPc) return 0;
    if (action == 0) return RegisterAccess(nullptr, 0, RegModeDialog, line);
    // The action is passed on unchanged as the sync operation, so callers must use those numbers:
    // 3 sets the register to zero, 4 increments it and 5 decrements it.
    return RegisterAccess(nullptr, static_cast<uint16_t>(action), RegModeSync, line);
}

// ------------------------------------------------------------------ commands

namespace {

void RegisterCommand(uint16_t printFlag) {
    // The whole group is listed only when the text names no register. With a name both commands
    // behave alike, as the flag chooses just the list to print.
    if (RegisterAccess(nullptr, 0, RegModeParse, 0) == -1) RegisterAccess(nullptr, printFlag, RegModePrint, -1);
    if (ArgParseState.ErrorFlag) ReportError(MsgBadData);
}

}  // namespace

void CmdR() { RegisterCommand(0); }
void CmdStat() { RegisterCommand(RegSystemGroupFlag); }

void CmdNdp() {
    NdpRegisterGroup(nullptr, 0, RegModeParse, 0);
    if (ArgParseState.ErrorFlag) ReportError(MsgBadData);
}

void CmdRegisterGroups() {
    ExtRegisterGroup(nullptr, 0, RegModeParse, 0);
    if (ArgParseState.ErrorFlag) ReportError(MsgBadData);
}

void ResetRegisters() {
    // Image and shadow are cleared together, so they agree and the next write pass sends nothing.
    // The emulator itself is not touched.
    std::memset(RegisterImage, 0, sizeof RegisterImage);
    std::memset(RegisterShadow, 0, sizeof RegisterShadow);
    RegWindowOptions = 0;
    for (uint16_t& line : RegWindowGroupLines) line = NoGroupLine;
}
