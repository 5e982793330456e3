// The base class of every debugger MDI child window, and the window-table
// operations the frame, the menus and the windows share.
//
// A window's state is its layout record, its font and character grid, the
// mouse selection, the search position and a back buffer: every drawing of the
// window ("draw now" as well as the full repaint) paints into the back buffer,
// and the client widget's paint event only copies it to the screen, with the
// caret on top.
#pragma once
#include <QIcon>
#include <QImage>
#include <QMdiArea>
#include <QScrollBar>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "core/guiprotocol.h"
#include "qtbase/debugframe.h"
#include "qtbase/zwrappers.h"
#include "uilogic/windowlayout.h"
#include "uilogic/windowlogic.h"

class QMenu;
class TDVWindow;
class TMainWindow;
class TCODEWindow;


// Shared state of the windows.
extern TDVWindow* WindowTable[WindowKindCount];
extern uint16_t ActiveWindowKind;
extern TCODEWindow* CurrentCodeWindow;
extern TMainWindow* CommandWindow;
extern std::vector<TDVWindow*> InspectWindowList;
extern uint32_t InspectCreating;          // set while an inspect window is being created
extern uint16_t PendingActivateKind;      // kind + 1 of the window to activate again; 0 none
extern uint32_t TimerTicks;
extern TDVWindow* SelectionWindow;
extern uint16_t FKeyGuide;                // guide index, or-ed with 0x4000 when it changed
extern uint32_t DebugWindowsClosing;
extern uint32_t LastPopupTick;
// Set whenever the user interface has been idle once (the event loop is
// about to wait, or a menu is about to show); the code window's timer resumes
// the core only then.
extern uint16_t IdleHandshake;
// Shared row buffers of one window row.
extern char LineText[512];
extern uint8_t LineAttr[512];
// Columns of the single-row selection that DrawLine highlights: start, end, row width.
extern uint16_t SelectionColumns[3];

// Set while a window searches its text (SearchText): the code window's
// timer messages then only count ticks, and the input the event loop sees
// every 16 lines is held back from the windows (ESC is noted, and cancels).
extern bool SearchRunning;

// Window-table operations.
void WaitForBreak();
uint16_t GetModifierState();
// The modifier keys held at this moment (KeyModifier bits).
uint16_t HeldModifiers();
void SetModifierState(uint16_t modifiers);   // the modifiers of the key event being handled
void RefreshWindows(const uint8_t* kinds);
void ActivateDebugWindow(int kind);
void CycleDebugWindow(int direction);
void ToggleMaximize();
void CloseInspectWindows();
void PostRunKey(uint16_t code);
// Posts a timer message to a code window: its timer handler drives the core.
void PostTimerMessage(TCODEWindow* window);
// Routes the keys that Qt would take for itself (Ctrl+Tab of the MDI area)
// to the debugger window that has the focus.
void InstallKeyTrap();
// A window's colour from a layout colour (0x00BBGGRR).
QColor LayoutColour(uint32_t colour);

// Draws printable ASCII text (bytes below 0x20 as blanks) one character a
// cell of charWidth from x on the base line y, through the font's glyphs
// looked up once per font instead of shaping the text, a backslash from a
// font that draws it as one (not as a Japanese font's yen sign); false (and
// nothing drawn) where the font has no glyph for a character.
bool DrawAsciiCells(QPainter& p, const QFont& font, int x, int y, int charWidth, const char* text, int length);
// The cell of a character grid in a font: its width, the row's height and
// the base line's distance from the row's top. The row holds every pixel the
// font inks for its printable ASCII characters (as DrawAsciiCells draws them)
// and for Japanese text, and the font's underline: some faces put the
// underscore below their own descent, where a row under it, painted later,
// would cover it.
struct CellMetricsRec {
    int CharWidth = 8, LineHeight = 16, Ascent = 12;
    bool MonospaceAscii = true;   // a run of ASCII text fills its cells exactly
};
CellMetricsRec CellMetricsOf(const QFont& font);
// The icon of a debugger window kind: its title's first character on a
// square of the kind's colour.
QIcon WindowKindIcon(int kind);

// The client area of a debugger window: paints the back buffer and hands
// keys, mouse, focus and size to the window.
class DVCanvas : public QWidget {
public:
    explicit DVCanvas(TDVWindow* owner);
    TDVWindow* Owner;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }
};

