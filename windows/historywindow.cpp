#include "windows/historywindow.h"

#include <algorithm>
#include <cstring>

#include "core/guiprotocol.h"
#include "base/strings.h"
#include "hostlib/engineops.h"
#include "hostlib/enginereads.h"
#include "hostlib/enginewrites.h"

uint16_t TimeTagRelative = 0;

namespace {

constexpr uint16_t TraceSamplingString = 730;
constexpr uint16_t MenuDisassembly = 1016, MenuDump = 1017, MenuAbsolute = 1500, MenuRelative = 1501;
constexpr uint16_t MenuStop = 1021, MenuGo = 1022;
constexpr uint16_t DisplayDecoded = 2, DisplayRaw = 1;
constexpr uint32_t HistoryReadAhead = 100;   // lines read after a search hit

}  // namespace

THistoryWindow::THistoryWindow(QWidget* parent, const QString& title)
    : TSubWindow(parent, title, KindHistory),
      Walk(*this, TopLine, VisibleRows, [this](int32_t index, bool backwards) { return LinesOf(index, backwards); },
           [] { return HistoryLastFrame(); }, [this] { UpdateList(3); }) {
    CursorRow = SavedCursorRow = 1;
    TwoRowScroll = 1;
    ItemCount = 1;
    Cache.assign(HistoryCacheEntries, UnknownLines);
    AttachHistoryCache(&Cache);
    ApplyLayout(0);
}

THistoryWindow::~THistoryWindow() {
    DetachHistoryCache(&Cache);
}

void THistoryWindow::ForgetCache() {
    std::fill(Cache.begin(), Cache.end(), UnknownLines);
    ForgetFormattedHistoryFrame();
    Walk.Forget();
}

int THistoryWindow::LinesOf(int32_t index, bool backwards) {
    return HistoryFrameLines(Cache, index, backwards, &FramesFormatted);
}

void THistoryWindow::SetPosition(int32_t index, int32_t line) {
    if (index < 0) index = 0;
    TopLine = static_cast<uint16_t>(std::max<int32_t>(0, line));
    SavedTopItem = TopItem = LastTop = static_cast<uint32_t>(index);
}

uint16_t THistoryWindow::GetLine(int row, int line, char* buffer) {
    buffer[0] = 0;
    const bool search = row == RowSearch || row == RowReadAhead;
    if (!TraceIsReadable()) {
        if (line == 0) CopyLineText(buffer, LineBufferSize, LoadString(TraceSamplingString));
        return search ? RowSearch : ColourText;
    }
    if (row == 0 || (search && static_cast<uint32_t>(line) <= TopItem)) {
        CopyLineText(buffer, LineBufferSize, HistoryHeadingRow().c_str());
        // Before the bar was ever painted it goes to the first row.
        if (row == 0 && !BarPainted) CursorRow = SavedCursorRow = 1;
        return ColourText;
    }
    // An empty trace, or one that ends before the line: a search ends there.
    if (ItemCount == 1) return search ? RowSearch : 0;
    if (LastTop != SavedTopItem) {
        TopLine = 0;
        int32_t lines = 0;
        int32_t at = Walk.Seek(0, &lines, static_cast<int32_t>(SavedTopItem));
        if (at == NoHistoryFrame) {
            CursorRow = SavedCursorRow = static_cast<uint16_t>(VisibleRows - 1);
            at = Walk.LastPage(&lines);
            TopLine = static_cast<uint16_t>(std::max(0, lines));
        }
        SavedTopItem = TopItem = LastTop = static_cast<uint32_t>(std::max(0, at));
    }
    // A painted row counts from the window's position; a searched line from
    // the line of the first row below the heading.
    const int32_t k = search ? static_cast<int32_t>(static_cast<uint32_t>(line) - TopItem - 1) : row - 1;
    int32_t frame = 0, inFrame = 0;
    if (!Walk.Locate(k, &frame, &inFrame)) return search ? RowSearch : 0;
    if (static_cast<uint32_t>(line) + 1 >= ItemCount && frame < HistoryLastFrame()) ++ItemCount;
    CopyLineText(buffer, LineBufferSize, HistoryFrameRow(frame, inFrame, &FramesFormatted).c_str());
    switch (HistoryRowLookOf(buffer, row == CursorRow && row != 0)) {
    case HistoryRowLook::Bar: BarPainted = true; return ColourBar;
    case HistoryRowLook::Text: return ColourText;
    case HistoryRowLook::Emphasis: return ColourEmphasis;
    }
    return ColourText;
}

