#include "uilogic/projectfile.h"

#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/strings.h"
#include "hostlib/engineops.h"
#include "hostlib/enginereads.h"
#include "hostlib/enginewrites.h"
#include "hostlib/fileops.h"
#include "hostlib/projectops.h"
#include "uilogic/messagebox.h"
#include "uilogic/toolbarlists.h"
#include "uilogic/version.h"

ProjectValuesRec ProjectValues;
ProjectHooksRec ProjectHooks;

const char* const ProjectSectionNames[ProjectSectionCount] = {
    "%SYS", "%USR1", "%USR2", "%USR3", "%BRK", "%OPT", "%DIR", "%PRJ", "%TRC", "%END",
};

namespace {

constexpr char CtrlZ = 0x1A;
constexpr uint16_t LayoutKeyStringBase = 600;   // window line n is string 600 + n
constexpr int MaxGroupValues = 9;
// Sane ranges of a window line's rectangle and font sizes.
constexpr int32_t LayoutCoordinateLimit = 32767;
// A window is at most this wide and high: each window paints into an image of
// its own size, and one of 32767 pixels square would take gigabytes.
constexpr int32_t LayoutExtentLimit = 8192;
constexpr int32_t LayoutFontLimit = 1024;
constexpr char CurrentDirectoryWord[] = "@Current";

// What a window or bar without a line in the file gets: black text on white,
// dark red emphasis; the tool bar and the window bar shown at the top.
constexpr uint32_t DefaultBackground = 0xFFFFFF, DefaultText = 0, DefaultEmphasis = 0xC0;
constexpr uint8_t DefaultBarFlags = 5;
constexpr int RankLimit = 13;

const char* KeyText(int key) { return LoadString(static_cast<uint16_t>(LayoutKeyStringBase + key)); }

void ShowFileBox(const char* format) {
    char text[512];
    std::snprintf(text, sizeof text, format, ProjectFileName);
    ShowMessageBox(text, "DELVARO ERROR", BoxOk | BoxIconStop | BoxTaskModal);
}

// The host path of the project file (found without regard to case).
std::string ProjectPath() { return HostFilePath(ProjectFileName); }

// Whether the directory has a project file (or something else by its name).
bool ProjectFileExists() {
    struct stat st;
    return stat(ProjectPath().c_str(), &st) == 0 || errno != ENOENT;
}

// The whole file, or false with the system's reason when it cannot be read
// (a directory in its place included).

bool ReadProjectFile(std::string* text, std::string* reason = nullptr) {
    if (!ReadWholeFile(ProjectPath(), text, reason)) return false;
    // Some editors put a byte-order mark in front of the first section name.
    static constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";
    if (text->rfind(ByteOrderMark, 0) == 0) text->erase(0, std::strlen(ByteOrderMark));
    ProjectValues.FileOpened = true;
    return true;
}

// Lines end at CR LF, LF or a lone CR, whichever the file has.
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

size_t EndOfLine(const std::string& text, size_t at) {
    while (at < text.size() && !IsLineEnd(text[at])) ++at;
    return at;
}

size_t NextLine(const std::string& text, size_t at) {
    at = EndOfLine(text, at);
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
    return at;
}

// The text without its one final line end.
std::string WithoutFinalLineEnd(std::string body) {
    if (!body.empty() && body.back() == '\n') body.pop_back();
    if (!body.empty() && body.back() == '\r') body.pop_back();
    return body;
}

// The section whose name the line at `at` holds (nothing but blanks after
// it), or -1.
int SectionOfLine(const std::string& text, size_t at) {
    if (at >= text.size() || text[at] != '%') return -1;
    const size_t end = EndOfLine(text, at);
    for (int section = 0; section < ProjectSectionCount; ++section) {
        const size_t n = std::strlen(ProjectSectionNames[section]);
        if (end - at < n || text.compare(at, n, ProjectSectionNames[section]) != 0) continue;
        size_t rest = at + n;
        while (rest < end && (text[rest] == ' ' || text[rest] == '\t' || text[rest] == CtrlZ)) ++rest;
        if (rest == end) return section;
    }
    return -1;
}

// The start of the first line at or after `from` that holds a section name
// (`section`, or any with -1), npos when none does.
size_t FindSectionLine(const std::string& text, size_t from, int section) {
    for (size_t at = from; at < text.size(); at = NextLine(text, at)) {
        const int found = SectionOfLine(text, at);
        if (found >= 0 && (section < 0 || found == section)) return at;
    }
    return std::string::npos;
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
    std::stable_sort(kinds.begin(), kinds.end(),
                     [](int a, int b) { return WindowLayouts[a].Rank < WindowLayouts[b].Rank; });
    for (size_t i = 0; i < kinds.size(); ++i) WindowLayouts[kinds[i]].Rank = static_cast<uint8_t>(i + 1);
}

// Orders the windows by rank and hands them to the frame (a layout was loaded).
void ReapplyToWindows() {
    if (ProjectHooks.ReapplyLayouts) ProjectHooks.ReapplyLayouts();
}

// Reads the lines of a layout section from `text`, starting with the line
// after its name at `at`. Returns true when a line starting with "%" ended
// it, false when the end of the text came first.
bool ReadLayoutLines(const std::string& text, size_t at, int argument) {
    for (at = NextLine(text, at); at < text.size(); at = NextLine(text, at)) {
        if (text[at] == CtrlZ) return false;
        if (text[at] == '%') return true;
        const std::string line = text.substr(at, EndOfLine(text, at) - at);
        for (int key = 0; key <= KeyOptWinStatus; ++key) {
            if (key >= LayoutCount && key < KeyToolBar) continue;
            if (key >= KeyToolBar && argument != 0) break;
            const char* name = KeyText(key);
            const size_t n = std::strlen(name);
            if (n && line.compare(0, n, name) == 0) {
                ApplyLayoutLine(key, line.c_str() + n);
                break;
            }
        }
    }
    return false;
}

// Places a text before the start-up command text, within the buffer.
void PutOptTextInFront(const std::string& body) {
    // The project's options first and the command line's after them, so that
    // the command line's win.
    if (const int limit = PutProjectStartOptions(body)) {
        const std::string box = CoreText("%OPTの起動オプションが長すぎます: ") + std::to_string(limit) +
                                CoreText("バイトまでで切り捨てました");
        ShowMessageBox(box.c_str(), "DELVARO ERROR", BoxOk | BoxIconStop | BoxTaskModal);
    }
}

void SetCurrentDirectoryAsProject() {
    if (!CurrentDirectoryInto(ProjectValues.ProjectDirectory)) ProjectValues.ProjectDirectory[0] = 0;
}

void ReadTextSection(int section, const std::string& body) {
    switch (section) {
    case SecBrk:
        BreakListText(body.c_str());
        break;
    case SecOpt: {
        if (body.empty()) break;
        const std::string kept = WithoutFinalLineEnd(body);
        ProjectValues.KeptOptText = kept;
        ProjectValues.HaveOptText = true;
        PutOptTextInFront(kept);
        break;
    }
    case SecDir: {
        const std::string directory = WithoutFinalLineEnd(body);
        ProjectValues.KeptDirText.clear();
        if (directory.empty() || directory == CurrentDirectoryWord) {
            SetCurrentDirectoryAsProject();
        } else if (directory.size() >= sizeof ProjectValues.ProjectDirectory) {
            // A directory too long for the buffer is not cut into another
            // path: the current directory stands in for it, and the line is
            // written back as it was.
            SetCurrentDirectoryAsProject();
            ProjectValues.KeptDirText = directory;
        } else {
            std::memcpy(ProjectValues.ProjectDirectory, directory.data(), directory.size());
            ProjectValues.ProjectDirectory[directory.size()] = 0;
        }
        break;
    }
    case SecPrj:
        if (body.empty()) break;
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
    while (!text.empty() && text.back() == CtrlZ) text.pop_back();
    const size_t at = FindSectionLine(text, 0, section);
    if (at == std::string::npos) return false;
    if (section == SecBrk || section == SecOpt || section == SecDir || section == SecPrj) {
        const size_t start = NextLine(text, at);
        size_t end = FindSectionLine(text, start, -1);
        if (end == std::string::npos) end = text.size();
        ReadTextSection(section, text.substr(start, end - start));
        return false;
    }
    if (section == SecEnd) return false;
    if (section == SecTrc) TurnTraceFunctionsOff();
    return ReadLayoutLines(text, at, argument);
}

std::string DirectoryBody() {
    if (!ProjectValues.KeptDirText.empty()) return ProjectValues.KeptDirText + "\r\n";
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
        ReadEngineLayoutWords(&ProjectValues.OptWin[OptWinOptionWord], &ProjectValues.OptWin[OptWinIoSettings],
                              &ProjectValues.OptWin[OptWinIoSplitter]);
        for (int key = KeyToolBar; key <= KeyOptWinStatus; ++key) body += FormatLayoutLine(key);
    }
    return body;
}

// The text with one section written anew: its old body ends at the next
// section line, whatever section that is; an absent section goes in where
// "%END" stands, or at the end of a file without "%END".
void PutSection(std::string& text, int section) {
    size_t at = FindSectionLine(text, 0, section);
    size_t oldEnd;
    if (at == std::string::npos) {
        at = FindSectionLine(text, 0, SecEnd);
        if (at == std::string::npos) {
            if (!text.empty() && !IsLineEnd(text.back())) text += "\r\n";
            at = text.size();
        }
        oldEnd = at;
    } else {
        oldEnd = FindSectionLine(text, NextLine(text, at), -1);
        if (oldEnd == std::string::npos) oldEnd = text.size();
    }
    text = text.substr(0, at) + ProjectSectionNames[section] + "\r\n" + NewBody(section) + text.substr(oldEnd);
    // A second section of the same name (a file written twice over) goes:
    // the reader would never see it, and it must not grow with each write.
    const size_t after = NextLine(text, at);
    for (size_t again; (again = FindSectionLine(text, after, section)) != std::string::npos;) {
        size_t end = FindSectionLine(text, NextLine(text, again), -1);
        if (end == std::string::npos) end = text.size();
        text.erase(again, end - again);
    }
}

}  // namespace

