// The built windowed program under an X session of its own, driven as a user
// drives it. Places on the screen come from the example's project file: the
// frame at its layout, the code window over the command window.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/xsession.h"
#include "tests/testmain/clirun.h"

namespace e2e {

inline fs::path BuildDir() { return BUILD_DIR; }
inline fs::path ShotDir() { return BuildDir() / "e2e-shots"; }
// The programs under test: the build's, or those of another build named by
// DELVARO_E2E_BIN (to run the journeys against an older program).
inline fs::path ProgramDir() {
    const char* other = std::getenv("DELVARO_E2E_BIN");
    return other && *other ? fs::path(other) : BuildDir() / "bin";
}

constexpr char FrameTitle[] = "DELVARO-V850E2-XS";

// Places inside the frame's client area (the example's layout: code window
// at the top of the MDI area, the command window below it).
struct Spot {
    int X, Y;
};
constexpr Spot CodeSpot{300, 260};
constexpr Spot CommandSpot{300, 560};
// The menu bar's titles that keep their places when a window's menu merges.
constexpr Spot FileMenu{29, 8};
constexpr Spot RunMenu{251, 8};
// The tool bar's run buttons (the example's tool bar).
constexpr Spot GoButton{130, 34};
constexpr Spot TraceButton{174, 34};
constexpr Spot StepButton{218, 34};
constexpr Spot ReturnButton{266, 34};
constexpr Spot BreakButton{327, 34};
// The status bar: its message field and the PC field at its left.
constexpr Spot StatusMessage{100, 639};
struct Area {
    int X, Y, W, H;
};
constexpr Area PcField{5, 635, 58, 12};
// The text of the command window, and the area where the windows are.
constexpr Area CommandRows{4, 418, 700, 122};
constexpr Area WindowsArea{0, 76, 960, 552};
// The list windows' buttons of the example's window bar (the row under the
// tool bar), by the window's name.
inline Spot WindowBarButton(const std::string& name) {
    static const struct {
        const char* Name;
        Spot At;
    } buttons[] = {
        {"watch", {266, 68}}, {"memory", {334, 68}},  {"register", {398, 68}}, {"stack", {466, 68}},
        {"local", {535, 68}}, {"break", {712, 68}},   {"history", {824, 68}},
    };
    for (const auto& b : buttons)
        if (name == b.Name) return b.At;
    ADD_FAILURE() << "no button " << name;
    return {0, 0};
}
// An address as the debugger writes it: eight hexadecimal digits.
inline std::string Hex8(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

class DelvaroApp : public ::testing::Test {
protected:
    XSession X;
    fs::path Dir;
    fs::path Log;
    pid_t Pid = -1;
    std::string Frame;   // the frame's X window id, as xdotool takes it
    unsigned long FrameId = 0;
    int OutputCount = 0;
    bool WaitForReady = true;   // a test that expects a box first clears it
    std::vector<std::string> Arguments;   // the program's command line after its name
    std::vector<std::string> Prefix;      // a command the program runs under (as another user, say)

    // The simulated unit's mode: step mode keeps results independent of speed.
    virtual std::string SimMode() const { return "step:1000"; }

    void SetUp() override {
        ASSERT_TRUE(X.Start()) << "no X server for the end-to-end tests: " << X.Why;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Name = std::string(info->test_suite_name()) + "." + info->name();
        std::replace(Name.begin(), Name.end(), '/', '-');   // parameterized names: one file name
        Dir = fs::temp_directory_path() / ("delvaro-e2e-" + std::to_string(getpid()) + "-" + Name);
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        fs::copy(EXAMPLES_DIR, Dir, fs::copy_options::recursive);
        fs::create_directories(ShotDir());
        // The shots of an earlier run of this journey go: what is there is this run's.
        for (const auto& e : fs::directory_iterator(ShotDir()))
            if (e.path().filename().string().rfind(Name + "-", 0) == 0) fs::remove(e.path());
        Log = Dir / "delvaro.log";
        Prepare();
        StartProgram();
    }

    // A test's changes to the directory before the program starts.
    virtual void Prepare() {}

    void StartProgram() {
        std::vector<std::string> command = Prefix;
        command.push_back((ProgramDir() / "delvaro").string());
        command.insert(command.end(), Arguments.begin(), Arguments.end());
        Pid = Spawn(command,
                    {{"DISPLAY", X.DisplayName()}, {"HVXSIM_MODE", SimMode()}, {"QT_QPA_PLATFORM", "xcb"}}, Dir, Log);
        // (A start on a machine busy with other builds can take half a minute.)
        std::vector<unsigned long> frames;
        ASSERT_TRUE(WaitUntil([&] { return !(frames = X.Link.ShownWindowsNamed(FrameTitle)).empty(); }, 60))
            << "the frame did not appear; the program used " << CpuSeconds() << " s of processor time; log:\n"
            << ReadFile(Log) << Shot("no-frame") << ProgramState();
        FrameId = frames.front();
        Frame = std::to_string(FrameId);
        // Ready: the command window answers a command.
        if (WaitForReady) { ASSERT_FALSE(Command({"R"}).empty()) << Shot("not-ready"); }
    }

    void TearDown() override {
        if (HasFailure()) {
            std::printf("screenshot of the failure: %s\n", Shot("failed").c_str());
            int status = 0;
            if (Pid > 0 && waitpid(Pid, &status, WNOHANG) == Pid) {
                std::printf("the program had ended: %s %d\n", WIFSIGNALED(status) ? "signal" : "status",
                            WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
                Pid = -1;
            }
        }
        Stop(Pid, 1);
        if (!HasFailure()) fs::remove_all(Dir);
        else std::printf("the program's directory is kept: %s\n", Dir.c_str());
    }

    bool Running() { return Pid > 0 && waitpid(Pid, nullptr, WNOHANG) == 0; }
    // What the program is doing, for a failure that found it stuck: the
    // windows it shows, each thread's state and where it sleeps, and every
    // thread's stack where gdb is installed.
    std::string ProgramState() {
        if (!Running()) return "\nthe program has ended";
        std::ostringstream s;
        s << "\nthe program's windows:";
        for (unsigned long w : X.Link.ShownWindowsOf(Pid)) s << " [" << X.Link.WindowName(w) << "]";
        s << "\nevery window on the display:" << X.Link.DescribeWindows();
        s << "\n" << X.ServerState() << "; the test's display " << X.DisplayName() << ", the program's "
          << EnvironmentOf(Pid, "DISPLAY");
        std::error_code e;
        for (const auto& t : fs::directory_iterator("/proc/" + std::to_string(Pid) + "/task", e)) {
            const std::string stat = ReadFile(t.path() / "stat");
            const size_t open = stat.find('('), close = stat.rfind(')');
            if (open == std::string::npos || close == std::string::npos) continue;
            s << "\nthread " << t.path().filename().string() << " " << stat.substr(open, close - open + 1) << " "
              << stat.substr(close + 2, 1) << " in " << ReadFile(t.path() / "wchan");
        }
        std::string stacks;
        if (X.Run("gdb -p " + std::to_string(Pid) + " -batch -ex 'thread apply all bt' 2>&1", &stacks))
            s << "\n" << stacks;
        return s.str();
    }
    // A variable of a running process's environment ("(none)" when unset).
    static std::string EnvironmentOf(pid_t pid, const std::string& name) {
        const std::string all = ReadFile("/proc/" + std::to_string(pid) + "/environ");
        const std::string key = name + "=";
        for (size_t at = 0; at < all.size();) {
            const size_t end = std::min(all.find('\0', at), all.size());
            if (all.compare(at, key.size(), key) == 0) return all.substr(at + key.size(), end - at - key.size());
            at = end + 1;
        }
        return "(none)";
    }
    // The processor time the program has used, in seconds: a long command
    // that shows nothing while it works (a search) makes it grow.
    double CpuSeconds() {
        const std::string stat = ReadFile("/proc/" + std::to_string(Pid) + "/stat");
        const size_t name = stat.rfind(')');
        if (name == std::string::npos) return 0;
        std::istringstream fields(stat.substr(name + 2));
        std::string field;
        unsigned long long utime = 0, stime = 0;
        // After the name: state, then 10 fields before the user and system times.
        for (int i = 0; i < 11 && fields >> field; ++i) {}
        fields >> utime >> stime;
        return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

    // ﾌｧｲﾙ → 終了 and OK in the exit question: the program writes its files
    // and ends.
    void ExitThroughTheMenu(const std::string& label) {
        Menu(FileMenu, "x");
        ASSERT_TRUE(WaitWindow("Exit DELVARO", 5)) << See("no-exit-box-" + label);
        Key("Return");
        ASSERT_TRUE(WaitUntil([&] { return !Running(); }, 15)) << See("not-ended-" + label);
        Pid = -1;
    }
    // A line of the project file ("Key=..." up to its CR), empty when it has none.
    std::string ProjectLine(const std::string& key) {
        const std::string project = ReadFile(Dir / "DLVV850E2T.ZPJ");
        const size_t at = project.find(key + "=");
        if (at == std::string::npos) return {};
        return project.substr(at, project.find('\r', at) - at);
    }

    // A screenshot of the whole screen; returns its path.
    std::string Shot(const std::string& label) {
        const fs::path file = ShotDir() / (Name + "-" + label + ".png");
        const Geometry screen = X.Link.Screen();
        if (!X.Link.Grab(0, 0, screen.W, screen.H).WritePng(file.string()))
            return file.string() + " (not written: the screen could not be read)";
        return file.string();
    }
    // The failure note of an expectation: where to look.
    std::string See(const std::string& label) { return "\nscreenshot: " + Shot(label); }

    void Xdo(const std::string& arguments) { ASSERT_TRUE(X.Run("xdotool " + arguments)) << "xdotool " << arguments; }
    // Keys, then a wait until the program has taken them and done what they
    // started (see WaitIdle).
    void Key(const std::string& keys) {
        SendKeys(keys);
        WaitIdle();
    }
    // The keys without the pause after them: for keys the program takes in
    // the order they come, in the window that has them.
    void SendKeys(const std::string& keys) { ASSERT_TRUE(X.Link.Keys(keys, 30)) << "keys " << keys; }
    void Type(const std::string& text) { ASSERT_TRUE(X.Link.Type(text, 15)) << "typing " << text; }
    // Characters the keyboard map lacks (Japanese): each gets a spare key of
    // its own for the rest of the session before the first key goes (a key
    // unbound right after its release, as xdotool does it, is lost to a busy
    // program fetching the new map late).
    void TypeBeyondTheKeymap(const std::string& text) {
        ASSERT_TRUE(X.Link.Type(text, 60)) << "typing " << text;
        WaitIdle();
    }
    void Click(Spot s, int button = 1) {
        SendClick(s, button);
        WaitIdle();
    }
    void SendClick(Spot s, int button = 1) {
        const Spot o = FrameOrigin();
        ASSERT_TRUE(X.Link.MoveTo(o.X + s.X, o.Y + s.Y) && X.Link.Click(button)) << "click at " << s.X << "," << s.Y;
    }
    // Waits until the window of this name has the keyboard (a dialog just
    // shown gets it from the window manager a moment later).
    bool WaitActive(const std::string& title, double seconds = 5) {
        return WaitUntil([&] {
            const unsigned long active = X.Link.ActiveWindow();
            return active && X.Link.WindowName(active) == title;
        }, seconds);
    }
    // Waits until the frame has the keyboard (a dialog closed, the window
    // manager gave the focus back): keys sent then reach the frame.
    bool WaitFrameActive(double seconds = 5) {
        return WaitUntil([&] { return X.Link.ActiveWindow() == FrameId; }, seconds);
    }
    // A fixed pause: only where there is nothing to poll (that something
    // does not happen, a hint that shows nothing); each use says why.
    void Settle(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    // Whether every thread of the program sleeps: none runs or waits for the
    // processor (or the disk). Input the X server has handed over wakes the
    // thread that reads it, which wakes the one that handles it.
    bool ProgramSleeps() {
        std::error_code e;
        fs::directory_iterator tasks("/proc/" + std::to_string(Pid) + "/task", e);
        if (e) return true;   // ended: nothing more will take the input
        for (const auto& t : tasks) {
            const std::string stat = ReadFile(t.path() / "stat");
            const size_t name = stat.rfind(')');
            if (name == std::string::npos || name + 2 >= stat.size()) continue;   // the thread ended meanwhile
            // Asleep, or ended and not yet reaped.
            const char state = stat[name + 2];
            if (state != 'S' && state != 'Z' && state != 'X') return false;
        }
        return true;
    }
    // Waits until the program has taken the input sent (xdotool returns once
    // the X server has it) and has done with what it started: all its threads
    // asleep at two looks a few milliseconds apart. A program that stays busy
    // for `seconds` is at work on a long command the input started (a
    // search, a long step): the input is taken, and the wait ends there.
    void WaitIdle(double seconds = 2) {
        WaitUntil(
            [&] {
                if (!ProgramSleeps()) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                return ProgramSleeps();
            },
            seconds);
    }

    // Opens a menu of the bar with the mouse and chooses an item by its key.
    // The item's key goes once the menu's popup is shown: a key sent before
    // it would go to the window that has the keys.
    void Menu(Spot title, const std::string& item) {
        // Shown, the menu is the program's popup: the keys go to it.
        OpenMenu(title);
        Key(item);
    }

    // Opens the menu a click brings up (a title of the menu bar; with the
    // right button, a context menu); the keys go to it once it is shown.
    void OpenMenu(Spot s, int button = 1) {
        const int before = ShownWindows();
        SendClick(s, button);
        EXPECT_TRUE(WaitUntil([&] { return ShownWindows() > before; }, 10)) << "the menu did not open" << See("no-menu");
    }
    void ContextMenu(Spot s) { OpenMenu(s, 3); }
    // The same for an item that opens nothing: waits until the menu closed.
    void MenuItemDone(Spot title, const std::string& item) {
        const int before = ShownWindows();
        Menu(title, item);
        EXPECT_TRUE(WaitUntil([&] { return ShownWindows() == before; }, 10)) << "the menu stayed open" << See("menu-open");
    }

    // Where the frame's client area is on the screen.
    Spot FrameOrigin() {
        Geometry g;
        return X.Link.WindowGeometry(FrameId, g) ? Spot{g.X, g.Y} : Spot{0, 0};
    }
    // The pixels of an area of the frame.
    Picture AreaPicture(Area a) {
        const Spot o = FrameOrigin();
        return X.Link.Grab(o.X + a.X, o.Y + a.Y, a.W, a.H);
    }
    // The colour of a pixel of the frame ("r,g,b").
    std::string PixelAt(Spot s) {
        const Picture p = AreaPicture({s.X, s.Y, 1, 1});
        if (p.Empty()) return {};
        return std::to_string(p.Rgb[0]) + "," + std::to_string(p.Rgb[1]) + "," + std::to_string(p.Rgb[2]);
    }
    // A digest of the pixels of an area of the frame (their grey levels).
    std::string AreaPixels(Area a) { return AreaPicture(a).Digest(); }

    // The grey levels (0 black to 255 white) of an area of the frame, row by
    // row; empty when the screen could not be read or the area is not wholly
    // on it.
    std::vector<uint8_t> AreaGrey(Area a) {
        const Picture p = AreaPicture(a);
        if (p.W != a.W || p.H != a.H) return {};
        return p.Grey();
    }

    // Waits until an area's picture stands still (two looks a tenth of a
    // second, or `apartMs`, apart show the same pixels): a repaint the last input started
    // has ended. False when it still changes at the deadline.
    bool WaitAreaSteady(Area a, double seconds = 5, int apartMs = 100) {
        std::string last = AreaPixels(a);
        return WaitUntil([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(apartMs));
            std::string now = AreaPixels(a);
            const bool same = now == last;
            last = std::move(now);
            return same;
        }, seconds);
    }

    // Waits until a top-level window of this name stands still on the screen
    // (two looks 150 ms apart show the same pixels): what it fills in after
    // it came up (a file dialog's list) is there.
    bool WaitWindowSteady(const std::string& title, double seconds = 10) {
        std::vector<unsigned long> windows;
        if (!WaitUntil([&] { return !(windows = X.Link.ShownWindowsNamed(title)).empty(); }, seconds)) return false;
        const unsigned long id = windows.front();
        const auto look = [&] {
            Geometry g;
            if (!X.Link.WindowGeometry(id, g)) return std::string();
            return std::to_string(g.X) + "," + std::to_string(g.Y) + " " + X.Link.Grab(g.X, g.Y, g.W, g.H).Digest();
        };
        std::string last = look();
        return WaitUntil([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            std::string now = look();
            const bool same = now == last;
            last = std::move(now);
            return same;
        }, seconds);
    }

    // The status bar's notice of a running target: yellow at its right.
    bool StatusShowsRunning() { return PixelAt({StatusMessage.X + 800, StatusMessage.Y}) == "255,255,0"; }

    // Waits until an area's picture differs from `before` (its AreaPixels
    // taken before the input) and then stands still: what the input started
    // is on the screen. False when it did not change or still changes at the
    // deadline.
    bool WaitAreaChanged(Area a, const std::string& before, double seconds = 10) {
        return WaitUntil([&] { return AreaPixels(a) != before; }, seconds) && WaitAreaSteady(a, seconds);
    }
    // A click on what brings a window up (a button of the window bar, an
    // icon), waiting until the windows' area shows it and its painting has
    // ended; the test fails when nothing changed or it never came to rest.
    // A window that takes the keys shows a blinking caret, so a picture
    // that only goes back and forth between two looks counts as at rest.
    // The deadlines allow for a machine running many journeys at once.
    void ClickAndWaitForWindow(Spot s, const std::string& label) {
        const std::string before = AreaPixels(WindowsArea);
        SendClick(s);
        if (!WaitUntil([&] { return AreaPixels(WindowsArea) != before; }, 30)) {
            ADD_FAILURE() << "no window came up (the program used " << CpuSeconds() << " s of processor time)"
                          << See("no-window-" + label);
            return;
        }
        std::string older, last = AreaPixels(WindowsArea);
        const bool still = WaitUntil([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::string now = AreaPixels(WindowsArea);
            const bool atRest = now == last || now == older;
            older = std::move(last);
            last = std::move(now);
            return atRest;
        }, 30);
        EXPECT_TRUE(still) << "the window came up but its picture never came to rest" << See("unsteady-window-" + label);
    }

    // Whether a top-level window with exactly this name is shown.
    bool WindowShown(const std::string& title) { return !X.Link.ShownWindowsNamed(title).empty(); }
    // How many top-level windows of the program are shown (the frame and its dialogs).
    int ShownWindows() { return static_cast<int>(X.Link.ShownWindowsOf(Pid).size()); }
    bool WaitWindow(const std::string& title, double seconds = 10) {
        return WaitUntil([&] { return WindowShown(title); }, seconds);
    }

    // Types command lines into the command window with their output redirected
    // into a new file, and returns what the file holds once the redirection
    // ended: closing the file writes the end mark last. When it did not end
    // within the time the test fails and the answer is empty.
    std::string Command(const std::vector<std::string>& lines, double seconds = 20) {
        return TypeCommand(lines, seconds, true);
    }
    // The same as a probe of whether the program takes commands yet (a line
    // typed while its windows still come up can lose its Enter): empty, and
    // no failure, when the output did not end.
    std::string TryCommand(const std::vector<std::string>& lines, double seconds = 5) {
        return TypeCommand(lines, seconds, false);
    }
    std::string TypeCommand(const std::vector<std::string>& lines, double seconds, bool failWhenLate) {
        const std::string file = "out" + std::to_string(++OutputCount) + ".txt";
        // The click and the keys after it reach the program in their order:
        // the command window has the keys before the first comes. Each line
        // gets the pause of a typist: lines typed ahead of a load and the
        // run after it were seen to lose the redirection's end.
        WaitFrameActive();
        SendClick(CommandSpot);
        Type("> " + file);
        Key("Return");
        for (const std::string& l : lines) {
            Type(l);
            Key("Return");
        }
        Type(">");
        Key("Return");
        return RedirectedOutput(file, seconds, failWhenLate);
    }

    // What a redirection file holds once the redirection ended, without the
    // end mark that closing it writes last; when it did not end within the
    // time the test fails and the answer is empty.
    std::string RedirectedOutput(const std::string& file, double seconds, bool failWhenLate = true) {
        std::string text;
        const bool ended = WaitUntil(
            [&] {
                text = ReadFile(Dir / file);
                return !text.empty() && text.back() == '\x1A';
            },
            seconds);
        if (!ended) {
            if (!failWhenLate) return {};
            ADD_FAILURE() << "the output to " << file << " did not end within " << seconds << " s; it holds:\n"
                          << text << See("no-end-" + file);
            return {};
        }
        text.pop_back();
        return text;
    }

    // Types "<name" into the command window for a command file of these
    // lines, whose output the file redirects into a file of its own; returns
    // what that file holds once the redirection ended (empty when it did not
    // within the time). For commands that poll the keyboard (the flash work),
    // which typed lines would disturb.
    std::string RunCommandFile(const std::string& name, const std::vector<std::string>& lines, double seconds = 30) {
        const std::string output = name + ".txt";
        std::string text = "> " + output + "\r\n";
        for (const std::string& l : lines) text += l + "\r\n";
        std::ofstream(Dir / (name + ".mcr"), std::ios::binary) << text << ">\r\n";
        WaitFrameActive();
        SendClick(CommandSpot);
        Type("<" + name + ".mcr");
        SendKeys("Return");
        return RedirectedOutput(output, seconds);
    }

    // Puts a file's bytes into the clipboard (/dev/null: empties it) and
    // waits until they are what it holds: xclip takes the clipboard only
    // after it went into the background, so text copied or pasted right
    // after it returns could meet the clipboard before, or be taken over by
    // xclip after. The test fails when the clipboard did not change hands.
    void ClipboardFrom(const fs::path& file) {
        const unsigned long before = X.Link.ClipboardOwner();
        ASSERT_TRUE(X.Run("xclip -selection clipboard -i " + Quote(file.string()))) << "xclip " << file;
        ASSERT_TRUE(WaitUntil([&] {
            const unsigned long now = X.Link.ClipboardOwner();
            return now != 0 && now != before;
        }, 10)) << "xclip did not take the clipboard";
    }

    // The text of the active window's page (ﾍﾟｰｼﾞ複写, Ctrl+Ins), through
    // the clipboard; the test fails when nothing comes.
    std::string CopyPage() { return ClipboardAfter("ctrl+Insert"); }
    // What the clipboard holds after these keys (emptied before them); the
    // test fails when it stays empty.
    std::string ClipboardAfter(const std::string& keys) {
        const std::string text = TryClipboardAfter(keys);
        if (text.empty()) ADD_FAILURE() << "nothing came to the clipboard after " << keys << See("no-clipboard");
        return text;
    }
    // The same for a condition polled with a deadline of its own (the
    // window may not have the keys yet): empty when nothing came.
    std::string TryCopyPage() { return TryClipboardAfter("ctrl+Insert"); }
    std::string TryClipboardAfter(const std::string& keys) {
        ClipboardFrom("/dev/null");
        Key(keys);
        std::string text;
        WaitUntil([&] { return X.Run("xclip -selection clipboard -o", &text) && !text.empty(); }, 5);
        return text;
    }

    static uint32_t PcOf(const std::string& registers) {
        std::smatch m;
        if (!std::regex_search(registers, m, std::regex("PC:([0-9A-F]{8})"))) return 0xFFFFFFFF;
        return static_cast<uint32_t>(std::stoul(m[1], nullptr, 16));
    }
    // The PC the register command shows; the test fails when it shows none.
    uint32_t Pc() {
        const std::string registers = Command({"R"}, 8);
        const uint32_t pc = PcOf(registers);
        if (pc == 0xFFFFFFFF) ADD_FAILURE() << "no PC in the register command's answer:\n" << registers;
        return pc;
    }

    // Waits until the PC stands still at a value other than `from`; the test
    // fails when it has not moved within the time.
    uint32_t WaitPcMoved(uint32_t from, double seconds = 20) {
        uint32_t pc = from;
        if (!WaitUntil([&] { return (pc = Pc()) != from; }, seconds))
            ADD_FAILURE() << "the PC stayed at " << std::hex << from << std::dec << " for " << seconds << " s"
                          << See("pc-unmoved");
        return pc;
    }

    // The answers of the terminal host on the same program: the oracle.
    std::string Cli(const std::string& commands) {
        const fs::path d = Dir / "cli";
        fs::create_directories(d);
        for (const char* f : {"SAMPLE.ELF", "DLVV850E2T.CFG", "DLVV850E2.IO"}) fs::copy_file(Dir / f, d / f, fs::copy_options::overwrite_existing);
        return RunCli(d, commands, "-XG SAMPLE.ELF", "HVXSIM_MODE=" + SimMode()).Out;
    }
    // The address of a code symbol, from the terminal host's break list.
    uint32_t AddressOf(const std::string& symbol) {
        const std::string out = Cli("BP " + symbol + "\nBP\n");
        std::smatch m;
        if (!std::regex_search(out, m, std::regex("\\n *1 +E +([0-9A-F]{8})"))) return 0xFFFFFFFF;
        return static_cast<uint32_t>(std::stoul(m[1], nullptr, 16));
    }

private:
    std::string Name;
};

}  // namespace e2e
