// Speed of the console windows on Qt's offscreen platform: a full repaint of a
// command window of 200 x 78 cells (the most a console window shows), the
// scroll of one line, and the time from the step key (T and Enter in the
// command window) to the repainted code and command windows on the simulated
// target with the example program. Each figure is printed in microseconds with
// its ratio to a reference measured in the same run, the two alternated: for
// the paintings the plain drawing of the same page as whole rows of text, for
// the step the 16 ms of one 60 Hz frame (the goal).
//
// Usage: windows_bench [rounds]   (build with CMAKE_BUILD_TYPE=Release)
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/examplecopy.h"
#include "core/guiprotocol.h"
#include "core/strings.h"
#include "core/textscreen.h"
#include "shell/debuggerstart.h"
#include "shell/mainframe.h"
#include "windows/codewindows.h"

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

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("DELVARO_ANSWERS", "ok", 1);
    const bench::ExampleCopy example("windows_bench");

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
    double repaint = 0, plain = 0, scroll = 0, plainScroll = 0;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        command->Repaint();
        repaint += Micros(t);
        t.restart();
        PlainPage(reference, *command);
        plain += Micros(t);
        t.restart();
        command->ScrollPane(1, 0, command->VisibleRows - 1);
        command->DrawCells(0, TextScreen.Rows - 1, ScreenColumns, TextScreen.Rows);
        scroll += Micros(t);
        t.restart();
        {
            // The reference scroll: the page moved by a copy and its last row drawn as text.
            QImage band = reference.copy(0, command->LineHeight, reference.width(), reference.height() - command->LineHeight);
            QPainter p(&reference);
            p.drawImage(0, 0, band);
            p.setFont(command->Font);
            p.drawText(0, (command->VisibleRows - 1) * command->LineHeight + command->Ascent, QString(200, QLatin1Char('x')));
        }
        plainScroll += Micros(t);
    }
    std::printf("full repaint      %10.1f us   reference %10.1f us   ratio %.2f\n", repaint / rounds, plain / rounds,
                repaint / plain);
    std::printf("scroll one line   %10.1f us   reference %10.1f us   ratio %.2f\n", scroll / rounds,
                plainScroll / rounds, scroll / plainScroll);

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
    StopDebugger(started);
    return 0;
}