// A search hit: its line counts from the line of the first row below the
// heading. Below the shown rows, the window moves by frames and lines so that
// the hit stands a third of the window down.
void THistoryWindow::GotoItem() {
    if (MatchLine == 0) return;
    // The frames after the hit are formatted ahead, and the line count grows past them.
    char buffer[LineBufferSize];
    for (uint32_t i = 1; i <= HistoryReadAhead; ++i)
        if (GetLine(RowReadAhead, static_cast<int>(MatchLine - 1 + i), buffer) == RowSearch) break;
    const int32_t k = static_cast<int32_t>(MatchLine - 1 - TopItem - 1);
    const uint16_t oldRow = CursorRow;
    if (k >= 0 && k < VisibleRows - 1) {
        CursorRow = SavedCursorRow = static_cast<uint16_t>(k + 1);
        RedrawCursor(oldRow, TopItem);
        return;
    }
    int32_t frame = 0, inFrame = 0;
    if (!Walk.Locate(k, &frame, &inFrame)) return;
    int32_t topLine = inFrame - (std::max(1, VisibleRows / 3) - 1);
    const int32_t top = topLine < 0 ? Walk.Seek(topLine, &topLine, frame) : frame;
    SetPosition(top, topLine);
    // The hit's row: a third down, or higher near the start of the trace.
    uint16_t row = 1;
    for (int32_t j = 0; j < VisibleRows - 1; ++j) {
        int32_t f = 0, l = 0;
        if (!Walk.Locate(j, &f, &l)) break;
        if (f == frame && l == inFrame) {
            row = static_cast<uint16_t>(j + 1);
            break;
        }
    }
    CursorRow = SavedCursorRow = row;
    MatchLine = TopItem + row + 1;
    UpdateList(0);
}

// After a stop (the refresh request): a trace that sampled while the target
// ran is read now; a window that was empty finds the trace.
void THistoryWindow::AfterStop() {
    Sampling = false;
    Refresh();
}

// A minimized window hears of no change of the trace: it reads the trace
// anew when it is shown again.
void THistoryWindow::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowStateChange && isMinimized()) RebuildPending = true;
    TSubWindow::changeEvent(e);
}

void THistoryWindow::Paint(const QRect& rect) {
    // The window paints from the heading down: the rows below it are found
    // frame by frame from the top.
    TSubWindow::Paint(QRect(rect.left(), 0, rect.width(), rect.bottom() + 1));
}

// The last page of the trace, the newest frame on its last row.
void THistoryWindow::ShowTraceEnd() {
    const int32_t last = HistoryLastFrame();
    ItemCount = static_cast<uint32_t>(last + 16);
    TopLine = 0;
    int32_t line = 0;
    const int32_t at = Walk.LastPage(&line);
    SetPosition(at, line);
}

