#include "proginfo/varlists.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/abiregisters.h"
#include "base/coroutine.h"
#include "base/guiblocks.h"
#include "base/output.h"
#include "base/parsestate.h"
#include "base/report.h"
#include "base/runstate.h"
#include "base/strings.h"
#include "base/syslayer.h"
#include "base/textscreen.h"
#include "core/codeview.h"
#include "core/statefile.h"
#include "proginfo/scopes.h"
#include "proginfo/symstore.h"
#include "proginfo/types.h"
#include "proginfo/valuedisplay.h"
#include "proginfo/watches.h"
#include "target/memaccess.h"
#include "target/registers.h"
#include "target/unwinder.h"

VarListsRec VarLists;
uint16_t LocalWindowOptions = 0;

namespace {

constexpr int MacroTextLimit = 1023;

bool TargetRuns() { return (TargetRunState & 1) != 0; }

bool IsIdentChar(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// ---------------------------------------------------------------- capture

struct CaptureCall {
    void (*Body)(void*);
    void* Context;
};

// ---------------------------------------------------------------- DEF macros

NameHandle* DefMacroTable() { return StateFile.DefMacros; }

std::string MacroEntry(int slot) {
    char text[1100];
    FetchName(DefMacroTable()[slot], text, sizeof text);
    return text;
}

int MacroSlots() {
    int n = 0;
    while (n < DefMacroCount && DefMacroTable()[n]) ++n;
    return n;
}

int FindMacro(const std::string& name) {
    const int n = MacroSlots();
    for (int i = 0; i < n; ++i) {
        const std::string e = MacroEntry(i);
        if (e.compare(0, e.find(' '), name) == 0 && e.find(' ') == name.size()) return i;
    }
    return -1;
}

// ---------------------------------------------------------------- list building

struct ListBuild {
    VarListBuffer* List;
    uint32_t Scope;
    uint8_t BaseDepth;
};

// The expression of a line made of a name or an index expression.
bool IsPlainOperand(const char* text) {
    if (!*text) return false;
    int depth = 0;
    for (const char* p = text; *p; ++p) {
        const int c = static_cast<unsigned char>(*p);
        if (c == '[') ++depth;
        else if (c == ']') --depth;
        else if (depth == 0 && !IsIdentChar(c) && c != '.' && c < 0x80) return false;
    }
    return true;
}

// Whether the text is one parenthesised expression: "(a+b)", not "(a)+(b)".
bool EnclosedInParentheses(const std::string& text) {
    if (text.size() < 2 || text.front() != '(' || text.back() != ')') return false;
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '(') ++depth;
        else if (text[i] == ')' && --depth == 0 && i + 1 < text.size()) return false;
    }
    return depth == 0;
}

// A postfix chain of names, indexes, "." and "->" ("s.p", "p->next->q[2]").
bool IsMemberChain(const char* text) {
    std::string plain;
    for (const char* p = text; *p; ++p) {
        if (p[0] == '-' && p[1] == '>') {
            plain += '.';
            ++p;
        } else {
            plain += *p;
        }
    }
    return IsPlainOperand(plain.c_str());
}

bool IsName(const char* text) {
    if (!*text || IsDigit(static_cast<unsigned char>(*text))) return false;
    for (const char* p = text; *p; ++p)
        if (!IsIdentChar(static_cast<unsigned char>(*p)) && static_cast<unsigned char>(*p) < 0x80) return false;
    return true;
}

// Removes the records and texts of lines [from, from + n) and moves the rest up.
void RemoveLines(VarListBuffer& list, int from, int n) {
    if (n <= 0) return;
    for (int i = from; i + n < VarListSize; ++i) {
        std::memcpy(list.Text[i], list.Text[i + n], VarLineWidth);
        list.Lines[i] = list.Lines[i + n];
    }
    for (int i = VarListSize - n; i < VarListSize; ++i) {
        list.Text[i][0] = 0;
        list.Lines[i] = {};
    }
    list.Count = static_cast<uint16_t>(list.Count > from + n ? list.Count - n : (list.Count > from ? from : list.Count));
}

// The count of lines after `line` that are deeper than it.
int ChildCount(const VarListBuffer& list, int line, int limit) {
    int n = 0;
    while (line + 1 + n < limit && list.Lines[line + 1 + n].Depth > list.Lines[line].Depth) ++n;
    return n;
}

struct LineValue {
    uint32_t Scope;
    const char* Expression;
    const char* Label;   // what the line shows before " = "
    int Indent;
    int Element;         // >= 0: an array element line "[n] = "
    ExprValue Value;
    uint16_t Error;
};

