// The memo with a large file, in the windowed program on Qt's offscreen
// platform: the time of the start with and without the memo file (the memo
// reads it as its window is made), and of one save after an edit (F3), with
// the peak resident memory after each step. Run it under /usr/bin/time -v for
// the whole process's figures.
//
// Usage: memo_bench MEGABYTES   (build with CMAKE_BUILD_TYPE=Release)
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/examplecopy.h"
#include "shell/debuggerstart.h"
#include "shell/mainframe.h"
#include "shell/memo.h"
#include "windows/codewindows.h"

namespace {

namespace fs = std::filesystem;

using bench::Spin;

double PeakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Lines of code page 932 text with ASCII, CR LF line ends.
void WriteMemo(const fs::path& file, size_t bytes) {
    std::ofstream out(file, std::ios::binary);
    const std::string kana = "\x83\x81\x83\x82\x82\xCC\x8D\x73";   // "メモの行"
    size_t written = 0;
    for (int line = 0; written < bytes; ++line) {
        const std::string text = kana + " " + std::to_string(line) + ": the quick brown fox jumps over the lazy dog\r\n";
        out << text;
        written += text.size();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const size_t megabytes = argc > 1 ? static_cast<size_t>(std::atol(argv[1])) : 51;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("DELVARO_ANSWERS", "ok", 1);
    setenv("HVXSIM_MODE", "step:100000", 1);
    const bench::ExampleCopy example("memo_bench");
    const fs::path& dir = example.Dir;
    WriteMemo(dir / "Memo.DV", megabytes << 20);
    const auto size = static_cast<double>(fs::file_size(dir / "Memo.DV")) / (1 << 20);

    TMDIApp app(argc, argv);
    QElapsedTimer t;
    t.start();
    int exitCode = 0;
    DV_Frame* frame = StartDebugger({argv[0]}, &exitCode);
    if (!frame) return 1;
    const double start = static_cast<double>(t.nsecsElapsed()) / 1e9;
    auto* memo = dynamic_cast<TMemoWindow*>(WindowTable[KindMemo]);
    if (!memo) return 1;
    std::printf("memo of %.1f MB: %lld lines\n", size, static_cast<long long>(memo->Editor->document()->blockCount()));
    std::printf("start with the memo   %7.2f s   peak %7.1f MB\n", start, PeakMegabytes());
    Spin(50);

    memo->Editor->moveCursor(QTextCursor::End);
    memo->Editor->insertPlainText("x");
    t.restart();
    const bool saved = memo->Editor->Save();
    std::printf("save after an edit    %7.2f s   peak %7.1f MB   %s\n", static_cast<double>(t.nsecsElapsed()) / 1e9,
                PeakMegabytes(), saved ? "saved" : "NOT SAVED");
    t.restart();
    StopDebugger(frame);
    std::printf("end                   %7.2f s   peak %7.1f MB\n", static_cast<double>(t.nsecsElapsed()) / 1e9,
                PeakMegabytes());
    return 0;
}
