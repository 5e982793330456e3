// The console windows: they show the core's virtual text screen, repaint the
// dirty rectangles the core records, place the caret, translate keys into the
// core's key codes, resume the core (RunCore) and serve the requests it
// leaves before it yields (ProcessGuiRequest, through the host library's
// request table, hostlib/requests.h).
#pragma once
#include <functional>

#include "windows/dvwindow.h"

// One cell as a console window draws it: its byte and its attribute.
struct ScreenCellRec {
    uint8_t Char, Attr;
};

class TMainWindow : public TDVWindow {
public:
    TMainWindow(QWidget* parent, const QString& title, uint16_t kind);

    uint16_t CaretCol = 0xFFFF, CaretRow = 0xFFFF;
    uint16_t CaretShown = 0;
    uint16_t SizeChanging = 0;
    uint16_t Painted = 0;
    uint16_t LastAttr = 0;

    uint16_t GetLine(int mode, int line, char* buffer) override;
    int GetScreenLine(int row) override;
    int ScrollLineUp() override;
    int ScrollLineDown() override;
    int ScrollByCore(uint16_t code);
    void BeginSelection() override;
    void EndSelection() override;
    int MinClientHeight() override { return 2 * LineHeight; }
    void EvSize(int sizeType) override;
    void EvKeyDown(UiKey key, int letter) override;
    void EvChar(int ch) override;
    void EvKeyUp() override;
    void EvSetFocus() override;
    void EvKillFocus() override;
    void EvMDIActivate(bool activated) override;
    void EvLButtonDown(int x, int y, uint16_t modifiers) override;
    void EvLButtonUp(int x, int y, uint16_t modifiers) override;
    void EvMouseWheel(int lines) override;
    void Paint(const QRect& rect) override;
    void DrawCaret(QPainter& p) override;
    virtual void RunCore();

    // Repaints the dirty rectangles and serves the request the core left
    // through the host's request table, this window serving.
    void ProcessGuiRequest();
    void PlaceCaret();
    void ShowCaretState(int show);
    // Draws the cells of a rectangle of the text screen (screen coordinates,
    // right and bottom exclusive) into the back buffer.
    void DrawCells(int left, int top, int right, int bottom);
    // Draws window rows [firstWindowRow, + rows), columns [left, right), of
    // the cells the source gives.
    void DrawRows(int firstWindowRow, int rows, int left, int right,
                  const std::function<ScreenCellRec(int column, int windowRow)>& cellAt);
    void ScrollPane(int a, int b, int c);
    // The window rows to screen rows of this pane.
    int ScreenRowOf(int windowRow) const;
    bool IsCodeWindow() const { return Kind == KindCode || Kind == KindCode1; }
    void EvVScroll(int eventCode, int thumb);
    // The search that the core asks for (request 4).
    void SearchForCore();

protected:
    void SetTextColors(ZDC& dc, int attr, QColor* background, QColor* text);
    bool SelectionInProgress() const { return MouseState == 2 || MouseState == 4 || MouseState == 8; }
};

// The window that owns the caret (has the focus); null when none.
extern TMainWindow* CaretWindow;

// Puts the windows' handlers into the host's request table (over the
// terminal's where the windows serve a request in their own way).
void InstallWindowRequestHandlers();
// Repaints the dirty rectangles of both panes (and performs request 5).
void RepaintDirtyRegions();
// Copies window rows of a console window into text and attribute arrays;
// with width 0 the full width, each row's text ended before its trailing blanks.
void CopyScreenRows(const TMainWindow* window, char* text, uint8_t* attrs, int firstRow, int lastRow, int width);

// The find dialog's seam: returns false when cancelled, else the pattern
// (code page 932). The frame or a test sets it; null: the dialog of the windows.
extern bool (*FindDialogHook)(TDVWindow* owner, std::string* pattern);
// The find history, newest first (at most 30 texts, no duplicates).
extern std::vector<std::string> FindHistory;
void AddFindHistory(const std::string& text);
bool RunFindDialog(TDVWindow* owner, std::string* pattern);