void PrintLineBody(void* context) {
    LineValue& v = *static_cast<LineValue*>(context);
    // Evaluated inside the capture: an abort in the evaluator ends this line only.
    v.Error = EvalExpression(v.Value, v.Scope, v.Expression, 0);
    ArgParseState.ErrorFlag = 0;
    for (int i = 0; i < v.Indent; ++i) ConsolePutc(' ');
    if (v.Element >= 0) {
        ScrPrintf("[%ld] = ", static_cast<uint32_t>(v.Element));
    } else {
        PrintTypePrefix(v.Value.Type == TypeUnknown ? BasicType(BaseInt) : v.Value.Type);
        ScrPrintf(" %s = ", v.Label);
    }
    if (v.Error) {
        ConsolePuts("???");
        return;
    }
    FormatValue(v.Value, FormatModeFull);
}

void ExpandChildren(ListBuild& b, int parent, int depth, uint16_t kind, uint32_t valueType);

// What a value of the type expands into: its target, its members or its
// elements; 0 when it does not expand.
uint16_t ExpansionOf(uint32_t valueType) {
    const uint32_t type = ResolveTypeRef(valueType);
    if (type == TypeUnknown) return 0;
    if (IsBasicPointer(type)) return ExpandPointer;
    const TypeRecord r = FetchTypeRecord(type);
    if (!r.Bytes || !r.Length) return 0;
    switch (r.Bytes[0]) {
    case TypeStructRec: case TypeUnionRec: case TypeClassRec: return ExpandStruct;
    case TypeArrayRec: return ExpandArray;
    case TypePointerRec: return ExpandPointer;
    default: return 0;
    }
}

// Captures line b.List->Count for expression `expression`, applies its state
// and, when it is expanded, builds its children. False when the list is full.
bool AddLine(ListBuild& b, int depth, const char* expression, const char* label, int element,
             const char* location = "") {
    VarListBuffer& list = *b.List;
    const int n = list.Count;
    if (n >= VarListMaxLines) return false;
    VarListLine& rec = list.Lines[n];
    const int oldDepth = rec.Depth;
    uint8_t state = rec.State;
    // A line whose neighbour was a different line keeps nothing of its state.
    if (oldDepth != depth) state = 0;

    LineValue v{b.Scope, expression, label, depth > b.BaseDepth ? 2 * (depth - b.BaseDepth) : 0, element, {}, 1};
    char* text = list.Text[n];
    text[0] = ' ';
    text[1] = ' ';
    if (!*location) {
        CaptureVarLine(text + 2, PrintLineBody, &v);
    } else {
        // A location goes in front of the captured line, cut to the line's width.
        char captured[VarLineWidth];
        CaptureVarLine(captured, PrintLineBody, &v);
        StrCopyCut(text + 2, VarLineWidth - 2, (std::string(location) + captured).c_str());
    }
    const uint16_t kind = v.Error ? 0 : ExpansionOf(v.Value.Type);
    const bool expandable = kind == ExpandPointer || kind == ExpandStruct || kind == ExpandArray;

    const bool wasExpanded = (state & LineExpanded) && (state & LineExpandable);
    if (state & LineToggle) state ^= LineExpanded;
    state &= static_cast<uint8_t>(~(LineToggle | LineNotCurrent));
    if (!expandable || std::strlen(expression) >= VarExpandLimit || depth >= VarMaxDepth) state &= ~LineExpanded;
    state = static_cast<uint8_t>(expandable ? state | LineExpandable : state & ~LineExpandable);
    const bool expanded = state & LineExpanded;

    // The records below this line still describe the previous build: when it
    // was just collapsed its old children go; when it was just expanded the
    // lines below move down past the new children.
    const int oldChildren = wasExpanded ? ChildCount(list, n, VarListSize) : 0;
    rec.Depth = static_cast<uint8_t>(depth);
    rec.State = state;
    std::strncpy(rec.Expression, expression, sizeof rec.Expression - 1);
    rec.Expression[sizeof rec.Expression - 1] = 0;
    list.Count = static_cast<uint16_t>(n + 1);
    if (!expandable) {
        text[1] = ' ';
    } else {
        text[1] = expanded ? '-' : '+';
    }
    if (!expanded) {
        if (oldChildren) {
            const uint16_t count = list.Count;
            list.Count = VarListSize;
            RemoveLines(list, n + 1, oldChildren);
            list.Count = count;
        }
        return true;
    }
    // Children replace the old children; the lines after them keep their state.
    VarListLine saved[VarListSize];
    const int tail = VarListSize - (n + 1 + oldChildren);
    for (int i = 0; i < tail; ++i) saved[i] = list.Lines[n + 1 + oldChildren + i];
    for (int i = n + 1; i < VarListSize; ++i)
        if (i > n + oldChildren) list.Lines[i] = {};
    ExpandChildren(b, n, depth + 1, kind, v.Value.Type);
    const int after = list.Count;
    for (int i = 0; i < tail && after + i < VarListSize; ++i) list.Lines[after + i] = saved[i];
    return list.Count < VarListMaxLines;
}

