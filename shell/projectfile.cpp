/*
 * Loads and saves the sections of the text project file, each running from its "%" name to a later
 * section's name. Loading a layout section passes its lines through ApplyLayoutLine into
 * WindowLayouts and ProjectValues; loading a text section hands its body to the break point list,
 * the start-up command, the project directory or a copy kept for the next save. Saving rereads the
 * file, replaces one section with text built from that same state and writes the file whole.
 * ApplyLayoutLine and FormatLayoutLine mirror each other, so a change to the groups of a line must
 * be made in both.
 */
#include "shell/projectfile.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/argparse.h"
#include "core/guiprotocol.h"
#include "core/report.h"
#include "iodef/iotree.h"
#include "core/strings.h"
#include "core/syslayer.h"
#include "proginfo/symstore.h"
#include "shell/messagebox.h"
#include "shell/version.h"
#include "target/breakpoints.h"
#include "target/calllayer.h"
#include "target/tracedisplay.h"

// Entry n belongs to window line n: the index, the line key and the offset of the line's name
// string are the same number.
WinLayoutRec WindowLayouts[LayoutCount];
ProjectValuesRec ProjectValues;
ProjectHooksRec ProjectHooks;

// Indexed by section number. The order matters as well: BodyEnd looks only for names further down
// this table, so a file must hold its sections in this order for their bodies to be found right.
const char* const ProjectSectionNames[ProjectSectionCount] = {
    "%SYS", "%USR1", "%USR2", "%USR3", "%BRK", "%OPT", "%DIR", "%PRJ", "%TRC", "%END",
};

