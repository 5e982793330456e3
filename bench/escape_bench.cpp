// ESC while the target runs, in the windowed program on Qt's offscreen
// platform with the simulated unit in its default real-time mode: the
// example's fib(40) is run with G (a break it never reaches), and at a random
// moment another thread posts ESC to the command window, as the window
// system delivers a key whenever it comes. The figure is the time from the
// key to the window side seeing the stopped target, against the goal of
// 100 ms; beside it the window thread's CPU time per wall second while the
// target runs (goal: 5%).
//
// Usage: escape_bench [rounds]   (build with CMAKE_BUILD_TYPE=Release)
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/examplecopy.h"
#include "core/guiprotocol.h"
#include "shell/debuggerstart.h"
#include "shell/mainframe.h"
#include "target/runcontrol.h"
#include "windows/codewindows.h"
#include "windows/dvwindow.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using bench::Spin;

double ThreadCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void TypeLine(QWidget* canvas, const char* text) {
    QTest::keyClicks(canvas, text);
    QTest::keyClick(canvas, Qt::Key_Return);
}

bool Running() { return (TargetRunState & TargetRunning) != 0; }

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("DELVARO_ANSWERS", "ok", 1);
    unsetenv("HVXSIM_MODE");   // the unit's default: real time, on its worker thread
    const bench::ExampleCopy example("escape_bench");

    // The program's own start, as main runs it.
    TMDIApp app(argc, argv);
    int exitCode = 0;
    DV_Frame* frame = StartDebugger({argv[0]}, &exitCode);
    if (!frame) {
        std::fprintf(stderr, "the start ended with %d\n", exitCode);
        return 1;
    }
    Spin(100);
    auto* command = static_cast<TMainWindow*>(WindowTable[KindCommand]);
    frame->MdiClient()->setActiveSubWindow(command);
    Spin(50);
    TypeLine(command->Canvas, "L SAMPLE.ELF");
    Spin(50);

    std::mt19937 random(2026);
    std::vector<double> latencies;
    double cpu = 0, wall = 0;
    int lost = 0;
    for (int round = 0; round < rounds; ++round) {
        // fib(40), returning into the start-up code's halt loop; the break at
        // 0x22 (padding) is never reached.
        TypeLine(command->Canvas, "_R6=28");
        TypeLine(command->Canvas, "_LP=1C");
        TypeLine(command->Canvas, "G =_fib,22");
        if (!Running()) {
            std::fprintf(stderr, "round %d: the target is not running\n", round);
            ++lost;
            continue;
        }
        // The window side while the target runs.
        QElapsedTimer t;
        t.start();
        const double before = ThreadCpuSeconds();
        Spin(200 + static_cast<int>(random() % 200));
        cpu += ThreadCpuSeconds() - before;
        wall += static_cast<double>(t.nsecsElapsed()) / 1e9;

        std::atomic<int64_t> posted{0};
        const int delayUs = static_cast<int>(random() % 60000);
        std::thread key([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
            posted = Clock::now().time_since_epoch().count();
            QCoreApplication::postEvent(command->Canvas, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            QCoreApplication::postEvent(command->Canvas, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
        });
        QEventLoop loop;
        QTimer watch;
        int64_t stopped = 0;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (posted && !Running()) {
                stopped = Clock::now().time_since_epoch().count();
                loop.quit();
            }
        });
        watch.start(0);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        watch.stop();
        key.join();
        if (!stopped) {
            std::fprintf(stderr, "round %d: no stop 5 s after ESC\n", round);
            ++lost;
            WaitForBreak();
            continue;
        }
        latencies.push_back(static_cast<double>(stopped - posted) / 1e6);
        if (latencies.back() > 100.0)
            std::fprintf(stderr, "round %d: %.1f ms from the key to the stop (key %d us into the round)\n", round,
                         latencies.back(), delayUs);
        Spin(20);
    }
    if (latencies.empty()) return 1;
    const double goal = 100.0;
    const double median = Percentile(latencies, 0.5), p90 = Percentile(latencies, 0.9),
                 worst = *std::max_element(latencies.begin(), latencies.end());
    std::printf("ESC to stopped target  median %6.1f ms  90%% %6.1f ms  max %6.1f ms  goal %5.1f ms  ratio %.2f (max)\n",
                median, p90, worst, goal, worst / goal);
    std::printf("window thread CPU while running  %.1f%% of a core  goal 5%%  ratio %.2f\n", 100.0 * cpu / wall,
                cpu / wall / 0.05);
    if (lost) std::printf("rounds without a measurement: %d of %d\n", lost, rounds);
    StopDebugger(frame);
    return 0;
}