void ResetProjectValues() {
    std::memset(WindowLayouts, 0, sizeof WindowLayouts);
    ProjectValues = ProjectValuesRec{};
    ProjectValues.ToolBarList[0] = ToolBarEnd;
}

bool FillMissingLayouts() {
    constexpr int WatchLayout = 0, InspectLayout = 9;
    bool anyRank = false;
    for (int kind = 0; kind < LayoutFrame; ++kind)
        if (kind != InspectLayout && WindowLayouts[kind].Rank) anyRank = true;
    for (int kind = 0; kind < LayoutFrame; ++kind) {
        WinLayoutRec& r = WindowLayouts[kind];
        // The inspect windows have no rank and copy no other layout: theirs
        // is used as it is, also in a first project.
        if (kind != InspectLayout && (r.Rank || (kind != WatchLayout && WindowLayouts[WatchLayout].Rank))) continue;
        // Text in the colour of its background cannot be read: no colours were given.
        if (r.Colour1 == r.Colour2) r.Colour1 = DefaultBackground, r.Colour2 = DefaultText, r.Colour3 = DefaultEmphasis;
        if (kind != WatchLayout || !anyRank) continue;
        // The windows without a line copy the watch window's layout: it
        // takes a free rank (the top one that is free) and a place of its own.
        for (int rank = RankLimit; rank >= 1 && !r.Rank; --rank) {
            bool taken = false;
            for (int other = 0; other < LayoutFrame; ++other)
                if (other != InspectLayout && WindowLayouts[other].Rank == rank) taken = true;
            if (!taken) r.Rank = static_cast<uint8_t>(rank);
        }
        if (r.Right <= r.Left || r.Bottom <= r.Top) r.Left = 0, r.Top = 0, r.Right = 560, r.Bottom = 300;
    }
    ProjectValuesRec& pv = ProjectValues;
    if (!pv.ToolBarLineRead) {
        pv.BarFlags = DefaultBarFlags;
        int n = 0;
        for (int id : DefaultToolBarList) pv.ToolBarList[n++] = id;
        pv.ToolBarList[n] = ToolBarEnd;
    }
    if (!pv.StatusBarLineRead) pv.StatusBar = 1;
    return !anyRank;
}