void THistoryWindow::UpdateList(int mode) {
    if (!TraceIsReadable()) {
        ItemCount = 1;
        MarkTraceSampling();
        Sampling = true;
    } else if (mode == 2 || HistoryNeedsRebuild() || RebuildPending || (mode == 1 && ItemCount == 1)) {
        // A new trace is shown from its newest frame, where the run stopped;
        // a new display of the same trace (F3, time tags) where it was.
        const bool newTrace = mode != 2;
        ForgetCache();
        TopLine = 0;
        LastTop = 0xFFFFFFFF;
        // A minimized window rebuilds when it is shown again: the trace may
        // change more meanwhile.
        RebuildPending = IsMinimizedNow();
        if (RebuildPending) return;
        // A trace the user stopped (F7) can be read while the target runs on.
        ItemCount = static_cast<uint32_t>(
            std::max(1, SetupHistoryRecordReading(UserStoppedTrace && TargetRunsNow())));
        if (newTrace && ItemCount > 1) ShowTraceEnd();
    } else if (mode == 3) {
        ShowTraceEnd();
    }
    ClearHistoryRebuild();
    if (ItemCount > 1) {
        const bool moreThanWindow = Walk.Seek(VisibleRows, nullptr, 0) != NoHistoryFrame;
        if (moreThanWindow && Walk.Seek(VisibleRows, nullptr, NoHistoryFrame) == NoHistoryFrame) {
            const uint32_t atLeast = static_cast<uint32_t>(HistoryLastFrame() + 16);
            if (ItemCount < atLeast) ItemCount = atLeast;
            TSubWindow::UpdateList(1);
            if (SavedTopItem != 0 && ScrollBar) {
                const QSignalBlocker block(ScrollBar);
                ScrollBar->setValue(ThumbRange);
            }
            return;
        }
        if (!moreThanWindow) {
            LastTop = SavedTopItem = 0;
            TopLine = 0;
            CursorRow = SavedCursorRow = 1;
            ScrollBarState &= static_cast<uint16_t>(~2);
            int32_t sum = 0;
            for (int32_t i = 0; i <= HistoryLastFrame() && i < HistoryCacheEntries; ++i)
                if (static_cast<int16_t>(Cache[static_cast<size_t>(i)]) > 0) sum += static_cast<int16_t>(Cache[static_cast<size_t>(i)]);
            ItemCount = static_cast<uint32_t>(1 + sum);
        }
    }
    TSubWindow::UpdateList(1);
}

void THistoryWindow::EvKeyDown(UiKey key, int letter) {
    TSubWindow::EvKeyDown(key, letter);
    if (key != HkEnd || KeyModifiers == HotKeyTaken || (MouseState & SelectionShown)) return;
    if (ItemCount > 1) UpdateList(3);
}

int THistoryWindow::PageDown() {
    int32_t line = 0;
    int32_t at = Walk.Seek(2 * (VisibleRows - 1), nullptr, NoHistoryFrame);
    if (at == NoHistoryFrame) at = Walk.Seek(2 * (VisibleRows - 1), &line, NoHistoryFrame);
    else at = Walk.Seek(VisibleRows - 1, &line, NoHistoryFrame);
    SetPosition(at, line);
    return 1;
}

int THistoryWindow::PageUp() {
    if (TopItem == 0 && TopLine == 0) return 0;
    int32_t line = 0;
    const int32_t at = Walk.Seek(-(VisibleRows - 1), &line, NoHistoryFrame);
    SetPosition(at, line);
    return 1;
}

void THistoryWindow::LineDown() {
    if (CursorRow + 1 >= VisibleRows) {
        ScrollLineDown();
    } else if (CursorRow + 1u < ItemCount) {
        const uint16_t old = CursorRow;
        ++CursorRow;
        RedrawCursor(old, TopItem);
    }
}

void THistoryWindow::LineUp() {
    if (TopItem == 0 && TopLine == 0 && CursorRow <= 1) return;
    if (CursorRow <= 1) {
        ScrollLineUp();
        return;
    }
    const uint16_t old = CursorRow;
    --CursorRow;
    RedrawCursor(old, TopItem);
}