void ExpandChildren(ListBuild& b, int parent, int depth, uint16_t kind, uint32_t valueType) {
    VarListBuffer& list = *b.List;
    const std::string expr = list.Lines[parent].Expression;
    const uint32_t type = ResolveTypeRef(valueType);
    char child[512];
    if (kind == ExpandStruct) {
        for (const TypeMember& m : NamedMembers(type)) {
            if (m.StaticName) continue;
            const std::string name = MemberOwnName(m);
            BuildMemberExpr(child, expr.c_str(), name.c_str());
            if (!AddLine(b, depth, child, name.c_str(), -1)) return;
        }
        return;
    }
    if (kind == ExpandPointer) {
        // A pointer: its target.
        BuildElementExpr(child, expr.c_str(), 0, true);
        AddLine(b, depth, child, child, -1);
        return;
    }
    if (kind != ExpandArray) return;
    const uint32_t elementSize = TypeSize(ElementType(type));
    const uint32_t count = elementSize ? TypeSize(type) / elementSize : 0;
    for (uint32_t i = 0; i < count && list.Count < VarListMaxLines; ++i) {
        BuildElementExpr(child, expr.c_str(), i, false);
        if (!AddLine(b, depth, child, child, static_cast<int>(i))) return;
    }
}

// ---------------------------------------------------------------- local list

// The local variables (not the statics) directly inside a block or
// function record (1-based).
template <class F>
void ForEachLocalOf(uint32_t scope, F f) {
    ForEachVariableOf(scope, [&](uint32_t n) {
        const ScopeRecordCopy e = ScopeRecord(n - 1);
        if (e->Kind != ScopeStatic) f(*e);
    });
}

void RememberShownFunction() {
    VarListsRec& l = VarLists;
    if (!l.ShownKey) return;
    LocalMemoryEntry entry{};
    entry.Key = l.ShownKey;
    entry.TopLine = l.TopLine;
    entry.CursorLine = l.CursorLine;
    int kept = 0;
    for (int i = 0; i < l.Local.Count && kept < LocalMemoryLines; ++i) {
        if (!(l.Local.Lines[i].State & LineExpanded)) continue;
        entry.Lines[kept] = static_cast<uint16_t>(i);
        entry.States[kept++] = l.Local.Lines[i].State;
    }
    // An older entry of the same function goes; the fifth is forgotten.
    int last = LocalMemoryEntries - 1;
    for (int i = 0; i < LocalMemoryEntries; ++i)
        if (l.Memory[i].Key == entry.Key) last = i;
    for (int i = last; i > 0; --i) l.Memory[i] = l.Memory[i - 1];
    l.Memory[0] = entry;
}

void RestoreFunction(uint32_t key) {
    VarListsRec& l = VarLists;
    for (LocalMemoryEntry& e : l.Memory) {
        if (e.Key != key) continue;
        l.TopLine = e.TopLine;
        l.CursorLine = e.CursorLine;
        for (int i = 0; i < LocalMemoryLines && e.States[i]; ++i) {
            // Only the top line's depth matters: its children come back with it.
            VarListLine& rec = l.Local.Lines[e.Lines[i]];
            rec.State = e.States[i];
            rec.Depth = 0;
        }
        return;
    }
}

void BuildLocalBody(void* context) {
    ListBuild& b = *static_cast<ListBuild*>(context);
    const uint32_t innermost = FindFrameScope(b.Scope);
    bool going = true;
    for (uint32_t s = innermost; s && going && s <= ScopeTable.Count;) {
        ForEachLocalOf(s, [&](const ScopeEntry& e) {
            if (!going || !TypeSize(e.Type)) return;
            char name[256];
            FetchName(e.Name, name, sizeof name);
            if (!(LocalWindowOptions & 1)) {
                going = AddLine(b, 0, name, name, -1);
                return;
            }
            // The location in front of the line; its expression is still the name.
            char location[48];
            const uint32_t where = e.Where;
            if (e.Kind == ScopeFrameVar) {
                const auto offset = static_cast<int32_t>(where);
                std::snprintf(location, sizeof location, "[FP%c%04lx] ", offset < 0 ? '-' : '+',
                              static_cast<unsigned long>(offset < 0 ? -static_cast<int64_t>(offset) : offset));
            } else if (e.Kind == ScopeRegisterVar) {
                std::snprintf(location, sizeof location, "[%7s] ", where < 32 ? RegisterTable[where].Name : "?");
            } else {
                std::snprintf(location, sizeof location, "[%04lx   ] ", static_cast<unsigned long>(where));
            }
            going = AddLine(b, 0, name, name, -1, location);
        });
        if (ScopeRecord(s - 1)->Kind != ScopeBlock) break;
        const uint32_t outer = EnclosingBlock(s);
        s = outer ? outer : ScopeTable.LastFunctionFound;
    }
}

