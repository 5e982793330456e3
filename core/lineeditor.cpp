#include "core/lineeditor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/coroutine.h"
#include "base/guiblocks.h"
#include "base/hosthooks.h"
#include "base/output.h"
#include "base/report.h"
#include "base/textscreen.h"
#include "core/codeview.h"
#include "core/consoleinput.h"
#include "core/keyboard.h"
#include "proginfo/symbolcompletion.h"
#include "target/targetinit.h"

namespace {

// The ring's own storage until the program-information store lends a page.
uint8_t HistoryRingStorage[HistoryRingSize];

constexpr int Esc = 27;
constexpr int Backspace = 8;
constexpr int Tab = 9;
constexpr int RedrawByte = 0xFF;

uint16_t RingNext(uint16_t i) { return static_cast<uint16_t>((i + 1) % HistoryRingSize); }
uint16_t RingPrev(uint16_t i) { return static_cast<uint16_t>((i + HistoryRingSize - 1) % HistoryRingSize); }

// Start of the line before the one starting at `start` (or before the live
// end when start is the write index); -1 when start is the oldest line.
int PrevLineStart(uint16_t start) {
    const CommandHistoryRec& h = CommandHistory;
    if (!h.NonEmpty || start == h.OldestIndex) return -1;
    uint16_t k = RingPrev(start);  // the zero byte of the previous line
    while (k != h.OldestIndex && h.Ring[RingPrev(k)] != 0) k = RingPrev(k);
    return k;
}

// Start of the line after the one starting at `start`; -1 at the live end.
int NextLineStart(uint16_t start) {
    const CommandHistoryRec& h = CommandHistory;
    if (!h.NonEmpty || start == h.WriteIndex) return -1;
    uint16_t k = start;
    while (h.Ring[k] != 0) k = RingNext(k);
    k = RingNext(k);
    return k == h.WriteIndex ? -1 : k;
}

// Copies the line starting at `start` out of the ring (at most EditLineMax bytes).
void CopyLine(uint16_t start, char* out) {
    int n = 0;
    for (uint16_t k = start; CommandHistory.Ring[k] && n < EditLineMax; k = RingNext(k))
        out[n++] = static_cast<char>(CommandHistory.Ring[k]);
    out[n] = 0;
}

bool LineBeginsWith(uint16_t start, const char* prefix) {
    uint16_t k = start;
    for (const char* p = prefix; *p; ++p, k = RingNext(k))
        if (CommandHistory.Ring[k] != static_cast<uint8_t>(*p)) return false;
    return true;
}

// One editing session of EditLine.
struct EditSession {
    char Text[EditLineMax + 1];   // the working copy of the line
    int Length, Cursor, Max;
    int Flags;
    int StartColumn, Row;  // where the line is drawn
    int PlacedColumn;      // where the last drawing left the text cursor
    uint32_t DrawnMark;    // the scroll-back's mark after the last drawing
    bool InitialShown;     // the initial text is shown in reverse
    bool Walking;          // a history walk is going on
    bool TrailPending;     // the last byte inserted was a lead byte
    bool Overlong;         // the command line was typed past its maximum: refused at its end
    char WalkPrefix[EditLineMax + 1];
};

// The command line being edited, and what was typed of it when a stop of
// the target broke its editing off: the next command line starts with it.
EditSession* CommandLineEdit = nullptr;
char CarriedCommandText[EditLineMax + 1];

int CharLength(const EditSession& s, int pos) {
    return (pos + 1 < s.Length && IsLeadByte(static_cast<uint8_t>(s.Text[pos]))) ? 2 : 1;
}

// Start of the character before pos (double-byte characters as one).
int PrevCharStart(const EditSession& s, int pos) {
    int i = 0, last = 0;
    while (i < pos) {
        last = i;
        i += CharLength(s, i);
    }
    return last;
}

void SetText(EditSession& s, const char* text) {
    int n = 0;
    while (text[n] && n < s.Max) {
        s.Text[n] = text[n];
        ++n;
    }
    s.Text[n] = 0;
    s.Length = s.Cursor = n;
}

void DeleteAt(EditSession& s, int pos, int count) {
    if (pos >= s.Length) return;
    if (pos + count > s.Length) count = s.Length - pos;
    std::memmove(s.Text + pos, s.Text + pos + count, static_cast<size_t>(s.Length - pos - count + 1));
    s.Length -= count;
}

void InsertByte(EditSession& s, int c) {
    if (s.Length >= s.Max) return;
    std::memmove(s.Text + s.Cursor + 1, s.Text + s.Cursor, static_cast<size_t>(s.Length - s.Cursor + 1));
    s.Text[s.Cursor++] = static_cast<char>(c);
    ++s.Length;
}

// One byte of the echo: TAB to the next multiple of 8 columns, a double-byte
// pair written whole. The final echo goes through the console (redirection
// file and command output); the echo while editing only to the command window.
void EchoByte(int c, bool final) {
    void (*put)(int) = final ? ConsolePutc : CommandWindowPutc;
    c &= 0xFF;
    LineEditorRec& e = LineEditor;
    if (e.HeldLead) {
        put(e.HeldLead);
        put(c);
        e.HeldLead = 0;
        return;
    }
    if (c == Tab) {
        // Counted from where the cursor stands: with screen output off
        // (NLIST) the final echo does not move it.
        const int column = TextScreen.CursorColumn;
        int spaces = 8 - column % 8;
        if (column + spaces > ScreenColumns) spaces = column < ScreenColumns ? ScreenColumns - column : 1;
        for (int i = 0; i < spaces; ++i) put(' ');
        return;
    }
    if (IsLeadByte(c)) {
        e.HeldLead = static_cast<uint8_t>(c);
        return;
    }
    put(c);
}

// Draws the line while it is edited: the text, blanks to the maximum length,
// the cursor placed. The host's view of the command output is left out: only
// the final echo belongs to it.
void DrawLine(EditSession& s) {
    ++LineEditor.Draws;
    void (*hook)(int) = HostHooks.CommandOutput;
    HostHooks.CommandOutput = nullptr;
    LineEditor.HeldLead = 0;
    SetTextCursor(s.StartColumn, s.Row);
    if (s.InitialShown) {
        CommandWindowPutc(ChAttrSelect);
        CommandWindowPutc(4);   // selector 4: reverse
    }
    int cursorColumn = s.StartColumn;
    for (int i = 0; i < s.Length; ++i) {
        if (i == s.Cursor) cursorColumn = TextScreen.CursorColumn;
        EchoByte(static_cast<uint8_t>(s.Text[i]), false);
    }
    if (s.Cursor >= s.Length) cursorColumn = TextScreen.CursorColumn;
    LineEditor.HeldLead = 0;
    if (s.InitialShown) CommandWindowPutc(ChAttrReset);
    int end = s.StartColumn + s.Max;
    if (end > ScreenColumns) end = ScreenColumns;
    while (TextScreen.CursorColumn < end) CommandWindowPutc(' ');
    SetTextCursor(cursorColumn, s.Row);
    s.PlacedColumn = cursorColumn;
    LineEditor.CursorAtEnd = s.Cursor >= s.Length;
    HostHooks.CommandOutput = hook;
    s.DrawnMark = ScrollbackMark();
}

// The echo that stays: the scroll-back loses what the editing wrote, and the
// line is written once more through the console.
void FinalEcho(EditSession& s, uint32_t mark) {
    ScrollbackRewind(mark);
    SetTextCursor(s.StartColumn, s.Row);
    ClearToEndOfRow(s.StartColumn, s.Row);
    LineEditor.HeldLead = 0;
    for (int i = 0; i < s.Length; ++i) EchoByte(static_cast<uint8_t>(s.Text[i]), true);
    LineEditor.HeldLead = 0;
    LineEditor.CursorAtEnd = 1;
}

// The line's beginning is echoed with "..." and the error follows; nothing of it runs.
constexpr TextPair OverlongLineText = {"\n コマンド行が長過ぎます（最大1023文字）。実行しません",
                                       "\n Command line too long (1023 characters at most): not executed"};

void RefuseOverlongLine(EditSession& s, uint32_t mark) {
    constexpr int EchoedLength = 40;
    int n = 0;
    while (n < s.Length && n + CharLength(s, n) <= EchoedLength) n += CharLength(s, n);
    s.Length = n;
    s.Text[n] = 0;
    FinalEcho(s, mark);
    for (const char* p = "..."; *p; ++p) EchoByte(static_cast<uint8_t>(*p), true);
    ReportErrorText(PairText(OverlongLineText));
    TypeAheadText = nullptr;   // as after any line in error, the rest of a pasted text goes
}

void ClampToMax(EditSession& s) {
    if (s.Length > s.Max) {
        s.Length = s.Max;
        s.Text[s.Length] = 0;
    }
    if (s.Cursor > s.Length) s.Cursor = s.Length;
}

// "1" and "c": at the end of the line, the next character or the rest of the
// newest history line, when that line is longer.
void RecallFromPrevious(EditSession& s, bool wholeRest) {
    if (s.Cursor != s.Length) return;
    char previous[EditLineMax + 1];
    if (!HistoryNewest(previous)) return;
    int n = static_cast<int>(std::strlen(previous));
    if (n <= s.Length) return;
    int take = wholeRest ? n - s.Length : (IsLeadByte(static_cast<uint8_t>(previous[s.Length])) && s.Length + 1 < n ? 2 : 1);
    for (int i = 0; i < take && s.Length < s.Max; ++i) {
        s.Text[s.Length] = previous[s.Length];
        ++s.Length;
    }
    s.Text[s.Length] = 0;
    s.Cursor = s.Length;
}

void HistoryWalk(EditSession& s, int direction) {
    if (!s.Walking) {
        std::memcpy(s.WalkPrefix, s.Text, static_cast<size_t>(s.Length + 1));
        HistoryResetWalk();
        s.Walking = true;
    }
    char found[EditLineMax + 1];
    if (HistoryFind(found, s.WalkPrefix, direction)) SetText(s, found);
}

// Hands a list to the window side (request 12): it resumes the core once per
// entry, which puts the entry into the editor's buffer; afterwards Arg2 tells
// whether the buffer holds the chosen text. Returns 1 when one was chosen.
int ShowListDialog(EditSession& s, int mode, int count, const char* prefix, int replaceFrom = 0,
                   int replaceTo = -1) {
    char saved[EditLineMax + 1];
    std::memcpy(saved, s.Text, static_cast<size_t>(s.Length + 1));
    char entry[EditLineMax + 1];
    GuiRequest.Code = ReqHistoryList;
    GuiRequest.Arg0 = static_cast<uint32_t>(mode);
    GuiRequest.Arg1 = static_cast<uint32_t>(count);
    GuiRequest.Arg2 = 1;
    GuiRequest.Text = s.Text;
    YieldToGui();
    if (mode) {
        // Oldest first, so that the newest line comes last with the number 1.
        int k = CommandHistory.NonEmpty ? CommandHistory.OldestIndex : -1;
        for (int delivered = 0; k >= 0 && delivered < count; k = NextLineStart(static_cast<uint16_t>(k))) {
            if (!LineBeginsWith(static_cast<uint16_t>(k), prefix)) continue;
            CopyLine(static_cast<uint16_t>(k), s.Text);
            ++delivered;
            YieldToGui();
        }
    } else {
        uint32_t position = 0;
        for (int delivered = 0; delivered < count; ++delivered) {
            if (!NextMatchingSymbol(entry, prefix, &position, 0)) break;
            std::strncpy(s.Text, entry, EditLineMax);
            s.Text[EditLineMax] = 0;
            YieldToGui();
        }
    }
    GuiRequest.Text = nullptr;
    if (GuiRequest.Arg2) {
        s.Text[EditLineMax] = 0;
        char chosen[EditLineMax + 1];
        std::strcpy(chosen, s.Text);
        if (replaceTo < 0) {
            SetText(s, chosen);
            return 1;
        }
        // The chosen name takes the place of the word it completes; the
        // text around it stays, and the cursor follows the name.
        std::string line(saved, static_cast<size_t>(replaceFrom));
        line += chosen;
        const size_t cursor = line.size();
        line += saved + replaceTo;
        line.resize(std::min<size_t>(line.size(), static_cast<size_t>(s.Max)));
        SetText(s, line.c_str());
        s.Cursor = static_cast<int>(std::min<size_t>(cursor, line.size()));
        return 1;
    }
    std::memcpy(s.Text, saved, std::strlen(saved) + 1);
    s.Length = static_cast<int>(std::strlen(saved));
    ClampToMax(s);
    return 0;
}

void HistoryListCode(EditSession& s) {
    int count = 0;
    for (int k = CommandHistory.NonEmpty ? CommandHistory.OldestIndex : -1; k >= 0;
         k = NextLineStart(static_cast<uint16_t>(k)))
        if (LineBeginsWith(static_cast<uint16_t>(k), s.Text)) ++count;
    if (!count) {
        SetStatusMessage(StsSearchNotFound, StatusString);
        return;
    }
    char prefix[EditLineMax + 1];
    std::strcpy(prefix, s.Text);
    ShowListDialog(s, 1, count, prefix);
}

bool IsCompletionChar(int c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
           c == '?' || c == '*';
}

void CompletionCode(EditSession& s) {
    int start = s.Cursor;
    while (start > 0 && IsCompletionChar(static_cast<uint8_t>(s.Text[start - 1]))) --start;
    char pattern[EditLineMax + 2];
    int n = s.Cursor - start;
    std::memcpy(pattern, s.Text + start, static_cast<size_t>(n));
    pattern[n] = '*';
    pattern[n + 1] = 0;
    int count = 0;
    {
        char name[EditLineMax + 1];
        uint32_t position = 0;
        while (count < 0x7FFF && NextMatchingSymbol(name, pattern, &position, 0)) ++count;
    }
    if (!count) {
        SetStatusMessage(StsSearchNotFound, StatusString);
        return;
    }
    ShowListDialog(s, 0, count, pattern, start, s.Cursor);
}

void ApplyEditCode(EditSession& s, int letter) {
    if (letter != 'u' && letter != 'n') s.Walking = false;
    switch (letter) {
    case 'i': LineEditor.InsertMode ^= 1; break;
    case 'd': DeleteAt(s, s.Cursor, CharLength(s, s.Cursor)); break;
    case 'l':
        if (s.Cursor > 0) s.Cursor = PrevCharStart(s, s.Cursor);
        break;
    case 'r':
        if (s.Cursor < s.Length)
            s.Cursor += CharLength(s, s.Cursor);
        else
            RecallFromPrevious(s, false);
        break;
    case 'a': s.Cursor = 0; break;
    case 'f':
        if (s.Cursor < s.Length)
            s.Cursor = s.Length;
        else
            RecallFromPrevious(s, true);
        break;
    case '1': RecallFromPrevious(s, false); break;
    case 'c': RecallFromPrevious(s, true); break;
    case 'u': HistoryWalk(s, 1); break;
    case 'n': HistoryWalk(s, 0); break;
    case 'C': SetText(s, ""); break;
    case 'A':
        ClearHistory();
        SetText(s, "");
        break;
    case 'h':
    case 'H':
        if (s.Flags & EditInitialText) {
            SetText(s, "");
            break;
        }
        if (letter == 'h')
            HistoryListCode(s);
        else
            CompletionCode(s);
        break;
    default: break;
    }
    ClampToMax(s);
}

// A typed byte at the cursor: inserted, or replacing the character under the
// cursor in overwrite mode (the trail byte of a pair just typed is inserted).
void TypeByte(EditSession& s, int c) {
    if (!LineEditor.InsertMode && !s.TrailPending && s.Cursor < s.Length)
        DeleteAt(s, s.Cursor, CharLength(s, s.Cursor));
    s.TrailPending = !s.TrailPending && IsLeadByte(c);
    InsertByte(s, c);
}

}  // namespace