int THistoryWindow::ScrollLineDown() {
    if (Walk.Seek(VisibleRows - 1, nullptr, NoHistoryFrame) == NoHistoryFrame) {
        if (ScrollBar && ScrollBarState == 3) {
            const QSignalBlocker block(ScrollBar);
            ScrollBar->setValue(ThumbRange);
        }
        return 0;
    }
    const int c = LinesOf(static_cast<int32_t>(SavedTopItem), false);
    if (TopLine + 1 < c) {
        ++TopLine;
    } else {
        TopLine = 0;
        const int32_t next = Walk.Seek(0, nullptr, static_cast<int32_t>(SavedTopItem) + 1);
        if (next != NoHistoryFrame) SavedTopItem = TopItem = LastTop = static_cast<uint32_t>(next);
    }
    SavedCursorRow = CursorRow;
    Repaint();
    SetThumb();
    return 1;
}

int THistoryWindow::ScrollLineUp() {
    if (TopItem == 0 && TopLine == 0) return 0;
    if (TopLine > 0) {
        --TopLine;
    } else {
        int32_t line = 0;
        const int32_t at = Walk.Seek(-1, &line, NoHistoryFrame);
        SetPosition(at, line);
    }
    SavedCursorRow = CursorRow;
    Repaint();
    SetThumb();
    return 1;
}

void THistoryWindow::Jump() {
    if (ItemCount == 1) return;
    int32_t frame = 0;
    if (!ListWindowDialogs.HistoryJump(this, &frame)) return;
    // A frame before the first is the first one; one after the last shows
    // the last page.
    const int32_t index = std::max(0, frame - HistoryFirstFrameNumber());
    TopLine = 0;
    if (index > HistoryLastFrame()) {
        UpdateList(3);
        return;
    }
    SavedTopItem = static_cast<uint32_t>(index);
    int32_t lines = 0;
    const int32_t at = Walk.Seek(0, &lines, index);
    SetPosition(at == NoHistoryFrame ? index : at, 0);
    Repaint();
    SetThumb();
}

const char* THistoryWindow::MenuText(int command) const {
    switch (command) {
    case CmHistoryMode: return LoadString(HistoryShowsRawFrames() ? MenuDisassembly : MenuDump);
    case CmHistoryTimeTag: return LoadString(TimeTagRelative ? MenuAbsolute : MenuRelative);
    case CmHistoryStop: return LoadString(TraceIsReadable() ? MenuGo : MenuStop);
    default: return "";
    }
}

bool THistoryWindow::DoCommand(int command) {
    switch (command) {
    case CmHistoryMode: {
        const uint16_t display = HistoryShowsRawFrames() ? DisplayDecoded : DisplayRaw;
        SetHistoryDisplayMode(display);
        UpdateList(2);
        return true;
    }
    case CmHistoryTimeTag:
        TimeTagRelative = TimeTagRelative ? 0 : 1;
        UpdateList(2);
        return true;
    case CmHistoryJump: Jump(); return true;
    case CmHistoryStop:
        if (TargetRunsNow()) {
            StopOrGoTrace();
            // The trace stopped (and can be read) or samples again.
            UserStoppedTrace = TraceIsReadable() != 0;
            UpdateList(2);
            UserStoppedTrace = false;
        }
        return true;
    case CmTraceAddress:
        if (CommandMayTouchTarget()) OpenSettingsDialog(SettingsDialogKind::TraceAddress, -1);
        return true;
    case CmTraceCondition:
        if (CommandMayTouchTarget()) OpenSettingsDialog(SettingsDialogKind::TraceCondition, 0);
        return true;
    case CmTraceEnvironment:
        if (CommandMayTouchTarget()) OpenSettingsDialog(SettingsDialogKind::TraceEnvironment, 0);
        return true;
    default: return TSubWindow::DoCommand(command);
    }
}

ListCommandState THistoryWindow::QueryCommand(int command) {
    const bool running = TargetRunsNow();
    switch (command) {
    case CmHistoryMode: return {true, false};
    case CmHistoryTimeTag: return {TraceHasTimer(), false};
    case CmHistoryJump: return {ItemCount != 1, false};
    case CmHistoryStop: return {running, false};
    case CmTraceAddress:
    case CmTraceCondition:
    case CmTraceEnvironment: return {!running, false};
    default: return TSubWindow::QueryCommand(command);
    }
}