void RunGuarded(void (*body)(void*), void* context) {
    bool started = false;
    CaptureCall call{body, context};
    PushAbortPoint();
    SetAbortPoint([&] {
        if (started) return;
        started = true;
        call.Body(call.Context);
    });
    PopAbortPoint();
}

int LineState(VarListBuffer& list, int toggle, int n) {
    if (n < 0 || n >= list.Count) return 0;
    uint8_t& state = list.Lines[n].State;
    if (!toggle) return state;
    if (!(state & LineExpandable)) return 0;
    if ((state & LineNotCurrent) && !(state & LineExpanded)) return 0;
    state |= LineToggle;
    return 1;
}

void GetLine(const VarListBuffer& list, char* buffer, int n) {
    const bool expression = n & 0x8000;
    n &= 0x7FFF;
    buffer[0] = 0;
    if (n >= list.Count) return;
    if (expression) {
        std::strcpy(buffer, list.Lines[n].Expression);
        return;
    }
    std::memcpy(buffer, list.Text[n], VarLineWidth);
    buffer[VarLineWidth - 1] = 0;
}

}  // namespace

// ---------------------------------------------------------------- capture

int CaptureVarLine(char* buffer, void (*body)(void*), void* context) {
    ArgParseState.ErrorFlag = 0;
    ValueDisplay.ExpansionKind = 0;
    ValueDisplay.FirstShownValid = 0;
    // In a line the value display neither pauses nor starts new rows.
    const uint16_t inlineList = ValueDisplay.InlineList;
    ValueDisplay.InlineList = 2;
    char* const savedCapture = OutputState.Capture;
    const int16_t savedCount = OutputState.CaptureCount;
    BeginCapture(buffer);
    RunGuarded(body, context);
    int n = EndCapture();
    OutputState.Capture = savedCapture;
    OutputState.CaptureCount = savedCount;
    ValueDisplay.InlineList = inlineList;
    ArgParseState.ErrorFlag = 0;
    const int limit = VarLineWidth - 3;
    if (n > limit) n = limit;
    buffer[n] = 0;
    for (int i = 0; i < n; ++i)
        if (buffer[i] == '\n' || buffer[i] == '\r') buffer[i] = ' ';
    return n;
}

// ---------------------------------------------------------------- lists

namespace {

// The registers of the caller's frame the local list shows, as the unwinder
// restored them from the frames below it.
uint32_t ChosenFrameRegisters[32];

// The PC of the frame the local list shows; the choice of a caller's frame
// is dropped once the target stopped elsewhere or the chain lost the frame.
uint32_t LocalFramePc() {
    VarListsRec& l = VarLists;
    uint32_t pc = RegPc();
    if (l.Frame && (l.FrameStopPc != RegPc() || l.FrameStopSp != RegisterImage[SpRegister] ||
                    !FramePcAt(l.Frame, &pc))) {
        l.Frame = 0;
        pc = RegPc();
    }
    if (l.Frame) std::copy(std::begin(Unwinder.SavedValues), std::end(Unwinder.SavedValues), ChosenFrameRegisters);
    return pc;
}

// While a caller's frame is listed, the scope look-ups find its function
// from that frame on, and its variables read that frame's registers.
struct ChosenFrame {
    uint16_t SavedSkip = FrameScopeSkip;
    const uint32_t* SavedRegisters = LocalFrameRegisters;
    explicit ChosenFrame(uint16_t frame) {
        FrameScopeSkip = frame;
        if (frame) LocalFrameRegisters = ChosenFrameRegisters;
    }
    ~ChosenFrame() {
        FrameScopeSkip = SavedSkip;
        LocalFrameRegisters = SavedRegisters;
    }
};
}  // namespace

