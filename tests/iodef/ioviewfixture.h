// The I/O view's model against the simulated target: a definition file of
// the tests' own loaded through the database, a tree played by the fixture
// (its cursor line and line count), and window hooks that record what the
// window classes would draw and answer menus and input boxes from scripts.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "iodef/ioedit.h"
#include "proginfo/symstore.h"
#include "tests/target/targetfixture.h"

class IoViewTest : public TargetTest {
protected:
    void SetUp() override {
        TargetTest::SetUp();
        StoreBlockLimit = 4;
        AllocSymbolTables();
        setenv("TMP", dir.c_str(), 1);
        unsetenv("TEMP");
        IoDefState = {};
        IoDefState.FileHandle = -1;
        IoDefDatabase.Directory = dir.string() + "/";
        TargetConfig.BasePio = 0;
        TargetCaps.ChipCode = 120;   // the simulated unit's chip: "DLVV850E2.IO"
        ArgParseState.Radix = 16;
        IoWindowSettings = {0, 0, 200};
        SelectedIORegister = {};
        IoViewState = {};
        IoInfoStateRec fresh{};
        fresh.BackColour = 0xFFFFFF;
        IoInfo = std::move(fresh);
        IoInfoSetMetrics(8, 16);   // cells of 8 by 20 pixels
        IoInfo.ClientWidth = 640;  // 80 columns
        IoInfo.ClientHeight = 400; // 20 rows
        InstallHooks();
    }
    void TearDown() override {
        IoViewHooks = {};
        IoTreeClose();
        ForgetIOPages();
        RegisterStoreTenant(TenantIoPools, nullptr, nullptr);
        ResetSymbolTables();
        unsetenv("TMP");
        IoDefDatabase.Directory.clear();
        TargetTest::TearDown();
    }

    void InstallHooks() {
        IoViewHooks.DrawRun = [this](const IoPaintRun& run) { runs.push_back(run); };
        IoViewHooks.DrawError = [this](const std::string& text) { errors.push_back(text); };
        IoViewHooks.TrackMenu = [this](int32_t, int32_t, const std::vector<IoMenuItem>& items) {
            menus.push_back(items);
            if (menuAnswers.empty()) return 0;
            int n = menuAnswers.front();
            menuAnswers.pop_front();
            return n;
        };
        IoViewHooks.TrackValueMenu = [this](int32_t, int32_t, const std::vector<IoMenuItem>&,
                                            const std::vector<uint16_t>& values) {
            if (valueAnswers.empty()) return -1;
            int n = valueAnswers.front();
            valueAnswers.pop_front();
            return static_cast<int>(values.at(n));
        };
        // The input box: typed texts are offered one after the other until
        // one is accepted; when none is, the box is cancelled.
        IoViewHooks.RunInputBox = [this](const IoInputBoxSpec& spec) {
            boxes.push_back(spec);
            while (!typed.empty()) {
                std::string text = typed.front();
                typed.pop_front();
                if (IoInputBoxOk(text.c_str())) return true;
            }
            return false;
        };
        IoViewHooks.Beep = [this] { ++beeps; };
        IoViewHooks.SetClipboardText = [this](const std::string& text) {
            clipboard = text;
            return true;
        };
        IoViewHooks.UpdateTree = [this](int) { SelectCursor(); };
        IoViewHooks.ShowTreeLine = [this](uint32_t line, uint32_t count) {
            itemCount = count;
            cursorLine = line;
            SelectCursor();
        };
        IoViewHooks.ShowHelp = [this](const IoHelpRequest& r) { helps.push_back(r); };
    }