CommandHistoryRec CommandHistory = {HistoryRingStorage, 0, 0, 0, 0};
// Insert mode, the cursor at the end, no block cursor.
constexpr LineEditorRec InitialLineEditor = {.InsertMode = 1, .CursorAtEnd = 1, .HeldLead = 0, .BlockColumn = 0xFFFF,
                                             .BlockRow = 0xFFFF, .Draws = 0, .Editing = 0};
LineEditorRec LineEditor = InitialLineEditor;
uint32_t SymbolWalkPosition;

// History ring ------------------------------------------------------------

void HistoryAdd(const char* line) {
    CommandHistoryRec& h = CommandHistory;
    if (!line || !*line) return;
    const size_t n = std::strlen(line) + 1;
    if (n >= HistoryRingSize) return;
    if (h.NonEmpty) {
        int newest = PrevLineStart(h.WriteIndex);
        if (newest >= 0) {
            char last[EditLineMax + 1];
            CopyLine(static_cast<uint16_t>(newest), last);
            if (std::strcmp(last, line) == 0) return;
        }
    } else {
        h.OldestIndex = h.WriteIndex;
    }
    const uint16_t start = h.WriteIndex;
    uint16_t p = start;
    for (size_t i = 0; i < n; ++i) {
        // Writing reaches the oldest line: that line is dropped whole (when
        // every older line is gone, the oldest is the one being written).
        if (h.NonEmpty && p == h.OldestIndex) {
            uint16_t q = h.OldestIndex;
            while (h.Ring[q] != 0) q = RingNext(q);
            h.OldestIndex = RingNext(q);
        }
        h.Ring[p] = static_cast<uint8_t>(line[i]);
        p = RingNext(p);
    }
    h.WriteIndex = p;
    h.NonEmpty = 1;
    h.WalkIndex = h.WriteIndex;
}

