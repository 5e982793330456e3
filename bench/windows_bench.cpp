// Speed of the console windows on Qt's offscreen platform: a full repaint of a
// command window of 200 x 78 cells (the most a console window shows), the
// scroll of one line, and the time from the step key (T and Enter in the
// command window) to the repainted code and command windows on the simulated
// target with the example program. Each figure is printed in microseconds with
// its ratio to a reference measured in the same run, the two alternated: for
// the paintings the plain drawing of the same page as whole rows of text, for
// the step the 16 ms of one 60 Hz frame (the goal).
//
//
// With a program (bench/run.sh gives its large generated one), the step as
// users do it: every list window open (register, memory, watch with as many
// expressions as it takes, local, stack, backtrace, break and the history
// window with the trace on), F10 in the code window, and the time from the
// key to the last window painted, median and worst against the goals of 8
// and 16 ms, and the mean against the 40 ms between two keys of a held F10
// (25 a second). No inspect window: activating the code window for the key
// closes every inspect window, and in an inspect window F10 changes the
// value instead of stepping.
//
// Usage: windows_bench [rounds] [PROGRAM.ELF]   (build with CMAKE_BUILD_TYPE=Release)
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/strings.h"
#include "base/textscreen.h"
#include "bench/examplecopy.h"
#include "core/guiprotocol.h"
#include "hostlib/corehost.h"
#include "proginfo/symstore.h"
#include "shell/debuggerstart.h"
#include "shell/mainframe.h"
#include "target/runcontrol.h"
#include "windows/codewindows.h"
#include "windows/listwindow.h"
#include "windows/watchwindows.h"

namespace {

namespace fs = std::filesystem;

using bench::Spin;

// The reference painting: the same cells drawn as one text call per row.
void PlainPage(QImage& image, const TDVWindow& w) {
    QPainter p(&image);
    p.setFont(w.Font);
    p.fillRect(image.rect(), Qt::white);
    for (int row = 0; row < w.VisibleRows; ++row) {
        const int s = TextScreen.CodeRows + row;
        QString text(w.VisibleCols, QLatin1Char(' '));
        for (int c = 0; c < w.VisibleCols; ++c) {
            const uint8_t ch = TextScreen.Cells[s * ScreenRowBytes + c * 2];
            text[c] = QLatin1Char(ch >= 0x20 && ch < 0x80 ? static_cast<char>(ch) : ' ');
        }
        p.drawText(0, row * w.LineHeight + w.Ascent, text);
    }
}

double Micros(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1000.0; }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double MedianRatio(const std::vector<double>& ours, const std::vector<double>& reference) {
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size() && i < reference.size(); ++i) ratios.push_back(ours[i] / reference[i]);
    return Median(ratios);
}

// The list windows that the step with every window open shows.
constexpr int ListKinds[] = {KindRegister, KindMemory, KindWatch, KindLocal, KindStack, KindBacktrace, KindBreak, KindHistory};

void TypeLine(TMainWindow* command, const char* text) {
    QTest::keyClicks(command->Canvas, text);
    QTest::keyClick(command->Canvas, Qt::Key_Return);
}

bool Stopped() { return !(TargetRunState & 1) && !(CoreWaitState & 8); }

