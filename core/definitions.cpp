/*
 * Keeps the command language's definitions, built-in keywords and text macros alike, in one sorted
 * table of names and bodies. ReadBuiltinLine spells each built-in keyword as a small macro text
 * whose body is its one-byte code, so that it has the same form as a user's macro. DefineMacro
 * stores a name, places its entry and lets ReadBlockBody collect the lines up to the closing
 * brace; the Find functions then look words up. InitMacroStore has to run before the first
 * definition, and PendingDefinition holds what RollBackDefinition needs when an abort cuts a
 * definition short.
 */
#include "core/definitions.h"

#include <cstring>

#include "base/coroutine.h"
#include "base/interpreterstate.h"
#include "base/output.h"
#include "base/parsestate.h"
#include "base/startupsettings.h"
#include "base/syslayer.h"
#include "core/interpreter.h"
#include "core/memoryblocks.h"

// Text holds the entries packed as name, zero, body, zero, and FreeOffset is its first unused
// byte. Entries holds offsets into Text, not pointers, in descending order of the names.
DefinitionTableRec DefinitionTable;
// Slot -1 means that no table slot has been touched yet, so a rollback has only the text area to
// reset.
PendingDefinitionRec PendingDefinition = {0, 0, 0, -1, 0, 0, 0, 0};
BuiltinLoadRec BuiltinDefinitions;

// The vocabulary of the command language: statements 0x82..0x9F, commands
// 0xA0..0xFF. Several keywords may share a code (the handler tells them apart
// by the keyword at the start of its command text).
const BuiltinRow BuiltinVocabulary[BuiltinKeywordCount] = {
    {"WHILE{", CodeWhile}, {"DO{", CodeDo}, {"REPEAT{", CodeRepeat}, {"IF{", CodeIf}, {"}ELSE{", CodeElse},
    {"}ELSEIF{", CodeElseIf}, {"FOR{", CodeFor}, {"KILL", CodeKill}, {"MLIST", CodeMlist}, {"BREAK", CodeBreak},
    {".", CodeUserSymbol}, {"WAIT", CodeWait}, {"SALL", CodeSall}, {"LALL", CodeLall}, {"PRINTF", CodePrintf},
    {"PF", CodePrintf}, {"*", CodeComment}, {"LIST", CodeList}, {"NLIST", CodeNlist}, {"BEL", CodeBel},
    {"HOME", CodeHome}, {"LOCATE", CodeLocate}, {"CLS", CodeCls}, {">>", CodeAppendOutput}, {">", CodeRedirectOutput},
    {"<", CodeCommandFile},
    {"A", CodeA}, {"BP", CodeBP}, {"PRMPT", CodePrmpt},
    {"D", CodeD}, {"DB", CodeD}, {"DW", CodeD}, {"DL", CodeD}, {"DS", CodeD}, {"DD", CodeD}, {"DT", CodeD},
    {"X", CodeX}, {"S", CodeS}, {"SB", CodeS}, {"SW", CodeS}, {"SL", CodeS},
    {"F", CodeF}, {"FB", CodeF}, {"FW", CodeF}, {"FL", CodeF},
    {"G", CodeG}, {"H", CodeH}, {"K", CodeK}, {"U", CodeU}, {"M", CodeM},
    {"PI", CodePI}, {"PIB", CodePI}, {"PIW", CodePI}, {"PO", CodePO}, {"POB", CodePO}, {"POW", CodePO},
    {"EXIT", CodeExit}, {"L", CodeL}, {"LS", CodeL}, {"LA", CodeL},
    {"E", CodeE}, {"EB", CodeE}, {"EW", CodeE}, {"EL", CodeE}, {"ES", CodeE}, {"ED", CodeE}, {"ET", CodeE},
    {"T", CodeT}, {"C", CodeC}, {"R", CodeR}, {"OPTION", CodeOption}, {"HELP", CodeHelp}, {"!", CodeShell},
    {"?", CodeVal}, {"VAL", CodeVal}, {"INS", CodeIns}, {"VER", CodeVer}, {"PROF", CodeProf}, {"RESET", CodeReset},
    {"BH", CodeBH}, {"RTM", CodeRTM}, {"TD", CodeTD}, {"INIT", CodeInit}, {"FS", CodeFS}, {"%ZQW", CodeZQW},
    {"RTC", CodeRTC}, {"NDP", CodeNdp}, {"UPUSH", CodeUpush}, {"UPOP", CodeUpop}, {"UEND", CodeUend},
    {"DEF", CodeDef}, {"#DEFINE", CodeDef}, {"N", CodeN},
    {"BE", CodeBreakSwitch}, {"BD", CodeBreakSwitch}, {"BS", CodeBreakSwitch}, {"BL", CodeBreakSwitch}, {"BC", CodeBreakSwitch},
    {"WR", CodeWR}, {"RD", CodeRD}, {"MEM", CodeMem}, {"TASK", CodeTask}, {"TIME", CodeTime}, {"V", CodeV},
    {"P", CodeP}, {"W", CodeW}, {"Y", CodeY}, {"STAT", CodeStat}, {"TS", CodeTS}, {"TG", CodeTG},
    {"CPR", CodeCPR}, {"ESC", CodeEsc}, {"MAP", CodeMap}, {"PATH", CodePath}, {"EV", CodeEV}, {"EP", CodeEP},
    {"TRC", CodeTRC}, {"TRG", CodeTRG}, {"SYSC", CodeSysc}, {"ROM", CodeROM}, {"ENV", CodeENV}, {"NC", CodeNC},
    {"Z", CodeZ}, {"NROM", CodeNrom}, {"NROMD", CodeNromd}, {"NSBP", CodeNsbp}, {"NSBPD", CodeNsbpd}, {"TENV", CodeTENV},
};