void SelectLocalFrame(uint32_t n) {
    VarListsRec& l = VarLists;
    l.Frame = static_cast<uint16_t>(std::min<uint32_t>(n, 0xFFFF));
    l.FrameStopPc = RegPc();
    l.FrameStopSp = RegisterImage[SpRegister];
}

int BuildLocalList(int topLine, int cursorLine) {
    VarListsRec& l = VarLists;
    if (TargetRuns()) return 0;
    l.TopLine = static_cast<uint16_t>(topLine);
    l.CursorLine = static_cast<uint16_t>(cursorLine);
    const uint32_t pc = LocalFramePc();
    const ChosenFrame chosen(l.Frame);
    // The function's key: the outermost block around the frame's scope.
    uint32_t key = FindFrameScope(pc);
    while (key && key <= ScopeTable.Count && ScopeRecord(key - 1)->Kind == ScopeBlock) {
        const uint32_t outer = EnclosingBlock(key);
        if (!outer) break;
        key = outer;
    }
    if (key != l.ShownKey) {
        RememberShownFunction();
        for (VarListLine& r : l.Local.Lines) r = {};
        l.ShownKey = key;
        RestoreFunction(key);
    }
    ListBuild b{&l.Local, pc, 0};
    l.Local.Count = 0;
    RunGuarded(BuildLocalBody, &b);
    for (int i = l.Local.Count; i < VarListSize; ++i) l.Local.Text[i][0] = 0;
    return l.Local.Count;
}

void GetLocalLine(char* buffer, int n) { GetLine(VarLists.Local, buffer, n); }
int LocalLineState(int toggle, int n) { return LineState(VarLists.Local, toggle, n); }
void GetWatchLine(char* buffer, int n) { GetLine(VarLists.Watch, buffer, n); }
int WatchLineState(int toggle, int n) { return LineState(VarLists.Watch, toggle, n); }

void RemoveWatchLines(int n) {
    VarListBuffer& list = VarLists.Watch;
    int seen = -1;
    for (int i = 0; i < list.Count; ++i) {
        if (list.Lines[i].Depth != 1 || ++seen != n) continue;
        RemoveLines(list, i, 1 + ChildCount(list, i, list.Count));
        return;
    }
}

namespace {
void BuildWatchBody(void*) {
    char text[VarLineWidth];
    char expression[1024];
    for (int i = 0; i < WatchTable.Count; ++i) {
        const int current = FormatWatchLine(text, i);
        WatchExpressionText(i, expression, sizeof expression);
        if (!AddWatchListLine(text, IsExpressionWatch(WatchTable.Entries[i]) ? expression : nullptr, current, RegPc()))
            break;
    }
}
}  // namespace

int BuildWatchList() {
    VarListsRec& l = VarLists;
    VarListBuffer& list = l.Watch;
    if (!l.WatchListStarted) {
        for (VarListLine& r : list.Lines) r = {};
        l.WatchListStarted = 1;
    }
    list.Count = 0;
    if (TargetRuns() && !l.LiveWatch) {
        const char* message = LoadMessageString(MsgTargetRunning);
        while (*message == '\n' || *message == ' ') ++message;
        std::snprintf(list.Text[0], VarLineWidth, "  %s", message);
        for (int i = 1; i < VarListSize; ++i) list.Text[i][0] = 0;
        list.Count = 1;
        return 1;
    }
    RunGuarded(BuildWatchBody, nullptr);
    for (int i = list.Count; i < VarListSize; ++i) list.Text[i][0] = 0;
    return list.Count;
}

int AddWatchListLine(const char* text, const char* expression, int current, uint32_t scope) {
    VarListBuffer& list = VarLists.Watch;
    const int n = list.Count;
    if (n >= VarListMaxLines) return 0;
    VarListLine& rec = list.Lines[n];
    if (rec.Depth != 1) rec = {1, 0, {}};
    text = text ? text : "";
    if (!expression || !current) {
        // A memory watch, or a value that is not current: the old children
        // stay with their values shown as "???".
        std::snprintf(list.Text[n], VarLineWidth, "  %s", text);
        const uint8_t keep = rec.State & (LineExpandable | LineExpanded);
        rec.State = expression ? static_cast<uint8_t>(keep | LineNotCurrent) : 0;
        if (!expression) rec.Expression[0] = 0;
        if (rec.State & LineExpandable) list.Text[n][1] = (rec.State & LineExpanded) ? '-' : '+';
        list.Count = static_cast<uint16_t>(n + 1);
        if (!(rec.State & LineExpanded)) {
            const int old = ChildCount(list, n, VarListSize);
            const uint16_t count = list.Count;
            list.Count = VarListSize;
            RemoveLines(list, n + 1, old);
            list.Count = count;
            return 1;
        }
        int i = n + 1;
        while (i < VarListSize && list.Lines[i].Depth > 1 && list.Count < VarListMaxLines) {
            char* t = list.Text[i];
            if (char* eq = std::strstr(t, " = ")) std::strcpy(eq + 3, "???");
            list.Lines[i].State |= LineNotCurrent;
            ++i;
            ++list.Count;
        }
        return 1;
    }
    // An expression watch: captured again as a line of the list, with the
    // watch's own text in front.
    ListBuild b{&list, scope, 1};
    const bool more = AddLine(b, 1, expression, expression, -1);
    const char marker = list.Text[n][1];
    std::snprintf(list.Text[n], VarLineWidth, " %c%s", marker, text);
    return more ? 1 : 0;
}