int HistoryFind(char* out, const char* prefix, int direction) {
    if (direction & 0x80) return CompleteSymbolName(out, prefix, direction & 1);
    CommandHistoryRec& h = CommandHistory;
    if (!h.NonEmpty) return 0;
    int k = h.WalkIndex;
    for (;;) {
        k = direction ? PrevLineStart(static_cast<uint16_t>(k)) : NextLineStart(static_cast<uint16_t>(k));
        if (k < 0) {
            h.WalkIndex = direction ? h.OldestIndex : h.WriteIndex;
            return 0;
        }
        if (LineBeginsWith(static_cast<uint16_t>(k), prefix)) {
            CopyLine(static_cast<uint16_t>(k), out);
            h.WalkIndex = static_cast<uint16_t>(k);
            return 1;
        }
    }
}

void ClearHistory() {
    CommandHistory.WriteIndex = 0;
    CommandHistory.OldestIndex = 0;
    CommandHistory.WalkIndex = 0;
    CommandHistory.NonEmpty = 0;
}

void HistoryResetWalk() { CommandHistory.WalkIndex = CommandHistory.WriteIndex; }

const char* HistoryNewest(char* out) {
    int newest = PrevLineStart(CommandHistory.WriteIndex);
    if (newest < 0) return nullptr;
    CopyLine(static_cast<uint16_t>(newest), out);
    return out;
}

