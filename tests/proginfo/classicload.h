// Loading the classic program written in an old debug format (DWARF 1 or
// ".vdebug") with L, and what both formats must show of it: the dumps of X,
// the stop in helper() with source mode on, and values read there.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "classicprogram.h"
#include "core/codeview.h"
#include "core/guiprotocol.h"
#include "loaderfixture.h"
#include "proginfo/modules.h"
#include "target/registers.h"
#include "target/runcontrol.h"

class ClassicLoadTest : public LoaderTest {
protected:
    void TearDown() override {
        TargetRunState = TargetIdle;
        LoaderTest::TearDown();
    }
    // The program and its sources in the test's directory; its path.
    std::string WriteProgram(const std::string& name, const std::string& bytes) {
        for (const char* f : {"dwtypes.c", "dwlines.c", "dwlines.h"})
            fs::copy_file(fs::path(FIXTURE_DIR) / f, dir / f, fs::copy_options::overwrite_existing);
        const fs::path path = dir / name;
        classic::WriteFile(path.string(), bytes);
        return path.string();
    }
    // What X prints, redirected to a file so that the listing runs without pauses.
    std::string X(const std::string& arguments) {
        Type("> " + (dir / "x.txt").string());
        const std::string out = Type("X " + arguments);
        Type(">");
        return out;
    }

    // The program is loaded: the dumps show its symbols, scopes and lines;
    // stopped in helper() at "return sum;" the source view shows line 44 of
    // dwtypes.c and the expressions read the frame and the globals
    // (total = 66 after walk(); sum = 66 + 'x', doubled and added).
    void ExpectClassicProgram() {
        EXPECT_EQ(HasLineInfo, 1);
        // The global symbols of the debug information have their types.
        for (const char* name : {"FEDE0010 _nodes", "FEDE00D0 _total", "0000006C _walk", "000000F4 _main"}) {
            const std::string globals = X(std::string("%%GLOBAL%% ") + (name + 9));
            EXPECT_NE(globals.find(std::string(name) + " CHAIN="), std::string::npos) << globals;
            EXPECT_EQ(globals.find("CHAIN=0("), std::string::npos) << name << " has its type\n" << globals;
        }
        // The unit, the static function's label, and the variables.
        const std::string scopes = X("%%LOCAL%%");
        for (const char* name : {"dwtypes.c", "helper", "sum", "inner_local", "count", "limit", "ratio"})
            EXPECT_NE(scopes.find(name), std::string::npos) << name << "\n" << scopes;
        const std::string lines = X("%%LINE%%");
        EXPECT_NE(lines.find("DWTYPES.C"), std::string::npos) << lines;
        EXPECT_NE(lines.find("0000005A 44"), std::string::npos) << lines;

        HostKey(EvSourceView);
        Type("G =0,5A");
        ASSERT_EQ(RegPc(), classic::HelperReturn);
        uint32_t line = 0;
        const char* module = SourceLineOfAddress(RegPc(), line);
        ASSERT_NE(module, nullptr);
        EXPECT_STREQ(module, "DWTYPES.C");
        EXPECT_EQ(line, 44u);
        EXPECT_EQ(CodeViewMode, 2);
        EXPECT_STREQ(CodeView.SourceFile, "DWTYPES.C");
        EXPECT_EQ(CodeView.CurrentLine, 44);

        struct Case {
            const char* Expression;
            const char* Shown;
        };
        const Case cases[] = {
            {"? a", "(int) 66 (0x42)"},
            {"? b", "'x'"},
            {"? sum", "(int) 558 (0x22E)"},
            {"? nodes[2].value", "(int) 20 (0x14)"},
            {"? nodes[3].flags", "3"},
            {"? nodes[1].next->value", "(int) 20 (0x14)"},
            {"? total", "(uint) 66 (0x42)"},
            {"? paint", "GREEN"},
        };
        for (const Case& c : cases) {
            const std::string shown = Type(c.Expression);
            EXPECT_NE(shown.find(c.Shown), std::string::npos) << c.Expression << "\n" << shown;
        }
    }
};
