// The history window: the trace of the emulator unit as the trace formatter
// writes it, frame by frame. Its position is a frame and a line inside it;
// the number of lines of each frame is kept in a cache once the frame was
// formatted, so that scrolling and paging walk the cache and only the frames
// of the shown rows are ever formatted.
#pragma once
#include <vector>

#include "uilogic/historyview.h"
#include "windows/listwindow.h"
#include "uilogic/commandids.h"

extern uint16_t TimeTagRelative;

class THistoryWindow : public TSubWindow {
public:
    THistoryWindow(QWidget* parent, const QString& title);
    ~THistoryWindow() override;

    uint32_t LastTop = 0xFFFFFFFF;
    uint16_t TopLine = 0;
    HistoryWalk Walk;   // the seeking by lines over the trace's frames
    std::vector<uint16_t> Cache;
    uint32_t FramesFormatted = 0;   // formatter calls, for the ones who watch the cost
    bool RebuildPending = false;
    bool BarPainted = false;
    bool UserStoppedTrace = false;
    bool Sampling = false;          // the window saw the trace sampling while the target ran
    void AfterStop();  // set while F7 rebuilds after stopping the trace    // the trace changed while the window was minimized

    const char* GetClassName() const override { return "HistoryWindow"; }
    uint16_t GetLine(int row, int line, char* buffer) override;
    void UpdateList(int mode) override;
    int PageDown() override;
    int PageUp() override;
    void LineDown() override;
    void LineUp() override;
    int ScrollLineDown() override;
    int ScrollLineUp() override;
    void Paint(const QRect& rect) override;
    void GotoItem() override;
    // End and Ctrl+End go to the newest frame.
    void EvKeyDown(UiKey key, int letter) override;
    void OnF3() override { DoCommand(CmHistoryMode); }
    void OnF6() override { DoCommand(CmHistoryJump); }
    void OnF7() override { DoCommand(CmHistoryStop); }
    bool DoCommand(int command) override;
    ListCommandState QueryCommand(int command) override;
    // The text of a menu item as the window menu shows it now.
    const char* MenuText(int command) const;

private:
    // The line count of a frame, formatting it when unknown: -1 on a failure.
    int LinesOf(int32_t index, bool backwards);
    void ForgetCache();
    void SetPosition(int32_t index, int32_t line);
    void ShowTraceEnd();

protected:
    void changeEvent(QEvent* e) override;
    void Jump();
};