int CompleteSymbolName(char* out, const char* pattern, int direction) {
    return NextMatchingSymbol(out, pattern, &SymbolWalkPosition, direction);
}

// Editing ------------------------------------------------------------------

void EchoChar(int c) { EchoByte(c, false); }

void InputCommandLine(char* buffer) {
    KeyState.KeyMapSet = 1;
    while (!EditLine(buffer, EditLineMax, EditNoCancel)) {
    }
    KeyState.KeyMapSet = 0;
    HideCellCursor();
}

int EditLine(char* buffer, int maxLength, int flags) {
    EditSession s{};
    LineEditorRec& e = LineEditor;
    // Counted also when an abort unwinds the edit.
    struct EditingCount {
        EditingCount() { ++LineEditor.Editing; }
        ~EditingCount() { --LineEditor.Editing; }
    } editing;
    s.Max = maxLength > EditLineMax ? EditLineMax : (maxLength < 1 ? 1 : maxLength);
    s.Flags = flags;
    struct CommandLineScope {
        EditSession* Outer;
        explicit CommandLineScope(EditSession* edit) : Outer(CommandLineEdit) { CommandLineEdit = edit; }
        ~CommandLineScope() { CommandLineEdit = Outer; }
    } commandLine(flags & EditNoCancel ? &s : CommandLineEdit);
    if (flags & EditInitialText) {
        SetText(s, buffer);
        s.InitialShown = true;
    } else if ((flags & EditNoCancel) && CarriedCommandText[0]) {
        SetText(s, CarriedCommandText);
        CarriedCommandText[0] = 0;
    } else {
        SetText(s, "");
    }
    e.InsertMode = 1;
    s.StartColumn = TextScreen.CursorColumn < ScreenColumns ? TextScreen.CursorColumn : ScreenColumns - 1;
    s.Row = TextScreen.CursorRow;
    uint32_t mark = ScrollbackMark();
    // While the line is edited a redraw of the command view leaves it out.
    struct EditMarkGuard {
        ~EditMarkGuard() { ScrollbackEditMark = 0xFFFFFFFFu; }
    } editMarkGuard;
    ScrollbackEditMark = mark;
    HistoryResetWalk();
    DrawLine(s);

    for (;;) {
        int c = GetInputChar();
        int letter = 0;
        if (c == Esc) {
            letter = KeyState.EditLetter;
            KeyState.EditLetter = 0;
        }
        // The line moves to where the text cursor is now. Something else
        // wrote to the command window meanwhile (an inspect window's text, a
        // stop report): what the editing drew lies behind that output in the
        // scroll-back and stays there. A redraw of the view from the
        // scroll-back (a new layout at the start, a scroll) wrote nothing to
        // it: the mark stays, so the final echo still takes back all the
        // editing drew.
        if (TextScreen.CursorColumn != s.PlacedColumn || TextScreen.CursorRow != s.Row) {
            s.StartColumn = TextScreen.CursorColumn < ScreenColumns ? TextScreen.CursorColumn : ScreenColumns - 1;
            s.Row = TextScreen.CursorRow;
            if (ScrollbackMark() != s.DrawnMark) {
                mark = ScrollbackMark();
                ScrollbackEditMark = mark;
            }
        }
        if (s.InitialShown) {
            // A typed character replaces the initial text; CR takes it as it is.
            s.InitialShown = false;
            if (!letter && (c >= 0x20 || c == Tab) && c != RedrawByte) SetText(s, "");
        }
        if (letter) {
            ApplyEditCode(s, letter);
            s.TrailPending = false;
        } else if (c == '\r') {
            s.Walking = false;
            if (s.Text[0] == '!' && static_cast<uint8_t>(s.Text[1]) > ' ') {
                // "!!" recalls the previous line, "!text" the newest line that
                // begins with text; another CR runs it.
                if (s.Text[1] == '!') {
                    SetText(s, "");
                    RecallFromPrevious(s, true);
                } else {
                    char found[EditLineMax + 1];
                    HistoryResetWalk();
                    if (HistoryFind(found, s.Text + 1, 1)) SetText(s, found);
                }
                DrawLine(s);
                continue;
            }
            if (s.Overlong) {
                RefuseOverlongLine(s, mark);
                buffer[0] = 0;
                return 1;
            }
            FinalEcho(s, mark);
            HistoryAdd(s.Text);
            std::memcpy(buffer, s.Text, static_cast<size_t>(s.Length + 1));
            return 1;
        } else if (c == Backspace) {
            s.Walking = false;
            if (s.Cursor > 0) {
                int from = PrevCharStart(s, s.Cursor);
                DeleteAt(s, from, s.Cursor - from);
                s.Cursor = from;
            }
            s.TrailPending = false;
        } else if (c == Esc) {
            if (!(flags & EditNoCancel)) {
                ScrollbackRewind(mark);
                ClearToEndOfRow(s.StartColumn, s.Row);
                SetTextCursor(s.StartColumn, s.Row);
                return 0;
            }
        } else if (c == RedrawByte) {
            // redrawn below with the normal attribute
        } else if (c >= 0x20 || c == Tab) {
            s.Walking = false;
            if ((flags & EditNoCancel) && s.Length >= s.Max && (LineEditor.InsertMode || s.Cursor >= s.Length)) {
                // A command line is never cut into pieces: the rest of a line
                // longer than it holds would run as a command of its own (a
                // value written, a break point command taken as another
                // command). The keys up to the line's end are dropped and the
                // line is refused whole.
                s.Overlong = true;
                continue;
            }
            TypeByte(s, c);
            if (s.Length >= s.Max && !(flags & EditNoCancel)) {
                FinalEcho(s, mark);
                std::memcpy(buffer, s.Text, static_cast<size_t>(s.Length + 1));
                return 1;
            }
            // More typed text is already waiting: the line is drawn once,
            // when it has been taken, not once for every byte of it.
            if (TypeAheadText && *TypeAheadText) continue;
        }
        DrawLine(s);
    }
}

