// The detail pane of the I/O window and its input box. The pane shows the
// I/O view's character grid: the grid's difference painter hands it runs of
// changed cells, which it draws into its back buffer, and the paint event
// only copies that buffer to the screen. Mouse, keys and the scroll bars go
// to the grid's handlers (hostlib/ioops.h); the menus and the input box they
// ask for are Qt's.
#pragma once
#include <QAbstractScrollArea>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <string>
#include <vector>

#include "hostlib/ioops.h"
#include "qtbase/zwrappers.h"

class TIOWindow;

class TIOInfo : public QAbstractScrollArea {
public:
    TIOInfo(TIOWindow* window, QWidget* parent);

    TIOWindow* Window;
    ZFont Font;
    int Ascent = 12;
    bool MonospaceAscii = true;   // a run of ASCII text fills its cells exactly
    QImage Back;                  // what the pane shows, cell for cell

    // The pane's colours (0x00BBGGRR); everything is painted again when they change.
    void SetColors(uint32_t text, uint32_t back);
    // A new font: the metrics follow, and the pane is drawn again.
    void SetFont(const QFont& font);
    void Redraw(bool full);

    // What the grid asks of the window side (the view's hooks).
    void DrawRun(const IoPaintRun& run);
    void DrawError(const std::string& text);
    void SetScrollBars(uint16_t hMax, uint16_t hPos, uint16_t vMax, uint16_t vPos);
    int TrackMenu(int32_t x, int32_t y, const std::vector<IoMenuItem>& items);
    int TrackValueMenu(int32_t x, int32_t y, const std::vector<IoMenuItem>& items,
                       const std::vector<uint16_t>& values);
    bool RunInputBox(const IoInputBoxSpec& spec);
    bool SetClipboardText(const std::string& text);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int, int) override {}
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    // Fits the back buffer to the viewport; true when it was made anew.
    bool FitBack();
    QPoint ScreenPoint(int32_t x, int32_t y) const;
    // Sizing the viewport may show or hide a scroll bar, which sizes it again.
    int SizeDepth = 0;
    bool RedrawQueued = false;
};

// The one-line input box over a grid cell of the pane.
class IOinputDialog;

class TIOEdit : public QLineEdit {
public:
    explicit TIOEdit(IOinputDialog* box);
    IOinputDialog* Box;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

class IOinputDialog : public QDialog {
public:
    IOinputDialog(TIOInfo* pane, const IoInputBoxSpec& spec);
    TIOEdit* Edit;
    // Enter or Ctrl+Enter: the text is taken, or refused with a beep and the box stays open.
    void CmOk();
};

// The virtual-key code of a Qt key as the grid's handlers know it (0 for
// keys they do not handle), and the modifiers held with it.
uint16_t IoKeyOf(int qtKey);
uint16_t IoModifiersOf(Qt::KeyboardModifiers modifiers);
