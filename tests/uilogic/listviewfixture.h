// The list windows' views over a debugger without a window: a directory of
// its own holding the example program, the core started there through the
// host library, the program loaded and run to a function.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "hostlib/corehost.h"
#include "tests/uilogic/uifixture.h"

class ListViewTest : public ::testing::Test {
protected:
    void TearDown() override {
        HostReset();
        CoreHost.ConfigFile.clear();
    }

    // The example program, or one of the list windows' own test programs
    // ("lists" or "frames", beside the window tests), loaded and stopped at
    // `function`.
    void StartAt(const char* function, const std::string& program = "") {
        namespace fs = std::filesystem;
        const fs::path examples = fs::path(TESTS_DIR).parent_path() / "examples";
        for (const char* f : {"SAMPLE.ELF", "sample.c", "DLVV850E2T.CFG"}) fs::copy_file(examples / f, Shell.Dir / f);
        std::string elf = "SAMPLE.ELF";
        if (!program.empty()) {
            elf = program + ".ELF";
            for (char& c : elf) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            for (const std::string& f : {elf, program + ".c"})
                fs::copy_file(fs::path(TESTS_DIR) / "windows" / "fixtures" / f, Shell.Dir / f);
        }
        // The example's configuration, with its memory map.
        CoreHost.ConfigFile = (Shell.Dir / "DLVV850E2T.CFG").string();
        HostStartCore("-XG");
        ASSERT_TRUE(CoreWaitsForInput());
        HostTypeLine("L " + elf);
        HostTypeLine(std::string("G ") + function);
        ASSERT_TRUE(CoreWaitsForInput());
    }
    // One instruction traced, as F8 in the code window traces it.
    static void Step() { HostTypeLine("T"); }

    ShellDir Shell{"delvaro_listview_"};
};