    // Writes the definition file and opens the window's model.
    void Open(const std::vector<std::string>& lines, bool faulty = false) {
        std::string text;
        for (const std::string& l : lines) text += l + "\r\n";
        OpenBytes(text, faulty);
    }
    void OpenBytes(const std::string& bytes, bool faulty = false) {
        std::ofstream(dir / "DLVV850E2.IO", std::ios::binary) << bytes;
        uint32_t top = 0;
        itemCount = IoTreeOpen(&top);
        cursorLine = top;
        uint16_t argument = 0;
        uint32_t line = 0;
        if (!faulty) {
            EXPECT_EQ(IoDefError(&argument, &line), 0) << "line " << line;
        }
    }
    // The tree's cursor on a line: GetLine of the cursor row selects it.
    void SelectCursor() {
        std::string text;
        IoTreeGetLine(0, 0, cursorLine, itemCount, text);
    }
    void Select(uint32_t line) {
        cursorLine = line;
        SelectCursor();
    }
    uint32_t LineOf(const std::string& name) {
        for (uint32_t line = 0; line < itemCount; ++line) {
            std::string text;
            FormatIOTreeLine(IoTreeLineToNode(line), text, IoLineTree);
            if (text.find_first_not_of(" *+-") != std::string::npos &&
                text.substr(text.find_first_not_of(" *+-")) == name)
                return line;
        }
        ADD_FAILURE() << name << " is not shown";
        return 0;
    }
    void SelectName(const std::string& name) { Select(LineOf(name)); }
    // The point at the middle of a grid cell.
    static int32_t X(int column) { return column * 8 + 4 - IoInfo.HScroll * 8; }
    static int32_t Y(int row) { return row * 20 + 10 - IoInfo.VScroll * 20; }
    // The rows of the view as the grid holds them, ContentWidth wide.
    static std::vector<std::string> View() { return IoInfoGridLines(IoInfo.ContentHeight, IoInfo.ContentWidth); }
    // A row of `width` blanks with texts at their columns.
    static std::string Row(size_t width, const std::vector<std::pair<size_t, std::string>>& texts) {
        std::string row(width, ' ');
        for (const auto& [column, text] : texts) row.replace(column, text.size(), text);
        return row;
    }

    uint32_t itemCount = 0, cursorLine = 0;
    std::vector<IoPaintRun> runs;
    std::vector<std::string> errors;
    std::vector<std::vector<IoMenuItem>> menus;
    std::deque<int> menuAnswers, valueAnswers;
    std::deque<std::string> typed;
    std::vector<IoInputBoxSpec> boxes;
    std::vector<IoHelpRequest> helps;
    std::string clipboard;
    int beeps = 0;
};

// The tests' own definition file.
inline const std::vector<std::string> ViewFile = {
    "$PORT : \"Port registers\" = {",
    "  P0 : \"Port 0\" = { address 0xFFFFF400; size byte; valid 0xFF, 0xF1; }, {",
    "    flag (7-4, 0) \"MODE\" = 0 : \"IDLE\", 0x0A : \"PAT\", 0x1F : \"ALL\";",
    "    flag : S (2-1) \"SPEED\" = 0 : \"LOW\", 1 : \"MID\", 2 : \"HIGH\", 3 : \"MAX\";",
    "    help = \"how fast\";",
    "    value (3) \"BIT3\" = put : [%d], get : [D:];",
    "  };",
    "  PM0 : \"Port 0 mode\" = { address 0xFFFFF420; size word; }, {",
    "    value (15-8) \"HIGH\" = put : [%02x], get : [H:4-7];",
    "    value (7-0) \"LOW\" = put : [%02x], get : [H];",
    "  };",
    "  LATCH : \"Latch\" = { address 0xFFFFF440, 0xFFFFF444; size byte; }, { value (7-0) \"ALL\" = put : [%02x]; };",
    "};",
    "help = \"the ports\";",
    "SEC : \"Secret\" = { address 0xFFFFF500; size long; valid 0xFFFFFFFF : NoRead, 0; default 0x12345678; }, {",
    "  value (31-16) \"HI\" = put : [%04x];",
    "  value (15-0) \"LO\" = put : [%s and %n];",
    "};",
    "$VIEWS : \"Views\" = {",
    "  %FORM : \"Form\" = { \"Name:\", str(0, 4), \" \", str(1, 3), CR, \"Id:\", str(2, 2), CR, strd(3, 5), };",
    "};",
};
