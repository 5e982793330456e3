// The windowed program in the test process, on Qt's offscreen platform: a
// directory of its own holding the example program, its configuration and
// project file; the frame set up and shown with the core started and every
// debugger window created. Boxes are logged to boxes.log in that directory.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/coroutine.h"
#include "base/strings.h"
#include "base/syslayer.h"
#include "core/guiprotocol.h"
#include "core/keyboard.h"
#include "hostlib/corehost.h"
#include "hostlib/enginereads.h"
#include "shell/debuggerstart.h"
#include "shell/mainframe.h"
#include "target/runcontrol.h"
#include "uilogic/messagebox.h"
#include "windows/codewindows.h"

inline QApplication& TestApplication() {
    static int argc = 1;
    static char name[] = "windows_tests";
    static char* argv[] = {name, nullptr};
    static const bool offscreen = setenv("QT_QPA_PLATFORM", "offscreen", 0) == 0;
    // The application lives until the process ends and is never destroyed:
    // Qt's own static objects go before it at exit.
    static QApplication* app = new QApplication(argc, argv);
    (void)offscreen;
    return *app;
}

// Runs the event loop for a while, as the program's own loop runs: it waits
// for events, so the loop's idle signal comes too.
inline void Spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the event loop until `done` holds, as the program's own loop runs; a
// wait that runs out is a failure.
template <class Done>
::testing::AssertionResult WaitUntil(Done done, const char* what, int ms = 5000) {
    for (int t = 0; !done(); t += 10) {
        if (t >= ms) return ::testing::AssertionFailure() << what << " did not come within " << ms << " ms";
        Spin(10);
    }
    return ::testing::AssertionSuccess();
}

// Runs the event loop until the condition holds; a wait that runs out fails
// the test there, naming the condition.
#define WAIT_FOR(condition) ASSERT_TRUE(::WaitUntil([&] { return static_cast<bool>(condition); }, #condition))
#define EXPECT_WAIT_FOR(condition) EXPECT_TRUE(::WaitUntil([&] { return static_cast<bool>(condition); }, #condition))

// The core has done with the last input: it waits for a key with the target
// stopped, no request left for the windows and no pasted text still to type.
inline bool CoreAtRest() {
    return CoreWaitState == 1 && !(TargetRunState & 1) && GuiRequest.Code == 0 && !TypeAheadPending();
}

// Runs the events that are queued now (posted events, paints, timers that
// are due) without waiting for more: for what an input posts rather than does.
inline void RunQueued() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Waits until the core is at rest after the last input (see CoreAtRest) and
// runs what that queued; a wait that runs out fails the test.
inline void Rest(int ms = 5000) {
    EXPECT_TRUE(::WaitUntil(CoreAtRest, "the core at rest", ms));
    RunQueued();
}

inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class FrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestApplication(); }

    // Projects may be given as text; empty: the example's own.
    void StartFrame(const std::string& project = "") {
        namespace fs = std::filesystem;
        Home = fs::current_path();
        Dir = fs::temp_directory_path() / ("delvaro_frame_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        for (const char* f : {"DLVV850E2T.CFG", "SAMPLE.ELF", "DLVV850E2T.ZPJ", "sample.c"})
            fs::copy_file(fs::path(EXAMPLES_DIR) / f, Dir / f);
        if (!project.empty()) std::ofstream(Dir / "DLVV850E2T.ZPJ", std::ios::binary) << project;
        fs::current_path(Dir);
        setenv("DELVARO_BOXES", (Dir / "boxes.log").c_str(), 1);
        unsetenv("DELVARO_ANSWERS");
        ReloadBoxSettings();
        setenv("HVXSIM_MODE", "step:100000", 1);
        // The program's own start, as main runs it.
        int exitCode = 0;
        Frame = StartDebugger({(std::filesystem::path(BUILD_DIR) / "bin" / "delvaro").string()}, &exitCode);
        ASSERT_NE(Frame, nullptr) << "the start ended with " << exitCode << "; boxes: " << Boxes();
        Rest();
    }

    void TearDown() override {
        StopDebugger(Frame);
        Frame = nullptr;
        unsetenv("DELVARO_BOXES");
        unsetenv("DELVARO_ANSWERS");
        unsetenv("HVXSIM_MODE");
        ReloadBoxSettings();
        std::error_code ignored;
        std::filesystem::current_path(Home, ignored);
        std::filesystem::remove_all(Dir, ignored);
    }

    std::string Boxes() const { return ReadBytes(Dir / "boxes.log"); }

    QWidget* CanvasOf(int kind) { return WindowTable[kind]->Canvas; }

    void Focus(int kind) {
        Frame->MdiClient()->setActiveSubWindow(WindowTable[kind]);
        CanvasOf(kind)->setFocus();
        RunQueued();
    }

    // Types a command line into the command window.
    void TypeLine(const char* text) {
        Focus(KindCommand);
        QTest::keyClicks(CanvasOf(KindCommand), text);
        QTest::keyClick(CanvasOf(KindCommand), Qt::Key_Return);
        RunQueued();
    }


    // Waits until the core waits for a key with the target stopped; a wait
    // that runs out fails the test.
    void WaitForStop(int ms = 5000) {
        EXPECT_TRUE(WaitUntil([] { return !(TargetRunState & 1) && !(CoreWaitState & 8); }, "the target's stop", ms));
    }

    // Waits until a row of the command window shows the text.
    bool WaitForCommandText(const std::string& text, int ms = 10000) {
        return WaitUntil(
            [&] {
                for (const std::string& row : HostCommandRows())
                    if (row.find(text) != std::string::npos) return true;
                return false;
            },
            "the text in the command window", ms)
            .operator bool();
    }

    std::filesystem::path Home, Dir;
    DV_Frame* Frame = nullptr;
};
