// The code windows (kinds 12 and 13) and the command window (kind 11). The
// two code windows share the code pane of the text screen: the current one
// shows it live, the other a snapshot of what it showed last. The first code
// window owns the 55 ms timer, the heartbeat of the user interface.
#pragma once
#include <QTimer>
#include <string>
#include <vector>

#include "hostlib/codeops.h"
#include "windows/consolewindow.h"

struct ListCommandState;

constexpr int TimerIntervalMs = 55;

class TCODEWindow : public TMainWindow {
public:
    TCODEWindow(QWidget* parent, const QString& title);
    ~TCODEWindow() override;

    uint16_t TimerActive = 0;
    CodeViewPlace SavedView;
    uint16_t FixMode = 0;
    uint32_t FixStart = 0, FixLength = 0;
    std::string FixName;
    std::string Title;
    std::string CoreTitle;   // the core's title text last shown in this window
    TCODEWindow* Twin = nullptr;
    QTimer Timer;

    void Activate();
    void SetTitle();
    void ShowTitle();
    void RenewTitles();
    void Refresh() override;
    void EvSize(int sizeType) override;
    void RunCore() override;
    void EvSetFocus() override;
    void EvKeyDown(UiKey key, int letter) override;
    void EvMDIActivate(bool activated) override;
    void EvLButtonDown(int x, int y, uint16_t modifiers) override;
    void EvLButtonUp(int x, int y, uint16_t modifiers) override;
    void EvLButtonDblClk(int x, int y, uint16_t modifiers) override;
    void EvRButtonDown(int x, int y, uint16_t modifiers) override;
    QMenu* ContextPopup(int x, int y, uint16_t modifiers) override;
    void PaintSnapshot(const CellRect& cells);
    // Flip mode: the live pane as it stands at rest, kept for the snapshot
    // of the next hand-over.
    void KeepStopView();
    std::vector<uint8_t> StopText, StopAttr;
    int GetScreenLine(int row) override;
    uint32_t AnswerMayFollow();
    void CmGotoPC();
    // The line-number (source) or address (disassembly) dialog; after OK the
    // view shows that place.
    void CmLineNumber();
    void StartTimer();
    // The commands of the code windows' menu (and the tool bar's watch and
    // inspect): whether one is offered now, and running it.
    ListCommandState QueryCommand(int id);
    bool DoCommand(int id);
    void WatchOrInspect(bool watch);
    // The 55 ms timer (and every timer message PostRunKey posts).
    void EvTimer();

protected:
    bool event(QEvent* e) override;
    void TakeSnapshot();
    void LeftButtonDown(int x, int y, uint16_t modifiers);
    // The scroll bar's position from the core's code thumb.
    void SyncThumb();
};

class TCMDWindow : public TMainWindow {
public:
    TCMDWindow(QWidget* parent, const QString& title);
    void RunCore() override;
    void CmPaste();
    ListCommandState QueryCommand(int id);
    bool DoCommand(int id);
};

// A new program: the view the other code window saved belongs to the old
// one, and neither window stays fixed to a file or function of it (request
// 21, after a load).
void ReleaseFixedCodeViews();
// After a load or a reload: the code window that does not have the live
// pane takes its snapshot again, so that it shows code that is in memory.
void RetakeOtherCodeSnapshot();

// The text handed to the core as typed input by a paste.
extern std::string PasteBuffer;

// The code window timer's own state.
struct CodeTimerStateRec {
    uint16_t ErrorBoxGuard;       // the error code whose box is open; 0 none
    uint16_t LastWaitState;
    StatusTickerRec Status;
    uint32_t PcShown;
    bool PcValid;
    uint16_t HintTicks;
    uint16_t ActivateCountdown;
    // The highlighted message shown while the target runs
    // ("ターゲット実行中"): it stays, or comes back after another message,
    // until the target stops.
    std::string RunningText;
};
extern CodeTimerStateRec CodeTimerState;
void ResetCodeTimerState();