void RemoveStaleProjectWrite() { RemoveCutOffWrite(ProjectPath()); }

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
    if (!any) SetParseError();
    *text = p;
    return value;
}

namespace {
// One value with an optional "-"; false on a bad number.
bool ParseOneValue(const char** p, int32_t* value) {
    const bool negative = **p == '-';
    if (negative) ++*p;
    ClearParseError();
    const uint32_t v = ParseLayoutNumber(p, 10);
    if (ParseErrorCode()) return false;
    *value = negative ? static_cast<int32_t>(0u - v) : static_cast<int32_t>(v);
    return true;
}
}  // namespace

int ParseLayoutValues(int32_t* values, const char** text) {
    ClearParseError();
    const char* p = *text;
    if (*p == ',') ++p;
    if (*p != '[') {
        if (!ParseOneValue(&p, &values[0])) return -1;
        *text = p;
        return 1;
    }
    ++p;
    int count = 0;
    while (*p != ']') {
        if (count == MaxGroupValues) return -2;
        if (!ParseOneValue(&p, &values[count])) return -1;
        ++count;
        if (*p == ',') ++p;
    }
    *text = p + 1;
    return count;
}

void ApplyLayoutLine(int key, const char* text) {
    if (TraceIsOff() && key == 8) return;
    if (*text == '=') ++text;
    int32_t v[MaxGroupValues];
    auto group = [&](int count) { return ParseLayoutValues(v, &text) == count; };
    // A window line's groups, in order, each with its exact value count:
    // rectangle (4), show state, rank, colours (3), resize mark, font (9).
    if (key >= 0 && key < LayoutCount) {
        WinLayoutRec& r = WindowLayouts[key];
        // Values out of any screen's or font's range (a damaged line) are
        // brought into it here, before a window uses them.
        auto clamp = [](int32_t value, int32_t low, int32_t high) { return std::clamp(value, low, high); };
        if (!group(4)) return;
        for (int i = 0; i < 4; ++i) v[i] = clamp(v[i], -LayoutCoordinateLimit, LayoutCoordinateLimit);
        r.Left = v[0], r.Top = v[1];
        r.Right = std::min(v[2], v[0] + LayoutExtentLimit), r.Bottom = std::min(v[3], v[1] + LayoutExtentLimit);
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
        pv.ToolBarLineRead = true;
        int n = 0;
        while (n < ToolBarListSize - 1 && ParseLayoutValues(v, &text) == 1) pv.ToolBarList[n++] = v[0];
        pv.ToolBarList[n] = ToolBarEnd;
        break;
    }
    case KeyStatusBar:
        if (group(1)) pv.StatusBar = static_cast<uint8_t>(v[0]), pv.StatusBarLineRead = true;
        break;
    case KeyResizeStatus:
        if (group(2)) pv.ResizeMode = static_cast<uint16_t>(v[0]), pv.HintFlag = static_cast<uint16_t>(v[1]);
        break;
    case KeyOptWinStatus:
        if (group(7)) {
            for (int i = 0; i < 7; ++i) pv.OptWin[i] = static_cast<uint16_t>(v[i]);
            ApplyIoWindowWords(pv.OptWin[OptWinIoSettings], pv.OptWin[OptWinIoSplitter]);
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
        // A bar's place is kept only while the bar is shown.
        unsigned flags = pv.BarFlags;
        if (!(flags & 1)) flags &= ~2u;
        if (!(flags & 4)) flags &= ~8u;
        std::snprintf(line, sizeof line, "%s=%u", name, flags);
        std::string text = line;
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

void LoadProjectSection(int argument) {
    if (ProjectHooks.CloseInspectWindows) ProjectHooks.CloseInspectWindows();
    bool opened = false;
    const bool ended = ReadSection(argument, &opened);
    // No project file at all: a first project in this directory. The system
    // layout's read still opens the emulator; the other sections are absent.
    if (!opened && (ProjectValues.NewProject || (argument == SecOpt && !ProjectFileExists()))) {
        ProjectValues.NewProject = true;
        if (argument == SecSys) {
            CopyVersionStrings();
            OpenTargetOrEnd();
        }
        return;
    }
    if (!opened) {
        ShowFileBox("Can't Open %s");
        RequestExit();
        return;
    }
    // The system section sets up the connection also when the file has no
    // such section, or has it last: the windows then take the default layout.
    if (!ended && argument != SecSys) return;
    if (ended && argument != SecSys) {
        NumberWindowRanks();
        ReapplyToWindows();
        bool again = false;
        ReadSection(argument, &again);
        NumberWindowRanks();
        if (ProjectHooks.RelayoutDebugWindows) ProjectHooks.RelayoutDebugWindows();
    }
    CopyVersionStrings();
    OpenTargetOrEnd();
}

bool SaveProjectSections(std::initializer_list<int> sections) {
    if (ProjectHooks.CloseInspectWindows) ProjectHooks.CloseInspectWindows();
    std::string text, reason;
    bool written = ReadProjectFile(&text, &reason);
    // A first project's file is written from the empty one, and so is a file
    // deleted since the start read it.
    if (!written && (ProjectValues.NewProject || ProjectValues.FileOpened) && !ProjectFileExists()) {
        text = std::string(ProjectSectionNames[SecEnd]) + "\r\n";
        written = true;
    }
    if (written) {
        while (!text.empty() && text.back() == CtrlZ) text.pop_back();
        for (int section : sections) PutSection(text, section);
        text.push_back(CtrlZ);
        written = WriteWholeFile(ProjectPath(), text, &reason);
    }
    if (!written) {
        char box[600];
        std::snprintf(box, sizeof box, "Can't Write %s\n(%s)", ProjectFileName, reason.c_str());
        ShowMessageBox(box, "DELVARO ERROR", BoxOk | BoxIconStop | BoxTaskModal);
    }
    return written;
}

bool SaveProjectSection(int section) { return SaveProjectSections({section}); }

std::string BreakListText(const char* text) {
    if (!text) return SavedBreakListText();
    KeepBreakListText(text);
    return {};
}