namespace {

// The one text macro among the built-ins; an ordinary user macro after loading.
constexpr char BuiltinMacroQ[] = "{Q\rEXIT %0\r}";
// Indexes below BuiltinKeywordCount are keywords, BuiltinKeywordCount itself is the text macro,
// and BuiltinTextCount selects the empty end text.
constexpr int BuiltinTextCount = BuiltinKeywordCount + 1;  // then the empty end text

// Text area kept free behind a stored block line.
constexpr uint32_t BodyReserve = 80;

// The area sizes count units of 16 bytes. The default of 2048 gives 32768 bytes, shared by the
// offset table and the text.
constexpr uint32_t DefaultMacroArea = 2048;
constexpr uint32_t MinimumMacroArea = 192;
// A bound on the macro area, so that the sizes below stay far inside 32 bits.
constexpr uint32_t MaximumMacroArea = 4u * 1024 * 1024;

int UpperAscii(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// Fills the reader's buffer with built-in text `index` and points at it.
void SelectBuiltinText(uint16_t index) {
    // The keyword DB, for example, becomes the lines "{DB", its code byte and "}", each of the
    // first two closed by a carriage return. Index and Ptr are replaced together, so a position in
    // the previous text is lost.
    BuiltinLoadRec& b = BuiltinDefinitions;
    b.Index = index;
    if (index < BuiltinKeywordCount) {
        const BuiltinRow& row = BuiltinVocabulary[index];
        size_t n = std::strlen(row.Name);
        char* p = b.Text;
        *p++ = '{';
        std::memcpy(p, row.Name, n);
        p += n;
        *p++ = '\r';
        *p++ = static_cast<char>(row.Code);
        *p++ = '\r';
        *p++ = '}';
        *p = 0;
    } else if (index == BuiltinKeywordCount) {
        static_assert(sizeof BuiltinMacroQ <= sizeof b.Text);
        std::memcpy(b.Text, BuiltinMacroQ, sizeof BuiltinMacroQ);
    } else {
        b.Text[0] = 0;
    }
    b.Ptr = b.Text;
}

// Removes the entry text (name and body) at `offset` from the text area: the
// text behind it moves down and the offsets into it are corrected.
void CutEntryText(uint32_t offset) {
    // The length covers both strings with their terminators. An entry still pointing at the
    // removed text would not be corrected, so its slot must already point elsewhere. If a replaced
    // text of 10 bytes lies at 0 and the new one at 10, the new text moves to 0 and its offset
    // drops from 10 to 0.
    DefinitionTableRec& t = DefinitionTable;
    const char* name = t.Text + offset;
    uint32_t nameLength = static_cast<uint32_t>(std::strlen(name)) + 1;
    uint32_t length = nameLength + static_cast<uint32_t>(std::strlen(name + nameLength)) + 1;
    std::memmove(t.Text + offset, t.Text + offset + length, t.FreeOffset - offset - length);
    t.FreeOffset -= length;
    std::memset(t.Text + t.FreeOffset, 0, length);
    for (uint32_t i = 0; i < t.Count; ++i) {
        if (t.Entries[i] > offset) t.Entries[i] -= length;
    }
}

// Undoes the definition in progress when the definition is abandoned: the
// abort unwinds through its frame.
struct DefinitionGuard {
    bool Committed = false;
    ~DefinitionGuard() {
        if (!Committed) RollBackDefinition();
    }
};

bool BeginsWithNoCase(const char* text, const char* word) { return MatchWordPrefix(word, text) != nullptr; }

// Lines that open a block level inside a body being read.
constexpr const char* BlockOpeners[] = {"WHILE{", "DO{", "IF{", "}ELSEIF{", "FOR{", "}ELSE{", "REPEAT{"};

// A bare brace counts too, so a macro defined inside a body has its own closing brace matched.
bool OpensBlock(const char* line) {
    line = SkipSpaces(line);
    if (*line == '{') return true;
    for (const char* opener : BlockOpeners) {
        if (BeginsWithNoCase(line, opener)) return true;
    }
    return false;
}

}  // namespace

void InitMacroStore() {
    uint32_t area = StartupSettings.MacroAreaSize;
    if (area == 0) area = DefaultMacroArea;
    if (area < MinimumMacroArea) area = MinimumMacroArea;
    if (area > MaximumMacroArea) area = MaximumMacroArea;
    DefinitionTableRec& t = DefinitionTable;
    // A core started again in the same process (the hosts' tests) gets new blocks.
    FreeGlobal(t.Entries);
    FreeGlobal(t.Text);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // One offset slot is allowed per 64 bytes of the area, plus 100, and the text gets what
        // the 4-byte slots leave. The default of 2048 gives 612 slots and 32768 - 2448 = 30320
        // bytes of text; the minimum of 192 gives 148 slots and 2480 bytes.
        t.Capacity = area * 16 / 64 + 100;
        t.TextSize = area * 16 - t.Capacity * 4;
        t.Entries = static_cast<uint32_t*>(AllocGlobal(t.Capacity * 4));
        t.Text = static_cast<char*>(AllocGlobal(t.TextSize));
        if (t.Entries && t.Text) break;
        // The error box has reported the failure; try the default size once.
        FreeGlobal(t.Entries);
        FreeGlobal(t.Text);
        t.Entries = nullptr;
        t.Text = nullptr;
        area = DefaultMacroArea;
    }
    // This also covers two failed attempts: the pointers are then null and the sizes are set to 0.
    ResetMacroStore();
}