// Caret and block cursor -----------------------------------------------------

void UpdateCaret() {
    if (CodeFocus) {
        int column = CodeCaretColumn();
        SetCoreCaret(column, CodeCursorRow);
        return;
    }
    const int column = TextScreen.CursorColumn, row = TextScreen.CursorRow;
    if ((GuiInputEvent.Modifiers & ModShift) || !LineEditor.CursorAtEnd) {
        ShowCellCursor(column, row);
        HideCoreCaret();
    } else {
        HideCellCursor();
        SetCoreCaret(column, row);
    }
}

void SetCoreCaret(int column, int row) {
    GuiInputEvent.CaretColumn = static_cast<uint16_t>(column);
    GuiInputEvent.CaretRow = static_cast<uint16_t>(row);
    if (CoreActive && PollTargetStopAtPrompt()) {
        KeepCommandLineAcrossStop();
        AbortToMain();
    }
}

void KeepCommandLineAcrossStop() {
    if (!CommandLineEdit || CommandLineEdit->Length == 0) return;
    std::memcpy(CarriedCommandText, CommandLineEdit->Text, static_cast<size_t>(CommandLineEdit->Length + 1));
}

void HideCoreCaret() {
    GuiInputEvent.CaretColumn = 0xFFFF;
    GuiInputEvent.CaretRow = 0xFFFF;
}