// ---------------------------------------------------------------- inspect

namespace {
struct InspectLineCall {
    const char* Text;
    ExprValue Value;
    int Mode;
};
void InspectLineBody(void* context) {
    InspectLineCall& c = *static_cast<InspectLineCall*>(context);
    ConsolePutc(' ');
    PrintTypePrefix(c.Value.Type == TypeUnknown ? BasicType(BaseInt) : c.Value.Type);
    ScrPrintf(" %s = ", c.Text);
    FormatValue(c.Value, c.Mode);
}
// The window side's evaluations of inspect expressions (to paint a line, to
// enable a command) read target memory too: a read outside the map there
// leaves no access error behind, which the core would report at its next
// wait (and the report's repaint would read again).
struct QuietReads {
    uint16_t Pending = AccessErrorCode;
    ~QuietReads() { AccessErrorCode = Pending; }
};

// Captures an inspect line; true when a read of its value failed (an access
// error is set, by the formatting or by the evaluation before it: a pointer
// member is read when the expression is evaluated), and the line then shows
// "????" for the value.
bool CaptureInspectLine(char* buffer, InspectLineCall& call, bool evaluationUnreadable) {
    const uint16_t before = AccessErrorCode;
    AccessErrorCode = 0;
    CaptureVarLine(buffer, InspectLineBody, &call);
    const bool unreadable = AccessErrorCode != 0 || evaluationUnreadable;
    if (AccessErrorCode == 0) AccessErrorCode = before;
    if (unreadable)
        if (char* value = std::strstr(buffer, " = ")) std::snprintf(value + 3, VarLineWidth - (value + 3 - buffer), "????");
    return unreadable;
}

int FormatInspectLine(char* buffer, const char* text, int mode) {
    InspectLineCall call{text, {}, mode};
    buffer[0] = 0;
    // A read outside the map shows in this line only: it leaves no access
    // error behind for the core to report (nor for the disassembler to see).
    const QuietReads quiet;
    AccessErrorCode = 0;
    if (EvalExpression(call.Value, VarLists.InspectScope, text, 0)) {
        ArgParseState.ErrorFlag = 0;
        return 1;
    }
    return CaptureInspectLine(buffer, call, AccessErrorCode != 0) ? 2 : 0;
}
}  // namespace

uint16_t ExpressionAddress(const char* text, uint32_t* address) {
    ExprValue v{};
    const QuietReads quiet;
    AccessErrorCode = 0;
    const uint16_t error = EvalExpression(v, RegPc(), text, 0);
    ArgParseState.ErrorFlag = 0;
    if (error) return MsgNoVariable;
    if (AccessErrorCode) return MsgBadAddress;
    // What the compiler kept nowhere, or only as a constant, is at no address.
    if (v.StorageClass == StorageConstant || (v.StorageClass == StorageUnavailable && !(v.Flags & ValueComputed)))
        return MsgBadAddress;
    const uint32_t type = ResolveTypeRef(v.Type);
    const TypeRecord r = FetchTypeRecord(type);
    const bool pointerOrArray = IsBasicPointer(type) || (r.Bytes && (r.Bytes[0] == TypePointerRec || r.Bytes[0] == TypeArrayRec));
    if (pointerOrArray || v.StorageClass < StorageStatic) {
        *address = v.Value;   // where a pointer points, an array's start, a number
        return 0;
    }
    // Any other object: where it is, as a variable's name names its address.
    uint32_t registerValue = 0;
    bool isRegister = false;
    *address = ValueAddress(v, registerValue, isRegister);
    return isRegister ? MsgBadAddress : 0;
}

int FormatVariableLine(char* buffer, const char* text) { return FormatInspectLine(buffer, text, FormatModeFull); }