// Empties the table but keeps its blocks, then restarts the built-in texts from the first keyword,
// since their definitions have gone with the rest.
void ResetMacroStore() {
    DefinitionTableRec& t = DefinitionTable;
    if (t.Entries) std::memset(t.Entries, 0, t.Capacity * 4);
    if (t.Text) std::memset(t.Text, 0, t.TextSize);
    if (!t.Entries || !t.Text) {  // no blocks at all: an empty table that takes nothing
        t.Capacity = 0;
        t.TextSize = 0;
    }
    t.FreeOffset = 0;
    t.Count = 0;
    PendingDefinition = {0, 0, 0, -1, 0, 0, 0, 0};
    InterpreterState.MacroLineEcho = 1;
    OutputState.ScreenOutput = 0;
    SelectBuiltinText(0);
}

void ReleaseMacroStore() {
    DefinitionTableRec& t = DefinitionTable;
    FreeGlobal(t.Entries);
    FreeGlobal(t.Text);
    // The pointers are cleared before the reset, which would otherwise write zeros into the freed
    // blocks.
    t = DefinitionTableRec{};
    ResetMacroStore();
}

bool BuiltinDefinitionsPending() {
    const BuiltinLoadRec& b = BuiltinDefinitions;
    // False as soon as the closing brace of the last text has been read, because the end text is
    // selected at that moment; ReadBuiltinLine need not have returned 0 yet.
    return b.Ptr && (*b.Ptr || b.Index + 1 < BuiltinTextCount);
}

