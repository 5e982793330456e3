// Paging the list windows: a memory window over the whole 4 GB map and a
// history window over a full trace of the simulated unit, in pages per
// second. Each is measured against its reference in the same run, rounds
// alternating: the line builder alone formatting the lines of the same pages.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/emulator/hvx.h"
#include "target/calllayer.h"
#include "target/memdump.h"
#include "target/targetinit.h"
#include "target/tracedisplay.h"
#include "hostlib/corehost.h"
#include "windows/historywindow.h"
#include "windows/memorywindow.h"

namespace {

constexpr int Pages = 400;
constexpr int Rounds = 5;
constexpr int Rows = 30;

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class Window, class Page, class Reference>
void Measure(const char* name, Window& w, Page page, Reference reference) {
    double best = 1e9, bestReference = 1e9;
    for (int round = 0; round < Rounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < Pages; ++i) page(w);
        best = std::min(best, Seconds(start));
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < Pages; ++i) reference(i);
        bestReference = std::min(bestReference, Seconds(start));
    }
    std::printf("%-28s %10.0f pages/s   reference %10.0f pages/s   ratio %.2f\n", name, Pages / best,
                Pages / bestReference, bestReference / best);
}

void Size(TSubWindow& w) {
    w.show();
    w.resize(640, 200);
    QApplication::processEvents();
    const int overhead = w.height() - w.Canvas->height();
    w.resize(640, overhead + Rows * w.LineHeight);
    QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    HostStartCore("");

    // The memory window over the whole map, 16 bytes a line.
    AccessibleRangeMap = {};
    AccessibleRangeMap.Pairs[0] = {0, 0xFFFFFFFF};
    AccessibleRangeMap.UsedWords = 2;
    {
        TMemoryWindow w(nullptr, "memory");
        Size(w);
        w.SetAddress(0, 16);
        MemDumpSettingsRec view = w.Mem.Dump;
        uint32_t line = 0;
        Measure("memory window, whole map", w,
                [](TMemoryWindow& m) {
                    m.EvKeyDown(HkPageDown, 0);
                },
                [&](int) {
                    char text[LineBufferSize];
                    for (int r = 0; r < w.VisibleRows; ++r) DumpToBuffer(text, static_cast<int>(line++), &view, 0);
                });
        w.hide();
    }

    // A full trace: a loop of one instruction run past the ring's size.
    const uint8_t loop[] = {0x85, 0x05};   // br .
    HvxMemDesc d{1, 0, 0x2000};
    HvxWriteMemory(HvxHandle, &d, sizeof loop, loop);
    HvxSetReg(HvxHandle, HVX_REG_PC, 0x2000);
    HostTypeLine("TG");
    for (int i = 0; i < 0x40000 + 100; ++i) HvxStep(HvxHandle);
    {
        THistoryWindow w(nullptr, "history");
        Size(w);
        w.UpdateList(2);
        HistoryRecordRec reference = HistoryRecord;
        std::vector<uint16_t> cache(HistoryCacheEntries, UnknownLines);
        reference.LineCache = &cache;
        int32_t frame = 0;
        Measure("history window, full trace", w,
                [](THistoryWindow& h) {
                    h.EvKeyDown(HkPageDown, 0);
                    if (h.TopItem + 64 > static_cast<uint32_t>(HistoryRecord.LastIndex)) h.EvVScroll(SbTop, 0);
                },
                [&](int) {
                    for (int r = 0; r < w.VisibleRows; ++r) {
                        reference.Index = frame++ % std::max(1, HistoryRecord.LastIndex);
                        FormatHistoryFrame(&reference);
                    }
                });
        HistoryRecord.LineCache = nullptr;
        w.hide();
    }
    HostShutdown();
    return 0;
}