int FormatArrayElement(char* buffer, const char* text) { return FormatInspectLine(buffer, text, FormatModeCompact); }

int CanChangeInspectValue(const char* text) {
    const QuietReads quiet;
    ExprValue v{};
    const uint16_t error = EvalExpression(v, VarLists.InspectScope, text, 0);
    ArgParseState.ErrorFlag = 0;
    // Nor can a value the compiler kept nowhere or only as a constant.
    if (error || v.StorageClass == StorageNone || v.StorageClass == StorageUnavailable ||
        v.StorageClass == StorageConstant || (v.Flags & ValueComputed))
        return 1;
    const uint32_t type = ResolveTypeRef(v.Type);
    if (IsBasicPointer(type)) return 0;
    if (!IsBasicType(type)) {
        const TypeRecord r = FetchTypeRecord(type);
        return r.Bytes && (r.Bytes[0] == TypeEnumRec || r.Bytes[0] == TypePointerRec) ? 0 : 1;
    }
    return 0;
}

int EvalInspectAssignment(const char* text) {
    ExprValue v{};
    const uint16_t error = EvalExpression(v, VarLists.InspectScope, text, 1);
    ArgParseState.ErrorFlag = 0;
    if (error) {
        // The evaluator's reason, as the "?" command gives it.
        SetStatusMessage(MessageOfEvalError(error), StatusMessage);
        return 0;
    }
    RequestWindowRefresh();
    return 1;
}

int ParseIndexRange(const char* text, uint32_t& first, uint32_t& last) {
    const QuietReads quiet;
    std::string t(text);
    int depth = 0;
    size_t comma = std::string::npos;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '(' || t[i] == '[') ++depth;
        else if ((t[i] == ')' || t[i] == ']') && depth) --depth;
        else if (t[i] == ',' && depth == 0) {
            comma = i;
            break;
        }
    }
    ExprValue v{};
    const std::string a = t.substr(0, comma);
    if (EvalExpression(v, VarLists.InspectScope, a.c_str(), 0)) return ArgParseState.ErrorFlag = 0, 1;
    first = last = v.Value;
    if (comma != std::string::npos) {
        const std::string b = t.substr(comma + 1);
        if (EvalExpression(v, VarLists.InspectScope, b.c_str(), 0)) return ArgParseState.ErrorFlag = 0, 1;
        last = v.Value;
    }
    return last < first ? 1 : 0;
}

void BuildElementExpr(char* out, const char* parent, uint32_t index, bool pointer) {
    const bool plain = pointer ? IsName(parent) : IsPlainOperand(parent);
    const char* open = plain ? "" : "(";
    const char* close = plain ? "" : ")";
    if (pointer && index == 0) std::snprintf(out, 300, "*%s%s%s", open, parent, close);
    else if (pointer) std::snprintf(out, 300, "*(%s+%lu)", parent, static_cast<unsigned long>(index));
    else std::snprintf(out, 300, "%s%s%s[%lu]", open, parent, close, static_cast<unsigned long>(index));
}

void BuildMemberExpr(char* out, const char* parent, const char* member) {
    if (parent[0] == '*') {
        // A dereference: "p->member" with the "*" and the parentheses around
        // the whole pointer dropped. A pointer that is more than a name, an
        // index or a member (a cast, a sum) keeps parentheses of its own:
        // "->" binds tighter than either.
        std::string p(parent + 1);
        while (EnclosedInParentheses(p)) p = p.substr(1, p.size() - 2);
        if (IsPlainOperand(p.c_str()) || IsMemberChain(p.c_str())) std::snprintf(out, 300, "%s->%s", p.c_str(), member);
        else std::snprintf(out, 300, "(%s)->%s", p.c_str(), member);
        return;
    }
    std::snprintf(out, 300, "%s.%s", parent, member);
}

char InspectExpressionText[VarLineWidth];

int InspectWord(int mode, const char* word, uint32_t scope) {
    VarLists.InspectScope = scope;
    std::snprintf(InspectExpressionText, sizeof InspectExpressionText, "%s", word);
    InspectLineCall call{word, {}, 0};
    const uint16_t error = EvalExpression(call.Value, scope, word, 0);
    ArgParseState.ErrorFlag = 0;
    if (!error && call.Value.StorageClass != StorageNone) {
        // A value that cannot be read is reported once, by the core's next wait.
        CaptureInspectLine(VarLists.InspectLine, call, false);
        if (mode == 0) {
            GuiRequest.Code = ReqInspect;
            GuiRequest.Text = VarLists.InspectLine;
            // The windows' own inspect command (event 0x8100) has already
            // left the window's point; otherwise the window opens at the
            // cursor: the code view's cursor when the code view has the keys.
            if (GuiInputEvent.KeyCode != EvInspect) {
                GuiRequest.Arg0 = CodeFocus ? static_cast<uint32_t>(CodeCaretColumn()) : TextScreen.CursorColumn;
                GuiRequest.Arg1 = CodeFocus ? CodeCursorRow : TextScreen.CursorRow;
            }
            if (CoreActive) YieldToGui();
            return 255;
        }
        ConsolePutc('\n');
        ConsolePuts(VarLists.InspectLine);
        ConsolePutc('\n');
        return 1;
    }
    SetStatusMessage(StsCannotInspect, StatusString);
    return 0;
}

