// The engine of every list window: a numbered list of text lines in the
// character grid of a debugger window, with a one-row cursor bar, paging,
// line scrolling that moves the window's pixels instead of repainting them,
// a scroll bar whose thumb runs from 0 to 1000, a column cursor for the
// windows that have one, the keys (the WordStar control keys among them),
// the mouse and the search over the list's lines. A subclass tells the engine
// how many lines there are (ItemCount) and gives each line's text and colour
// (GetLine); every drawing goes into the window's back buffer.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "windows/dvwindow.h"
#include "uilogic/listlogic.h"
#include "uilogic/listrow.h"
// The row arguments of GetLine when no row is painted.
constexpr int RowSearch = 0xFFFF;
constexpr int RowReadAhead = 0xFFFE;
constexpr int LineBufferSize = 1024;
constexpr uint16_t HotKeyTaken = 0x18;        // the key modifiers of a key a hot key took
constexpr uint16_t SelectionShown = 0x000E;   // mouse-state bits of a selection shown or in progress

// Scroll-bar codes of EvVScroll.
enum ScrollCode : int { SbLineUp, SbLineDown, SbPageUp, SbPageDown, SbThumbPosition, SbThumbTrack, SbTop, SbBottom };

// A command of a list window's menu: whether it is enabled and marked.
struct ListCommandState {
    bool Enabled = false;
    bool Checked = false;
};

class TSubWindow : public TDVWindow, public ListPosition {
public:
    TSubWindow(QWidget* parent, const QString& title, uint16_t kind);
    ~TSubWindow() override = default;

    uint32_t RangeStart = 0;
    uint16_t ColumnCursor = 0;
    uint16_t FirstColumn = 0;
    uint16_t ColumnCount = 0;
    uint16_t BarRow = 0;
    uint16_t Active = 0;
    uint16_t ScrollBarState = 0;
    uint16_t QuotePrefix = 0;

    virtual const char* GetClassName() const { return "TSubWindow"; }

    // TDVWindow.
    uint16_t GetLine(int row, int line, char* buffer) override;
    void Refresh() override { UpdateList(1); }
    int ScrollLineUp() override;
    int ScrollLineDown() override;
    void EndSelection() override;
    int GetScreenLine(int row) override;
    void DrawLine(int row) override;
    int MinClientHeight() override;
    void EvSize(int sizeType) override;
    void EvKeyDown(UiKey key, int letter) override;
    void EvChar(int ch) override;
    void EvMDIActivate(bool activated) override;
    void EvLButtonUp(int x, int y, uint16_t modifiers) override;
    void EvLButtonDblClk(int x, int y, uint16_t modifiers) override;
    void EvMouseWheel(int lines) override;
    void Paint(const QRect& rect) override;

    // The engine's own operations.
    virtual void PaintLine(int row);
    virtual void UpdateList(int rescale);
    virtual int AfterCursorMove(int mode) { return 0; }
    virtual int CursorDown();
    virtual int CursorUp();
    virtual int PageDown();
    virtual int PageUp();
    virtual void AfterScroll(int direction) {}
    virtual void LineDown();
    virtual void LineUp();
    virtual void CursorLeft();
    virtual void CursorRight();
    virtual void GotoItem();
    virtual void OnIns() {}
    virtual void OnDel() {}
    virtual void OnF1() { ToggleMaximize(); }
    virtual void OnF2() { CycleDebugWindow((KeyModifiers & ModCtrl) ? 1 : 0); }
    virtual void OnF3() {}
    virtual void OnF4() { FindFromKeyboard((KeyModifiers & ModCtrl) ? 1 : 0); }
    virtual void OnF5() { PostRunKey(RunGo); }
    virtual void OnF6() {}
    virtual void OnF7() {}
    virtual void OnF8() { PostRunKey(RunTrace); }
    virtual void OnF9() {}
    virtual void OnF10() { PostRunKey(RunStep); }

    // The window's menu commands: run one, and its state for the menu.
    virtual bool DoCommand(int command);
    virtual ListCommandState QueryCommand(int command);

    // The scroll bar (SB_ codes) and the search.
    void EvVScroll(int code, int position);
    void FindFromKeyboard(int next);
    void FindText(int options);
    // Redraws after a move of at most one row or one line of scrolling.
    void RedrawCursor(uint16_t oldRow, uint32_t oldTop);
    void SetThumb();
    // The line under the cursor.
    uint32_t CursorLine() const { return TopItem + CursorRow; }

protected:
    // Moves the pixel rows of the back buffer between top and top + height by dy.
    void ScrollBand(int top, int height, int dy);
    void ShowScrollBar(bool shown);
    void PaintRowText(ZDC& dc, int row, const char* text, const QColor& background, const QColor& textColour);
    uint16_t Header() const { return TwoRowScroll; }
};

// The dialogs of the list windows: fields of combo boxes with their
// histories, an OK handler that says whether the dialog may close. The
// program shows them as Qt dialogs; tests install answers of their own.
struct DialogField {
    const char* Label;                  // UTF-8, as the caption
    std::string Text;                   // initial text in, entered text out
    std::vector<std::string>* History;  // entries offered, newest first; may be null
    int Limit;                          // characters the field takes
};
struct DialogSpec {
    int Resource;
    const char* Caption;
    uint32_t HelpContext;
};
// Runs the dialog: onOk is called with the fields' texts on every OK and
// returns true to close it. Returns true when the dialog ended with OK.
using DialogRunner = std::function<bool(const DialogSpec&, std::vector<DialogField>&, const std::function<bool()>& onOk)>;
extern DialogRunner RunListDialog;
void ResetListDialogs();
// Puts a text at the top of a combo-box history (an equal entry moves up).
void AddComboHistory(std::vector<std::string>& history, const std::string& text);

// The dialogs of the shell that the list windows open, filled by the
// program's start-up. Watch string: the expression, empty for Cancel. Break
// point: true for OK. History jump: the frame number, false for Cancel.
struct ListWindowDialogsRec {
    std::function<std::string(TDVWindow*)> WatchString;
    std::function<bool(TDVWindow*)> BreakPoint;
    std::function<bool(TDVWindow*, int32_t*)> HistoryJump;
};
extern ListWindowDialogsRec ListWindowDialogs;

// The list window of a kind, or null for the kinds that are no list windows.
TDVWindow* CreateListWindow(int kind, QWidget* parent, const QString& title);