// Copies the next non-empty line without its end mark and returns 1, or returns 0 when the texts
// are used up. The line buffer must hold the longest built-in line and a terminator. A null Ptr
// means that loading is over, and later calls keep returning 0.
int ReadBuiltinLine(char* line) {
    BuiltinLoadRec& b = BuiltinDefinitions;
    while (b.Ptr) {
        if (*b.Ptr == 0) {
            if (b.Index >= BuiltinTextCount) {  // the empty end text: loading is over
                b.Ptr = nullptr;
                return 0;
            }
            SelectBuiltinText(static_cast<uint16_t>(b.Index + 1));
            continue;
        }
        const char* start = b.Ptr;
        const char* p = start;
        while (static_cast<unsigned char>(*p) >= 0x10) ++p;
        // A line ends at a byte below 0x10, here the carriage return or the final zero. Reading
        // bytes as unsigned keeps the command codes from 0x82 upwards inside the line.
        size_t n = static_cast<size_t>(p - start);
        std::memcpy(line, start, n);
        line[n] = 0;
        // A final zero is not stepped over, so that the next pass finds it and moves on to the
        // following text.
        b.Ptr = *p ? p + 1 : p;
        // The line has to be copied out before this, as selecting the next text overwrites the
        // buffer that start points into.
        if (*start == '}') SelectBuiltinText(static_cast<uint16_t>(b.Index + 1));
        if (n) return 1;
    }
    return 0;
}

// The index must be below Count. The pointer leads into the text area and goes stale when
// CutEntryText moves the text.
const char* EntryName(uint32_t index) { return DefinitionTable.Text + DefinitionTable.Entries[index]; }

const char* EntryBody(uint32_t index) {
    const char* name = EntryName(index);
    return name + std::strlen(name) + 1;
}

// The codes of the vocabulary lie at 0x82 and above, so the top bit of the first body byte tells a
// code from ASCII macro text.
bool IsBuiltinBody(const char* body) { return (static_cast<unsigned char>(body[0]) & 0x80) != 0; }

// Returns how many characters of the text the name took up, 0 for no match or a null name.
int MatchNamePrefix(const char* name, const char* text) {
    if (!name) return 0;
    const char* after = MatchWordPrefix(name, text);
    return after ? static_cast<int>(after - text) : 0;
}

// Compares bytes as unsigned values; a name that is a prefix of the other one is the smaller.
int CompareNames(const char* a, const char* b) {
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    while (*x && *x == *y) ++x, ++y;
    return static_cast<int>(*x) - static_cast<int>(*y);
}