class TDVWindow : public ZMDIChild {
public:
    TDVWindow(QWidget* parent, const QString& title, uint16_t kind, bool withScrollBar = false);
    ~TDVWindow() override;

    uint16_t Kind;
    uint32_t Minimized = 0;
    WinLayoutRec* Layout = nullptr;
    ZFont Font;
    int CharWidth = 8, LineHeight = 16, Ascent = 12;
    bool MonospaceAscii = true;   // a run of ASCII text fills its cells exactly
    uint32_t MouseTick = 0;
    int WheelRest = 0;   // eighths of a degree of the wheel not yet scrolled
    uint16_t MouseState = 0;
    int32_t AnchorCol = 0, AnchorRow = 0;
    uint16_t VisibleCols = 1, VisibleRows = 1;
    uint16_t TwoRowScroll = 0;
    uint16_t KeyModifiers = 0;
    std::vector<uint8_t> SnapshotText, SnapshotAttr;
    uint16_t SearchFlags = 1;
    uint32_t MatchMark = 0, MatchLine = 0;
    uint16_t MatchColumn = 0, MatchLength = 0;
    // Selection bookkeeping.
    // SelectionRow is the moving row; SelectionScroll the rows the view
    // scrolled during the selection (+1 a row down); ClipLines the texts of
    // the rows of a selection of more than one row, top first.
    int32_t SelectionRow = 0, SelectionEndRow = 0;
    int32_t SelectionScroll = 0;
    bool MultiRowSelection = false;
    std::vector<std::string> ClipLines;
    std::string ClipText;

    QImage Back;
    DVCanvas* Canvas;
    QScrollBar* ScrollBar = nullptr;

    // Virtual operations.
    virtual uint16_t GetLine(int mode, int line, char* buffer);
    virtual void Refresh() { Repaint(); }
    virtual int ScrollLineUp();
    virtual int ScrollLineDown();
    virtual void BeginSelection() {}
    virtual void EndSelection() {}
    virtual int GetScreenLine(int row);
    virtual void DrawLine(int row);
    virtual int CharClass(int byte);
    virtual int MinClientHeight() { return 0; }
    virtual void EvSize(int sizeType);
    virtual void EvKeyDown(UiKey key, int letter);
    virtual void EvChar(int ch) {}
    virtual void EvKeyUp() {}
    virtual void EvSetFocus() {}
    virtual void EvKillFocus() {}
    virtual void EvMDIActivate(bool activated);
    virtual void EvLButtonDown(int x, int y, uint16_t modifiers);
    virtual void EvLButtonUp(int x, int y, uint16_t modifiers);
    virtual void EvLButtonDblClk(int x, int y, uint16_t modifiers) {}
    virtual void EvRButtonDown(int x, int y, uint16_t modifiers);
    // The popup of a right click at (x, y): the window's own.
    virtual QMenu* ContextPopup(int x, int y, uint16_t modifiers);
    virtual void EvMouseMove(int x, int y, bool leftDown);
    // The mouse wheel: lines to scroll, negative up. The console and list
    // windows scroll through their scroll bars' paths.
    virtual void EvMouseWheel(int lines) {}
    // Paints the cells of a pixel rectangle into the back buffer.
    virtual void Paint(const QRect& rect);
    // Draws the caret on the screen (console windows).
    virtual void DrawCaret(QPainter&) {}

    void ApplyLayout(int mode);
    void SaveLayout();
    void SetFont(const WinLayoutRec& fontFields);
    void Repaint();
    // 1 found, 0 not found (status message 722) or cancelled. Without options
    // bit 0 the find dialog asks for the text, else it is the newest of the find history.
    uint16_t SearchText(int options, uint32_t startLine, uint32_t endLine);
    void CmCopyPage();
    // Called by the canvas.
    void CanvasResized();
    void KeyPressed(QKeyEvent* e);
    void KeyReleased(QKeyEvent* e);
    // Fills cells of the back buffer with the background colour.
    void FillCells(ZDC& dc, int col, int row, int cols, int rows, const QColor& colour);
    // Draws text of code page 932 bytes at a cell, one cell per single-byte
    // and two per double-byte character.
    void DrawCellText(ZDC& dc, int col, int row, const char* text, int length, int maxCols);
    void UpdateCells(int col, int row, int cols, int rows);
    bool IsMinimizedNow() const;

    void TrackSelection();

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void SelectTo(int col, int row);
    void SelectSingleRow(int col, int row);
    bool RowSelected(int row) const;
    std::string SelectionRowText(int row);
};