namespace {

constexpr char CtrlZ = 0x1A;
constexpr uint16_t LayoutKeyStringBase = 600;   // window line n is string 600 + n
constexpr int MaxGroupValues = 9;
// Sane ranges of a window line's rectangle and font sizes.
constexpr int32_t LayoutCoordinateLimit = 32767;
constexpr int32_t LayoutFontLimit = 1024;
constexpr char CurrentDirectoryWord[] = "@Current\r\n";

// The groups of a window line, in order, each with its exact value count:
// rectangle, show state, rank, colours, resize mark, font.
constexpr int WindowLineGroups[] = {4, 1, 1, 3, 1, 9};

// The reader and the writer both take a line's name from here. If a string changes, lines saved
// under the old name no longer match and are passed over.
const char* KeyText(int key) { return LoadString(static_cast<uint16_t>(LayoutKeyStringBase + key)); }

// The format must hold exactly one "%s", which receives the project file name.
void ShowFileBox(const char* format) {
    char text[512];
    std::snprintf(text, sizeof text, format, ProjectFileName);
    ShowMessageBox(text, "DELVARO ERROR", BoxOk | BoxIconStop | BoxTaskModal);
}

// The host path of the project file (found without regard to case).
std::string ProjectPath() {
    char path[1024];
    ResolveFileName(ProjectFileName, path, sizeof path);
    return path;
}

// The whole file, or false when it cannot be read.
bool ReadProjectFile(std::string* text) {
    // Binary mode keeps CR LF pairs and Ctrl-Z as they are; the section code compares and cuts
    // them byte by byte.
    std::ifstream in(ProjectPath(), std::ios::binary);
    if (!in) return false;
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Where the body of the section that starts at `from` ends: at the first of
// the later section names, in table order, found after it.
size_t BodyEnd(const std::string& text, int section, size_t from) {
    // With "%BRK" and "%DIR" in the file but no "%OPT", the search for "%OPT" fails and the body
    // of "%BRK" ends at "%DIR". The names are sought anywhere, not just at line starts, so a body
    // that holds a later name ends there.
    for (int later = section + 1; later < ProjectSectionCount; ++later) {
        const size_t at = text.find(ProjectSectionNames[later], from);
        if (at != std::string::npos) return at;
    }
    return std::string::npos;
}

size_t SkipLineEnd(const std::string& text, size_t at) {
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
    return at;
}

// The debugger windows' ranks made 1..13, each once, in the order of the
// ranks read (kind order among equal ones): a layout that gives two windows
// one rank, or has no line for a window, must not leave two windows on one
// rank, where the first would hide the other from every later rank order.
void NumberWindowRanks() {
    constexpr int InspectLayout = 9;   // the inspect windows take part in no order
    // Before the frame has windows a rank of 0 still says "no line read".
    if (!ProjectHooks.ReapplyLayouts) return;
    std::vector<int> kinds;
    for (int kind = 0; kind < LayoutFrame; ++kind)
        if (kind != InspectLayout) kinds.push_back(kind);
    // Ranks 2, 2, 1 for kinds 0, 1, 2 become 2, 3, 1: kind 2 comes first, and the stable sort
    // leaves kind 0 ahead of kind 1. A window whose rank is still 0 sorts to the front.
    std::stable_sort(kinds.begin(), kinds.end(),
                     [](int a, int b) { return WindowLayouts[a].Rank < WindowLayouts[b].Rank; });
    for (size_t i = 0; i < kinds.size(); ++i) WindowLayouts[kinds[i]].Rank = static_cast<uint8_t>(i + 1);
}

// Orders the windows by rank and hands them to the frame (a layout was loaded).
void ReapplyToWindows() {
    if (ProjectHooks.ReapplyLayouts) ProjectHooks.ReapplyLayouts();
}

// Reads the lines of a layout section from `text` starting after its name.
// Returns true when a line starting with "%" ended it, false when the end of
// the text came first.
bool ReadLayoutLines(const std::string& text, size_t at, int argument) {
    const size_t nameEnd = text.find('\n', at);
    at = nameEnd == std::string::npos ? text.size() : nameEnd + 1;
    while (at < text.size()) {
        // ReadSection puts this mark at the end of the text, so a layout section with no "%" line
        // after it counts as not ended and LoadProjectSection stops there.
        if (text[at] == CtrlZ) return false;
        if (text[at] == '%') return true;
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        for (int key = 0; key <= KeyOptWinStatus; ++key) {
            if (key >= LayoutCount && key < KeyToolBar) continue;
            // The tool bar, status bar and option lines are read only for argument 0. The whole
            // argument is tested, not just its section byte: 0x100 also selects section 0 but
            // skips these lines.
            if (key >= KeyToolBar && argument != 0) break;
            const char* name = KeyText(key);
            const size_t n = std::strlen(name);
            // An empty name would match every line, hence the test of n. The first key whose name
            // starts the line takes it.
            if (n && line.compare(0, n, name) == 0) {
                ApplyLayoutLine(key, line.c_str() + n);
                break;
            }
        }
        at = end < text.size() ? end + 1 : end;
    }
    return false;
}

// Places a text before the start-up command text, within the buffer.
void PutOptTextInFront(const std::string& body) {
    // The old command is copied into the new string before the buffer is overwritten. It stands
    // last, so it is the part that is lost when the whole is too long.
    std::string text = body + " " + StartupCommandBuffer;
    if (text.size() >= static_cast<size_t>(StartupCommandBufferSize)) {
        size_t keep = StartupCommandBufferSize - 1;
        // Never cut a double-byte character in two.
        size_t i = 0;
        while (i < keep) i += (IsDoubleByteLead(static_cast<unsigned char>(text[i])) ? 2 : 1);
        // The walk stepped over the limit, so the last character is a double-byte one that
        // straddles it. With keep 9 and a lead byte at 8, i ends at 10 and keep becomes 8, which
        // drops the character whole.
        if (i > keep) keep = i - 2;
        text.resize(keep);
        char box[160];
        std::snprintf(box, sizeof box, "%%OPT text too long: start-up options cut to %d bytes",
                      StartupCommandBufferSize - 1);
        ShowMessageBox(box, "DELVARO ERROR", BoxOk | BoxIconStop | BoxTaskModal);
    }
    std::memcpy(StartupCommandBuffer, text.c_str(), text.size() + 1);
}

void SetCurrentDirectoryAsProject() {
    // On failure the directory is left empty. DirectoryBody then writes an empty section, which
    // the next load again takes as the current directory.
    if (GetCurDir(ProjectValues.ProjectDirectory) != 0) ProjectValues.ProjectDirectory[0] = 0;
}

void ReadTextSection(int section, const std::string& body) {
    switch (section) {
    case SecBrk:
        BreakListText(body.c_str());
        break;
    case SecOpt: {
        if (body.empty()) break;
        std::string kept = body;
        // The final line end is taken off so that the text can stand in front of the command on
        // one line; NewBody puts it back when saving.
        if (kept.size() >= 2 && kept.compare(kept.size() - 2, 2, "\r\n") == 0) kept.resize(kept.size() - 2);
        ProjectValues.KeptOptText = kept;
        ProjectValues.HaveOptText = true;
        PutOptTextInFront(kept);
        break;
    }
    case SecDir:
        // A directory too long for the buffer is not cut into another path:
        // the current directory stands in for it.
        if (body.empty() || body == CurrentDirectoryWord || body.size() - 2 >= sizeof ProjectValues.ProjectDirectory) {
            SetCurrentDirectoryAsProject();
        } else {
            // The last two bytes are the line end and are left out. An accepted path is shorter
            // than the buffer, which leaves room for the terminator. A body of one byte never gets
            // here, because size() - 2 wraps to a huge value in the test above.
            const size_t n = body.size() >= 2 ? body.size() - 2 : 0;
            std::memcpy(ProjectValues.ProjectDirectory, body.data(), n);
            ProjectValues.ProjectDirectory[n] = 0;
        }
        break;
    case SecPrj:
        if (body.empty()) break;
        // Kept with its line ends, since NewBody writes it back unchanged.
        ProjectValues.KeptPrjText = body;
        ProjectValues.HavePrjText = true;
        break;
    default:
        break;
    }
}

// Steps 2 to 7 of the reader; true when a layout section was read to its end.
bool ReadSection(int argument, bool* opened) {
    const int section = argument & 0xFF;
    std::string text;
    *opened = ReadProjectFile(&text);
    if (!*opened) return false;
    text.push_back(CtrlZ);
    const size_t at = text.find(ProjectSectionNames[section]);
    if (at == std::string::npos) return false;
    if (section == SecBrk || section == SecOpt || section == SecDir || section == SecPrj) {
        size_t start = SkipLineEnd(text, at + std::strlen(ProjectSectionNames[section]));
        const size_t end = BodyEnd(text, section, at + 1);
        // A text section needs a later section name to close it; without one it is ignored, even
        // if it has text.
        if (end == std::string::npos) return false;
        if (start > end) start = end;
        ReadTextSection(section, text.substr(start, end - start));
        // False here does not mean failure: text sections have no windows to lay out, so the
        // caller does nothing further.
        return false;
    }
    if (section == SecEnd) return false;
    if (section == SecTrc) HistoryRecord.Flags |= HistTraceOff;
    return ReadLayoutLines(text, at, argument);
}

std::string DirectoryBody() {
    if (!ProjectValues.ProjectDirectory[0]) return {};
    return std::string(ProjectValues.ProjectDirectory) + "\r\n";
}

std::string NewBody(int section) {
    switch (section) {
    case SecBrk: return BreakListText(nullptr);
    case SecOpt: return ProjectValues.HaveOptText ? ProjectValues.KeptOptText + "\r\n" : std::string();
    case SecDir: return DirectoryBody();
    case SecPrj: return ProjectValues.HavePrjText ? ProjectValues.KeptPrjText : std::string();
    case SecEnd: return {};
    default: break;
    }
    std::string body;
    for (int key = 0; key < LayoutCount; ++key) body += FormatLayoutLine(key);
    if (section == SecSys) {
        // The option words are refreshed from the live settings just before they are formatted;
        // otherwise the values last loaded would be written again.
        ProjectValues.OptWin[OptWinOptionWord] = ArgParseState.Radix == 10 ? 1 : 0;
        IoSettingsToOptWin(&ProjectValues.OptWin[OptWinIoSettings], &ProjectValues.OptWin[OptWinIoSplitter]);
        for (int key = KeyToolBar; key <= KeyOptWinStatus; ++key) body += FormatLayoutLine(key);
    }
    return body;
}

// Writes the text to a new file beside the project file and renames it over
// the old one, so that a failed write leaves the old file as it was.
bool WriteWhole(const std::string& text) {
    const std::string path = ProjectPath();
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Forces buffered bytes out now, so that a full disk shows in the stream state tested next
        // and not after the old file has been replaced.
        out.flush();
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    // The block above has ended, so the new file is closed before it takes the old one's name.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

void ResetProjectValues() {
    std::memset(WindowLayouts, 0, sizeof WindowLayouts);
    ProjectValues = ProjectValuesRec{};
    // An end mark in the first entry makes the list empty, so FormatLayoutLine writes no buttons.
    ProjectValues.ToolBarList[0] = ToolBarEnd;
}

// Reads digits up to the first character that is not one in this radix and leaves the text there:
// "12]" gives 12 and stops at "]". Without any digit it sets ErrorFlag and does not move. It never
// clears the flag, so the caller must do so first. Too large a number wraps modulo 2^32.
uint32_t ParseLayoutNumber(const char** text, int radix) {
    const char* p = *text;
    uint32_t value = 0;
    bool any = false;
    for (;; ++p) {
        const int c = static_cast<unsigned char>(*p);
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (radix > 10 && c >= 'a' && c <= 'z') digit = c - 'a' + 10;
        else if (radix > 10 && c >= 'A' && c <= 'Z') digit = c - 'A' + 10;
        else break;
        if (digit >= radix) break;
        value = value * static_cast<uint32_t>(radix) + static_cast<uint32_t>(digit);
        any = true;
    }
    if (!any) ArgParseState.ErrorFlag = 1;
    *text = p;
    return value;
}

namespace {
// One value with an optional "-"; false on a bad number.
bool ParseOneValue(const char** p, int32_t* value) {
    // The sign is applied in unsigned arithmetic, so "-2147483648" is read without signed
    // overflow.
    const bool negative = **p == '-';
    if (negative) ++*p;
    ArgParseState.ErrorFlag = 0;
    const uint32_t v = ParseLayoutNumber(p, 10);
    if (ArgParseState.ErrorFlag) return false;
    *value = negative ? static_cast<int32_t>(0u - v) : static_cast<int32_t>(v);
    return true;
}
}  // namespace

// Reads one group, a bare number or a bracketed list, after an optional comma, and returns how
// many values it held. From ",[10,20],5" it returns 2 and leaves ",5". A bad number gives -1, more
// than nine values -2, and in both cases the text stays where it was. The array needs room for
// nine values, as a list may be longer than the caller expects.
int ParseLayoutValues(int32_t* values, const char** text) {
    ArgParseState.ErrorFlag = 0;
    const char* p = *text;
    if (*p == ',') ++p;
    if (*p != '[') {
        if (!ParseOneValue(&p, &values[0])) return -1;
        *text = p;
        return 1;
    }
    ++p;
    int count = 0;
    // A list that is never closed ends at the terminator, where ParseOneValue finds no digit, so
    // the loop cannot run past the text.
    while (*p != ']') {
        if (count == MaxGroupValues) return -2;
        if (!ParseOneValue(&p, &values[count])) return -1;
        ++count;
        if (*p == ',') ++p;
    }
    *text = p + 1;
    return count;
}

// Each group must have its exact count. The first that does not match ends the line, but fields
// set from earlier groups stay: a line damaged in its colours still places the window and sets its
// rank.
void ApplyLayoutLine(int key, const char* text) {
    if ((HistoryRecord.Flags & HistTraceOff) && key == 8) return;
    if (*text == '=') ++text;
    int32_t v[MaxGroupValues];
    auto group = [&](int count) { return ParseLayoutValues(v, &text) == count; };
    if (key >= 0 && key < LayoutCount) {
        WinLayoutRec& r = WindowLayouts[key];
        // Values out of any screen's or font's range (a damaged line) are
        // brought into it here, before a window uses them.
        auto clamp = [](int32_t value, int32_t low, int32_t high) { return std::clamp(value, low, high); };
        if (!group(4)) return;
        // The clamp comes before the fields are set, so the record never holds a coordinate
        // outside the limits.
        for (int i = 0; i < 4; ++i) v[i] = clamp(v[i], -LayoutCoordinateLimit, LayoutCoordinateLimit);
        r.Left = v[0], r.Top = v[1], r.Right = v[2], r.Bottom = v[3];
        if (!group(1)) return;
        r.ShowState = static_cast<uint8_t>(v[0]);
        if (!group(1)) return;
        r.Rank = static_cast<uint8_t>(v[0]);
        if (!group(3)) return;
        r.Colour1 = static_cast<uint32_t>(v[0]), r.Colour2 = static_cast<uint32_t>(v[1]),
        r.Colour3 = static_cast<uint32_t>(v[2]);
        if (!group(1)) return;
        r.ResizeMark = static_cast<uint8_t>(v[0]);
        if (!group(9)) return;
        r.FontHeight = clamp(v[0], -LayoutFontLimit, LayoutFontLimit);
        r.FontWidth = clamp(v[1], -LayoutFontLimit, LayoutFontLimit);
        r.FontWeight = clamp(v[2], 0, 1000);
        r.FontItalic = static_cast<uint8_t>(v[3]), r.OutPrecision = static_cast<uint8_t>(v[4]),
        r.ClipPrecision = static_cast<uint8_t>(v[5]), r.Quality = static_cast<uint8_t>(v[6]),
        r.PitchAndFamily = static_cast<uint8_t>(v[7]), r.CharSet = static_cast<uint8_t>(v[8]);
        if (*text != ',') return;
        ++text;
        // The name runs to the end of the line and may hold commas; it is cut to fit the field
        // with its terminator.
        size_t n = 0;
        while (text[n] && text[n] != '\r' && text[n] != '\n' && n < sizeof r.FaceName - 1) ++n;
        std::memcpy(r.FaceName, text, n);
        r.FaceName[n] = 0;
        return;
    }
    ProjectValuesRec& pv = ProjectValues;
    switch (key) {
    case KeyToolBar: {
        if (!group(1)) return;
        pv.BarFlags = static_cast<uint8_t>(v[0]);
        // The last slot is reserved for the end mark. At the end of the line the parser finds no
        // digit and returns -1, which ends the list; entries beyond the limit are dropped.
        int n = 0;
        while (n < ToolBarListSize - 1 && ParseLayoutValues(v, &text) == 1) pv.ToolBarList[n++] = static_cast<int16_t>(v[0]);
        pv.ToolBarList[n] = ToolBarEnd;
        break;
    }
    case KeyStatusBar:
        if (group(1)) pv.StatusBar = static_cast<uint8_t>(v[0]);
        break;
    case KeyResizeStatus:
        if (group(2)) pv.ResizeMode = static_cast<uint16_t>(v[0]), pv.HintFlag = static_cast<uint16_t>(v[1]);
        break;
    case KeyOptWinStatus:
        if (group(7)) {
            for (int i = 0; i < 7; ++i) pv.OptWin[i] = static_cast<uint16_t>(v[i]);
            // Passes the loaded words on to the I/O settings, the reverse of the
            // IoSettingsToOptWin call in NewBody.
            IoSettingsFromOptWin(pv.OptWin[OptWinIoSettings], pv.OptWin[OptWinIoSplitter]);
        }
        break;
    default:
        break;
    }
}

std::string FormatLayoutLine(int key) {
    char line[512];
    const char* name = KeyText(key);
    if (key >= 0 && key < LayoutCount) {
        const WinLayoutRec& r = WindowLayouts[key];
        // Colours are written as signed numbers: 0xFFFFFFFF goes out as -1, and ParseOneValue
        // turns it back into the same bits.
        std::snprintf(line, sizeof line, "%s=[%d,%d,%d,%d],%d,%d,[%ld,%ld,%ld],%d,[%d,%d,%d,%d,%d,%d,%d,%d,%d],%s\r\n",
                      name, r.Left, r.Top, r.Right, r.Bottom, r.ShowState, r.Rank,
                      static_cast<long>(static_cast<int32_t>(r.Colour1)), static_cast<long>(static_cast<int32_t>(r.Colour2)),
                      static_cast<long>(static_cast<int32_t>(r.Colour3)), r.ResizeMark, r.FontHeight, r.FontWidth,
                      r.FontWeight, r.FontItalic, r.OutPrecision, r.ClipPrecision, r.Quality, r.PitchAndFamily,
                      r.CharSet, r.FaceName);
        return line;
    }
    const ProjectValuesRec& pv = ProjectValues;
    switch (key) {
    case KeyToolBar: {
        std::snprintf(line, sizeof line, "%s=%d", name, pv.BarFlags);
        std::string text = line;
        // Built in a string because the list has no fixed length. The end mark itself is not
        // written.
        for (int i = 0; i < ToolBarListSize && pv.ToolBarList[i] != ToolBarEnd; ++i)
            text += "," + std::to_string(pv.ToolBarList[i]);
        return text + "\r\n";
    }
    case KeyStatusBar:
        std::snprintf(line, sizeof line, "%s=%d\r\n", name, pv.StatusBar);
        return line;
    case KeyResizeStatus:
        std::snprintf(line, sizeof line, "%s=[%d,%d]\r\n", name, pv.ResizeMode, pv.HintFlag);
        return line;
    case KeyOptWinStatus:
        std::snprintf(line, sizeof line, "%s=[%d,%d,%d,%d,%d,%d,%d]\r\n", name, pv.OptWin[0], pv.OptWin[1],
                      pv.OptWin[2], pv.OptWin[3], pv.OptWin[4], pv.OptWin[5], pv.OptWin[6]);
        return line;
    default:
        return {};
    }
}

// The low byte of the argument is the section; any argument other than 0 also lays out the windows
// again. An unreadable file asks the program to exit.
void LoadProjectSection(int argument) {
    if (ProjectHooks.CloseInspectWindows) ProjectHooks.CloseInspectWindows();
    bool opened = false;
    const bool ended = ReadSection(argument, &opened);
    if (!opened) {
        ShowFileBox("Can't Open %s");
        ExitRequested = 1;
        return;
    }
    // Also the normal way out for text sections and for a section the file does not have, so the
    // steps below run only after a complete layout section.
    if (!ended) return;
    if (argument != 0) {
        NumberWindowRanks();
        ReapplyToWindows();
        bool again = false;
        // Reads the same lines again, so that the records hold the file's values whatever the hook
        // did to them in between. This also brings back the raw ranks, hence the second numbering.
        ReadSection(argument, &again);
        NumberWindowRanks();
        if (ProjectHooks.RelayoutDebugWindows) ProjectHooks.RelayoutDebugWindows();
    }
    CopyVersionStrings();
    if (TgtOpen()) ExitRequested = 1;
}

// Needs an existing file, which supplies all the other sections. False is returned after a message
// box, and the old file is then unchanged.
bool SaveProjectSection(int section) {
    if (ProjectHooks.CloseInspectWindows) ProjectHooks.CloseInspectWindows();
    std::string text;
    if (!ReadProjectFile(&text)) {
        ShowFileBox("Can't Write %s");
        return false;
    }
    while (!text.empty() && text.back() == CtrlZ) text.pop_back();
    const char* name = ProjectSectionNames[section];
    size_t at = text.find(name);
    size_t oldEnd;
    if (at == std::string::npos) {
        // A section the file lacks goes in front of "%END"; with neither name present there is no
        // place for it and the save fails.
        at = text.find(ProjectSectionNames[SecEnd]);
        if (at == std::string::npos) {
            ShowFileBox("Can't Write %s");
            return false;
        }
        oldEnd = at;   // inserted in front of "%END"
    } else {
        oldEnd = BodyEnd(text, section, at + 1);
        // No later name follows, so the old body runs to the end of the text and is replaced up to
        // there.
        if (oldEnd == std::string::npos) oldEnd = text.size();
    }
    std::string out;
    // For "%SYS" the text in front of its place is not carried over, so that section opens the
    // file.
    if (section != SecSys) out = text.substr(0, at);
    out += name;
    out += "\r\n";
    out += NewBody(section);
    out += text.substr(oldEnd);
    // End marks were stripped after reading, so the saved file ends in exactly one however many it
    // had.
    out.push_back(CtrlZ);
    if (!WriteWhole(out)) {
        ShowFileBox("Can't Write %s");
        return false;
    }
    return true;
}

// Works in both directions: a text is put in the store for the break points, while null collects
// the current ones and returns their text.
std::string BreakListText(const char* text) {
    if (text) {
        if (!*text) return {};
        const NameHandle handle = StoreName(text);
        // If nothing could be stored, the earlier handle stays in use.
        if (handle) {
            BreakPointSaveHandle = handle;
            RegisterStoreTenant(TenantBreakList, nullptr, nullptr, &BreakPointSaveHandle);
        }
        return {};
    }
    SaveBreakPoints(1);
    if (!BreakPointSaveHandle) return {};
    // One byte more than the stored length leaves room for a terminator; the string is then cut at
    // its first zero byte, so no padding reaches the file.
    std::string saved(StoredLength(BreakPointSaveHandle) + 1, '\0');
    FetchName(BreakPointSaveHandle, saved.data(), static_cast<uint32_t>(saved.size()));
    saved.resize(std::strlen(saved.c_str()));
    return saved;
}