int InspectAtCursor(int mode) {
    char word[256];
    if (mode == 1) {
        // The user selects the text on the cursor row: "I" shows it in the
        // command window, "W" adds it as a watch, ESC ends without either.
        switch (GetWordAtCursor(word, sizeof word, 2)) {
        case 'I': return InspectWord(mode, word, RegPc()) ? 1 : 0;
        case 'W': return WatchWord(word);
        default: return 0;
        }
    }
    if (!GetWordAtCursor(word, sizeof word, 1)) {
        SetStatusMessage(StsCannotInspect, StatusString);
        return 0;
    }
    return InspectWord(mode, word, RegPc()) ? 1 : 0;
}

// ---------------------------------------------------------------- DEF

void CmdDEF() {
    const char* p = SkipBlanks();
    NameHandle* table = DefMacroTable();
    if (!*p) {
        for (int i = 0; i < MacroSlots(); ++i) {
            ConsolePuts("\n#define ");
            ConsolePuts(MacroEntry(i).c_str());
        }
        return;
    }
    if (p[0] == '*' && !*SkipSpaces(p + 1)) {
        for (int i = 0; i < DefMacroCount; ++i) table[i] = 0;
        return;
    }
    const char* end = p;
    while (static_cast<unsigned char>(*end) > ' ' && *end != ',') ++end;
    const std::string name(p, end);
    if (*end) ++end;   // one separator
    end = SkipSpaces(end);
    std::string text(end);
    if (const size_t c = text.find("/*"); c != std::string::npos) text.erase(c);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
    const int slot = FindMacro(name);
    if (text.empty()) {
        if (slot < 0) return ReportError(MsgBadData);
        for (int i = slot; i + 1 < DefMacroCount; ++i) table[i] = table[i + 1];
        table[DefMacroCount - 1] = 0;
        return;
    }
    const NameHandle handle = StoreName((name + " " + text).c_str());
    if (!handle) return PrintMessage(MsgDebugInfoFull);
    int at = slot >= 0 ? slot : MacroSlots();
    if (at >= DefMacroCount) at = DefMacroCount - 1;
    table[at] = handle;
}

const char* ExpandMacros(const char* text) {
    if (!DefMacroTable()[0]) return text;
    static std::string result;
    result.clear();
    const int slots = MacroSlots();
    for (const char* p = text; *p && result.size() < MacroTextLimit;) {
        const int c = static_cast<unsigned char>(*p);
        if (!IsIdentChar(c) && !IsDoubleByteLead(c)) {
            result += *p++;
            continue;
        }
        const char* start = p;
        while (*p) {
            const int d = static_cast<unsigned char>(*p);
            if (IsDoubleByteLead(d) && p[1]) p += 2;
            else if (IsIdentChar(d)) ++p;
            else break;
        }
        const std::string word(start, p);
        std::string replaced = word;
        if (!IsDigit(c)) {
            for (int i = 0; i < slots; ++i) {
                const std::string e = MacroEntry(i);
                const size_t blank = e.find(' ');
                if (e.compare(0, blank, word) == 0 && blank == word.size()) {
                    replaced = e.substr(blank + 1);
                    break;
                }
            }
        }
        result += replaced;
    }
    if (result.size() > MacroTextLimit) result.resize(MacroTextLimit);
    return result.c_str();
}

void InspectExpressionFrom(const char* text) {
    char buffer[1024];
    std::strncpy(buffer, text, sizeof buffer - 1);
    buffer[sizeof buffer - 1] = 0;
    const uint32_t scope = ParseScopeSuffix(buffer);
    InspectWord(0, SkipSpaces(buffer), scope);
}

void ResetVarLists() {
    // (The lists are large and seldom used: their pages never written stay
    // untouched.)
    ResetRecordToZero(VarLists);
    LocalWindowOptions = 0;
    std::memset(InspectExpressionText, 0, sizeof InspectExpressionText);
}