// The first match wins, and the descending order makes that the longer name: DB stands before D,
// so the word DB is tried against DB first. Returns -1 when nothing matches.
int32_t FindDefinition(const char* word) {
    for (uint32_t i = 0; i < DefinitionTable.Count; ++i) {
        if (MatchNamePrefix(EntryName(i), word)) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t FindDefinitionExact(const char* name) {
    for (uint32_t i = 0; i < DefinitionTable.Count; ++i) {
        const char* entry = EntryName(i);
        int n = MatchNamePrefix(entry, name);
        // The match must use up the whole of the given name, so text left over behind it rules the
        // entry out.
        if (n && name[n] == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

void DefineMacro(const char* text) {
    DefinitionTableRec& t = DefinitionTable;
    const char* start = SkipSpaces(text);
    // The name ends at a blank, a control character or a byte from 0x80 upwards, so it is plain
    // ASCII.
    const char* end = start;
    while (static_cast<unsigned char>(*end) > 0x20 && static_cast<unsigned char>(*end) < 0x80) ++end;
    const uint32_t length = static_cast<uint32_t>(end - start);
    if (length == 0) {
        ArgParseState.ErrorFlag = 1;
        return;
    }
    // The state before the definition is recorded before the guard exists, since the guard's
    // destructor restores from it on any abort below.
    PendingDefinition.Active = 1;
    PendingDefinition.Inserted = 0;
    PendingDefinition.CountBefore = t.Count;
    PendingDefinition.Slot = -1;
    PendingDefinition.SlotOld = 0;
    PendingDefinition.FreeBefore = t.FreeOffset;
    DefinitionGuard guard;

    // The name, and at least the reserve behind it, must fit.
    if (t.TextSize < BodyReserve || t.FreeOffset + length + 1 > t.TextSize - BodyReserve) AbortCommand(MsgMacroBufferFull);
    // The name is written at FreeOffset, but FreeOffset itself stays put until ReadBlockBody has
    // the whole body, so an abandoned text is simply overwritten later.
    char* name = t.Text + t.FreeOffset;
    for (uint32_t i = 0; i < length; ++i) name[i] = static_cast<char>(UpperAscii(static_cast<unsigned char>(start[i])));
    name[length] = 0;

    uint32_t slot = 0;
    bool replacing = false;
    // Looks for the same name or the first smaller one; inserting in front of that keeps the order
    // descending.
    for (; slot < t.Count; ++slot) {
        int d = CompareNames(name, EntryName(slot));
        if (d == 0) {
            replacing = true;
            break;
        }
        if (d > 0) break;
    }
    if (replacing) {
        // A built-in keyword cannot be redefined. Slot is still -1 here, so the rollback leaves
        // the table alone.
        if (IsBuiltinBody(EntryBody(slot))) AbortCommand(MsgMacroNameBuiltin);
        // The old offset is saved before the slot is redirected, and the old text stays intact
        // while the body is read, so an abort can bring the former macro back.
        PendingDefinition.SlotOld = t.Entries[slot];
        PendingDefinition.Slot = static_cast<int32_t>(slot);
        t.Entries[slot] = t.FreeOffset;
    } else {
        if (t.Count >= t.Capacity) AbortCommand(MsgMacroBufferFull);
        std::memmove(t.Entries + slot + 1, t.Entries + slot, (t.Count - slot) * sizeof t.Entries[0]);
        t.Entries[slot] = t.FreeOffset;
        PendingDefinition.Slot = static_cast<int32_t>(slot);
        PendingDefinition.Inserted = 1;
        ++t.Count;
        // With 612 slots the 611th definition is inserted, fails here and is taken out again by
        // the guard, which leaves 610.
        if (t.Count + 1 >= t.Capacity) AbortCommand(MsgMacroBufferFull);  // at most N - 2 definitions
    }

    ReadBlockBody(t.FreeOffset + length + 1);
    guard.Committed = true;
    PendingDefinition.Active = 0;
    // The text of a replaced macro is given back at once, so that loading the
    // same macros again and again does not fill the text area.
    if (replacing) CutEntryText(PendingDefinition.SlotOld);
}

// Appends the lines up to the matching closing brace at offset, each ended by a carriage return,
// and closes the body with a zero. The closing line itself is not stored. Input that ends first,
// or text that does not fit, aborts the command.
void ReadBlockBody(uint32_t offset) {
    DefinitionTableRec& t = DefinitionTable;
    uint32_t position = offset;
    int level = 1;
    for (;;) {
        if (!ReadContinuationLine()) AbortCommand(MsgMacroNotClosed);
        TokenizeLine();
        // A line such as "}ELSE{" both opens and closes, so the level goes from 1 to 2 and back to
        // 1 and the line stays in the body. Testing for 0 only after both steps is what allows
        // this.
        if (OpensBlock(CommandLine)) ++level;
        if (CommandArgs.Tokens[0] && CommandArgs.Tokens[0][0] == '}') --level;
        if (level == 0) break;
        uint32_t length = static_cast<uint32_t>(std::strlen(CommandLine));
        // The reserve also guarantees room for the final zero written after the loop.
        if (position + length + 1 + BodyReserve > t.TextSize) AbortCommand(MsgMacroBufferFull);
        std::memcpy(t.Text + position, CommandLine, length);
        position += length;
        t.Text[position++] = '\r';
    }
    t.Text[position++] = 0;
    // Only now does the text area count the name and body as used.
    t.FreeOffset = position;
}

// Puts the table back as it was before an unfinished definition, or gives back the text area used
// since a running macro's mark. Without either it changes no table data, and clearing the flags
// makes a second call harmless.
void RollBackDefinition() {
    DefinitionTableRec& t = DefinitionTable;
    PendingDefinitionRec& p = PendingDefinition;
    if (p.Active) {
        if (p.Slot >= 0) {
            uint32_t slot = static_cast<uint32_t>(p.Slot);
            if (p.Inserted) {
                // Closes the gap the insertion made. Count still includes the new entry here, so
                // it must be reset after the move, not before.
                std::memmove(t.Entries + slot, t.Entries + slot + 1, (t.Count - slot - 1) * sizeof t.Entries[0]);
                t.Count = p.CountBefore;
            } else {
                // A replaced macro gets its old offset back; its text was never moved.
                t.Entries[slot] = p.SlotOld;
            }
        }
        t.FreeOffset = p.FreeBefore;
        p.Active = 0;
        p.Slot = -1;
    } else if (p.MacroRunning) {
        t.FreeOffset = p.MacroFreeBefore;
    }
    p.MacroRunning = 0;
}
