// The project file "DLVV850E2T.ZPJ": window layouts (the system layout and
// three user layouts), bar settings, display words of several windows, the
// break-point list, extra start-up options, the project directory, a free
// text and the switch that disables the trace functions. A text file of named
// sections with CR LF line ends and one Ctrl-Z at its end.
//
// The reader and writer are plain procedures over the layout table; what they
// need of the windows (closing inspect windows, re-applying a layout, the
// relayout) and of the message boxes goes through ProjectHooks, which the
// frame fills.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "uilogic/windowlayout.h"

constexpr char ProjectFileName[] = "DLVV850E2T.ZPJ";

enum ProjectSection : int {
    SecSys = 0, SecUsr1 = 1, SecUsr2 = 2, SecUsr3 = 3, SecBrk = 4, SecOpt = 5,
    SecDir = 6, SecPrj = 7, SecTrc = 8, SecEnd = 9,
};
constexpr int ProjectSectionCount = 10;
// Section names in table order.
extern const char* const ProjectSectionNames[ProjectSectionCount];

// Key indexes of the lines of a layout section: 0..15 window lines (string
// 600 + n), and in %SYS only the four lines below.
enum LayoutKey : int { KeyToolBar = 25, KeyStatusBar = 26, KeyResizeStatus = 27, KeyOptWinStatus = 28 };

constexpr int ToolBarListSize = 64;
constexpr int32_t ToolBarSeparator = -1;
constexpr int32_t ToolBarEnd = -2;

// The other values the file carries.
struct ProjectValuesRec {
    uint8_t BarFlags;                    // "Tool Bar": 1 tool bar shown, 2 at the left, 4 window bar shown, 8 at the left
    uint8_t StatusBar;                   // "Status Bar": 1 shown
    int32_t ToolBarList[ToolBarListSize] = {ToolBarEnd};   // command ids, -1 separators, -2 the end
    uint16_t ResizeMode;                 // "ReSize Status": window-resize mode
    uint16_t HintFlag;                   //                  1 when the bars' hint mode is 1
    uint16_t OptWin[7];                  // "OptWin Status": register, backtrace, stack, local, option word, I/O settings, I/O splitter
    char ProjectDirectory[256];
    std::string KeptDirText;             // a %DIR line too long for ProjectDirectory, written back as read
    std::string KeptOptText;             // %OPT body without its final CR LF; empty none
    std::string KeptPrjText;             // %PRJ body with its final CR LF; empty none
    bool HaveOptText, HavePrjText;
    bool ToolBarLineRead, StatusBarLineRead;
    // The directory had no project file at start (a first project): the
    // windows take the default layout and the exit writes the file anew.
    bool NewProject;
    // The file was read since the start: one deleted while the program runs
    // is written anew at the exit.
    bool FileOpened;
};
extern ProjectValuesRec ProjectValues;
constexpr int OptWinOptionWord = 4;      // bit 0: the core's default radix is 10
constexpr int OptWinIoSettings = 5;      // the I/O window's settings word and splitter position
constexpr int OptWinIoSplitter = 6;

// What the reader and writer need of the frame and the windows.
struct ProjectHooksRec {
    void (*CloseInspectWindows)();
    // Applies the layouts to the windows in rank order (pass 1 show state and
    // font, pass 2 position).
    void (*ReapplyLayouts)();
    void (*RelayoutDebugWindows)();
};
extern ProjectHooksRec ProjectHooks;

// Argument of LoadProjectSection: the section number in the low byte; any
// non-zero argument re-applies the layouts to the windows; 0x100 re-applies %SYS.
constexpr int ReapplyLayout = 0x100;

// Puts every value of this unit back to its start-up state (all zero, an
// empty tool-bar list).
void ResetProjectValues();
// Removes the new file a write of the project file cut off left behind.
void RemoveStaleProjectWrite();
// After %SYS was read at start: a window without a line of its own (and no
// watch-window line to copy) gets the default colours, the watch window a
// place and a rank when other windows have one, and bars without their lines
// the default bars. True when the file held no window line at all.
bool FillMissingLayouts();
// Reads one section (see ReapplyLayout). A missing file shows "Can't Open"
// and sets ExitRequested.
void LoadProjectSection(int argument);
// Rewrites sections, in the order given, with one write of the whole file (a
// new file renamed over the old one). Returns false after one "Can't Write"
// box naming the file and the reason; the old file is then as it was.
bool SaveProjectSections(std::initializer_list<int> sections);
bool SaveProjectSection(int section);

// The line parser.
uint32_t ParseLayoutNumber(const char** text, int radix);
// One value or one bracketed group: the count, -1 on a bad number, -2 on a
// tenth value (the pointer is not advanced then).
int ParseLayoutValues(int32_t* values, const char** text);
void ApplyLayoutLine(int key, const char* text);
// The text of one layout line (with its CR LF) as the writer writes it.
std::string FormatLayoutLine(int key);

// The break-point list as text: with null the break points are saved (BS) and
// the saved text returned ("" when none); with a text it becomes the saved list.
std::string BreakListText(const char* text);