bool WaitForStop(int ms) {
    QElapsedTimer t;
    t.start();
    while (!Stopped() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return Stopped();
}

// The program loaded and stopped deep in its calls, every list window open
// side by side with the code and command windows; false when it cannot.
bool OpenEveryWindow(DV_Frame& frame, TMainWindow* command, const std::string& program) {
    // The debugging information of the large program wants the store that
    // -B1000000 gives the terminal host.
    StoreBlockLimit = 1000;
    TypeLine(command, ("L " + program).c_str());
    if (!WaitForStop(60000)) return std::fprintf(stderr, "no stop after the load\n"), false;
    TypeLine(command, "TG");
    TypeLine(command, "G m5_f20");
    if (!WaitForStop(20000)) return std::fprintf(stderr, "no stop at m5_f20\n"), false;
    // Three columns of windows over the frame.
    frame.resize(1700, 1400);
    WindowTable[KindCode]->setGeometry(0, 0, 560, 700);
    command->setGeometry(0, 700, 560, 650);
    int at = 0;
    for (int kind : ListKinds) {
        TDVWindow* w = WindowTable[kind];
        if (!w) return std::fprintf(stderr, "no window of kind %d\n", kind), false;
        w->showNormal();
        w->setGeometry(560 + (at % 2) * 570, (at / 2) * 330, 570, 330);
        ++at;
    }
    WindowTable[KindCode]->showNormal();
    // The watch window takes as many expressions as it holds.
    const char* watches[] = {"total0", "total1", "total2",  "total3",  "total4",  "total5",     "total6",     "total7",
                             "total8", "total9", "total10", "total11", "total12", "samples[0]", "samples[1]", "samples[2]"};
    // The watch dialog gives the next expression each time it comes up.
    size_t asked = 0;
    ListWindowDialogs.WatchString = [&](TDVWindow*) {
        return asked < std::size(watches) ? std::string(watches[asked++]) : std::string();
    };
    auto* watch = dynamic_cast<TWatchWindow*>(WindowTable[KindWatch]);
    if (!watch) return std::fprintf(stderr, "no watch window\n"), false;
    watch->showNormal();
    frame.MdiClient()->setActiveSubWindow(watch);
    watch->Canvas->setFocus();
    Spin(20);
    for (size_t i = 0; i < std::size(watches) && asked < std::size(watches); ++i) watch->DoCommand(474);
    std::printf("every window: %u watch expressions\n", watch->ItemCount);
    Spin(200);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;
    const std::string program = argc > 2 ? fs::absolute(argv[2]).string() : std::string();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("DELVARO_ANSWERS", "ok", 1);
    const bench::ExampleCopy example("windows_bench");

    if (!program.empty()) {
        // The example's configuration with room for a large program's code and data.
        std::ifstream in("DLVV850E2T.CFG");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        const std::string rom = "MAP 00000000,000FFFFF";
        if (const size_t at = text.find(rom); at != std::string::npos) text.replace(at, rom.size(), "MAP 00000000,01FFFFFF");
        std::ofstream("DLVV850E2T.CFG") << text;
    }
    // The program's own start, as main runs it.
    TMDIApp app(argc, argv);
    int exitCode = 0;
    DV_Frame* started = StartDebugger({argv[0]}, &exitCode);
    if (!started) {
        std::fprintf(stderr, "the start ended with %d\n", exitCode);
        return 1;
    }
    DV_Frame& frame = *started;
    frame.resize(1700, 1400);
    Spin(50);
    auto* command = static_cast<TMainWindow*>(WindowTable[KindCommand]);
    auto* code = static_cast<TMainWindow*>(WindowTable[KindCode]);
    frame.MdiClient()->setActiveSubWindow(command);
    // The command window as large as a console window gets.
    command->setGeometry(0, 0, 201 * command->CharWidth + 40, 79 * command->LineHeight + 40);
    Spin(50);
    for (int i = 0; i < 100; ++i) {
        QTest::keyClicks(command->Canvas, "R");
        QTest::keyClick(command->Canvas, Qt::Key_Return);
    }
    std::printf("command window: %d x %d cells\n", command->VisibleCols, command->VisibleRows);

    QImage reference(command->Back.size(), QImage::Format_RGB32);
    std::vector<double> repaint, plain, scroll, plainScroll;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        command->Repaint();
        repaint.push_back(Micros(t));
        t.restart();
        PlainPage(reference, *command);
        plain.push_back(Micros(t));
        t.restart();
        command->ScrollPane(1, 0, command->VisibleRows - 1);
        command->DrawCells(0, TextScreen.Rows - 1, ScreenColumns, TextScreen.Rows);
        scroll.push_back(Micros(t));
        t.restart();
        {
            // The reference scroll: the page moved by a copy and its last row drawn as text.
            QImage band = reference.copy(0, command->LineHeight, reference.width(), reference.height() - command->LineHeight);
            QPainter p(&reference);
            p.drawImage(0, 0, band);
            p.setFont(command->Font);
            p.drawText(0, (command->VisibleRows - 1) * command->LineHeight + command->Ascent, QString(200, QLatin1Char('x')));
        }
        plainScroll.push_back(Micros(t));
    }
    // Medians of the rounds, the ratio the median of each round's ratio.
    std::printf("full repaint      %10.1f us   reference %10.1f us   ratio %.2f\n", Median(repaint), Median(plain),
                MedianRatio(repaint, plain));
    std::printf("scroll one line   %10.1f us   reference %10.1f us   ratio %.2f\n", Median(scroll), Median(plainScroll),
                MedianRatio(scroll, plainScroll));

    // The step key: from the key to both windows painted on the screen.
    double step = 0;
    int steps = 0;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        QTest::keyClick(command->Canvas, Qt::Key_T);
        QTest::keyClick(command->Canvas, Qt::Key_Return);
        code->Canvas->repaint();
        command->Canvas->repaint();
        step += Micros(t);
        ++steps;
        Spin(1);   // the reference: the frame budget, alternated with the steps
    }
    const double budget = 16000.0;
    std::printf("step key to paint %10.1f us   goal      %10.1f us   ratio %.2f\n", step / steps, budget,
                step / steps / budget);
    if (!program.empty()) {
        // The step as users do it, every list window following.
        if (!OpenEveryWindow(frame, command, program)) {
            std::fprintf(stderr, "cannot open every window on %s:\n", argv[2]);
            for (const std::string& row : HostCommandRows()) std::fprintf(stderr, "  %s\n", row.c_str());
            StopDebugger(started);
            return 1;
        }
        frame.MdiClient()->setActiveSubWindow(code);
        code->Canvas->setFocus();
        Spin(50);
        std::vector<double> times;
        for (int i = 0; i < rounds; ++i) {
            QElapsedTimer t;
            t.start();
            QTest::keyClick(code->Canvas, Qt::Key_F10);
            if (!WaitForStop(5000)) break;
            // The windows' pending paints, the last of them ending the step.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            times.push_back(Micros(t));
            Spin(5);
        }
        if (times.empty()) {
            std::fprintf(stderr, "no step stopped\n");
            StopDebugger(started);
            return 1;
        }
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2], worst = times.back();
        double mean = 0;
        for (double v : times) mean += v;
        mean /= static_cast<double>(times.size());
        std::printf("every window: step %d median %.1f us worst %.1f us mean %.1f us\n", static_cast<int>(times.size()),
                    median, worst, mean);
    }
    StopDebugger(started);
    return 0;
}