namespace {
uint32_t CellOffset(int column, int row) { return static_cast<uint32_t>(row * ScreenRowBytes + column * 2); }
bool CellIsLead(int column, int row) {
    return TextScreen.Cells && IsLeadByte(ScreenCell(column, row)[0]);
}
}  // namespace

void ShowCellCursor(int column, int row) {
    HideCellCursor();
    if (!TextScreen.Cells || column < 0 || column >= ScreenColumns || row < 0 || row >= ScreenRowsMax) return;
    const int width = (CellIsLead(column, row) && column + 1 < ScreenColumns) ? 2 : 1;
    const int attribute = ReadCellAttribute(column, row);
    if (!(attribute & 0x0F)) return;
    for (int i = 0; i < width; ++i) {
        WriteCellAttribute(CellOffset(column + i, row), (ReadCellAttribute(column + i, row) << 4) & 0xFF);
        MarkDirty(column + i, row);
    }
    LineEditor.BlockColumn = static_cast<uint16_t>(column);
    LineEditor.BlockRow = static_cast<uint16_t>(row);
}

void HideCellCursor() {
    LineEditorRec& e = LineEditor;
    if (e.BlockColumn == 0xFFFF) return;
    const int column = e.BlockColumn, row = e.BlockRow;
    e.BlockColumn = e.BlockRow = 0xFFFF;
    if (!TextScreen.Cells || column >= ScreenColumns || row >= ScreenRowsMax) return;
    const int width = (CellIsLead(column, row) && column + 1 < ScreenColumns) ? 2 : 1;
    for (int i = 0; i < width; ++i) {
        const int attribute = ReadCellAttribute(column + i, row);
        if (attribute & 0xF0) {
            WriteCellAttribute(CellOffset(column + i, row), attribute >> 4);
            MarkDirty(column + i, row);
        }
    }
}

void ResetLineEditorState() {
    CommandHistory = CommandHistoryRec{HistoryRingStorage, 0, 0, 0, 0};
    std::memset(HistoryRingStorage, 0, sizeof HistoryRingStorage);
    LineEditor = InitialLineEditor;
    SymbolWalkPosition = 0;
    CarriedCommandText[0] = 0;
}
