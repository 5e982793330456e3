// Everyday compiler output: the corpus of tests/proginfo/corpus, two small C
// programs built by the V850 GCC for -mv850, -mv850e1 and -mv850e2 at -O0,
// -O1 and -O2 (and two with plain -gdwarf-2). Each program writes the values
// of its arguments and locals into global truth arrays and then calls
// stop(id); the tests break in stop and compare what ?, K and G @ give, in
// stop and back in its caller, with what the program wrote there. Further
// tests stop at a function's first instruction, where the arguments are
// still in their registers and nothing is in the frame yet.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/output.h"
#include "core/codeview.h"
#include "hostlib/requests.h"
#include "loaderfixture.h"
#include "proginfo/callframes.h"
#include "proginfo/modules.h"
#include "proginfo/varlists.h"
#include "proginfo/watches.h"
#include "target/memaccess.h"
#include "target/registers.h"
#include "target/runcontrol.h"
#include "target/unwinder.h"

namespace {

const char* const CallsBuilds[] = {
    "calls_v850_O0",        "calls_v850_O1",        "calls_v850_O2",      "calls_e1_O0",
    "calls_e1_O1",          "calls_e1_O2",          "calls_e2_O0",        "calls_e2_O1",
    "calls_e2_O2",          "calls_e2_O0_plain",    "calls_e2_O2_plain",  "calls_v850_O0_dwarf3",
    "calls_v850_O2_dwarf3", "calls_e2_O0_dwarf3",   "calls_e2_O2_dwarf3",
};
// The release program: built as users build theirs (main in .text.startup
// when optimised), at -Os too, and with DWARF 3.
const char* const ReleaseBuilds[] = {
    "release_v850_O0", "release_v850_O1", "release_v850_O2", "release_v850_Os", "release_e1_O0",
    "release_e1_O1",   "release_e1_O2",   "release_e1_Os",   "release_e2_O0",   "release_e2_O1",
    "release_e2_O2",   "release_e2_Os",   "release_e2_O2_plain", "release_e2_O0_dwarf3", "release_e2_O2_dwarf3",
};
// The file-scope program: statics the compiler removed or folded, an
// external variable defined in another unit, a packed structure's bit fields.
const char* const FileScopeBuilds[] = {
    "filescope_v850_O0", "filescope_v850_O2", "filescope_e2_O0", "filescope_e2_O2",
};
const char* const ValuesBuilds[] = {
    "values_v850_O0", "values_v850_O1", "values_v850_O2", "values_e1_O0",       "values_e1_O1",      "values_e1_O2",
    "values_e2_O0",   "values_e2_O1",   "values_e2_O2",   "values_e2_O0_plain", "values_e2_O2_plain",
};

const char* const FramesBuilds[] = {
    "frames_v850_O0",    "frames_v850_O1",    "frames_v850_O2",    "frames_v850_Os",
    "frames_e1_O0",      "frames_e1_O1",      "frames_e1_O2",      "frames_e1_Os",
    "frames_e2_O0",      "frames_e2_O1",      "frames_e2_O2",      "frames_e2_Os",
    "frames_v850_O0_rh", "frames_v850_O1_rh", "frames_v850_O2_rh", "frames_v850_Os_rh",
    "frames_e1_O0_rh",   "frames_e1_O1_rh",   "frames_e1_O2_rh",   "frames_e1_Os_rh",
    "frames_e2_O0_rh",   "frames_e2_O1_rh",   "frames_e2_O2_rh",   "frames_e2_Os_rh",
};

// What the program wrote before stop(id): truth[Index] is the value of
// Expression in Function.
struct TruthRow {
    int Stop;
    const char* Function;
    const char* Expression;
    int Index;
};
const TruthRow CallsRows[] = {
    {1, "one", "a", 0},
    {3, "three", "a", 0}, {3, "three", "b", 1}, {3, "three", "c", 2}, {3, "three", "s", 3},
    {5, "sum5", "a", 0}, {5, "sum5", "b", 1}, {5, "sum5", "c", 2}, {5, "sum5", "d", 3}, {5, "sum5", "e", 4},
    {5, "sum5", "s", 5},
    {6, "six", "a", 0}, {6, "six", "b", 1}, {6, "six", "c", 2}, {6, "six", "d", 3}, {6, "six", "e", 4},
    {6, "six", "f", 5},
    {7, "depth", "n", 0},
    {8, "bypoint", "p.x", 0}, {8, "bypoint", "p.y", 1},
    {9, "byptr", "p->x", 0}, {9, "byptr", "p->y", 1},
    {10, "counter", "calls", 0}, {10, "counter", "total", 1}, {10, "counter", "step", 2},
    {99, "main", "r", 15},
};
const int CallsStops[] = {1, 3, 5, 6, 7, 8, 9, 10, 99};

class CorpusTest : public LoaderTest {
protected:
    void TearDown() override {
        TargetRunState = TargetIdle;
        VarLists = {};
        LoaderTest::TearDown();
    }
    void Load(const std::string& build) {
        const std::string path = std::string(CORPUS_DIR) + "/" + build + ".elf";
        ASSERT_NE(Type("L " + path).find("Complete"), std::string::npos) << build;
    }
    static std::string Hex(uint32_t value) {
        char text[16];
        std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
        return text;
    }
    static std::string IntText(int32_t value) {
        char text[64];
        std::snprintf(text, sizeof text, "(int) %d (0x%X)", static_cast<int>(value), static_cast<unsigned>(value));
        return text;
    }
    static uint32_t Word(uint32_t address) {
        const std::string b = TargetBytes(address, 4);
        return static_cast<uint8_t>(b[0]) | static_cast<uint8_t>(b[1]) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(b[2])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(b[3])) << 24;
    }
    static int32_t Truth(const char* array, int index) {
        return static_cast<int32_t>(Word(SymbolValue(array) + 4 * static_cast<uint32_t>(index)));
    }
    // Runs to the break in stop() whose argument is id (the break at _stop
    // is set by the caller).
    bool RunToStop(int id) {
        const uint32_t stop = SymbolValue("_stop");
        for (int i = 0; i < 16; ++i) {
            Type("G");
            if (RegPc() != stop) return false;
            if (RegisterImage[6] == static_cast<uint32_t>(id)) return true;
        }
        return false;
    }
    // The lines of K, outermost frame first, without their leading blank.
    std::vector<std::string> Frames() {
        std::vector<std::string> out;
        std::istringstream in(Type("K"));
        for (std::string line; std::getline(in, line);) {
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            // A static function's label is its name as the source has it.
            if (line.size() > 1 && line[0] == ' ' && (line[1] == '_' || std::isalpha(static_cast<unsigned char>(line[1]))))
                out.push_back(line.substr(1));
        }
        return out;
    }
    static std::string Joined(const std::vector<std::string>& lines) {
        std::string all;
        for (const std::string& l : lines) all += l + "\n";
        return all;
    }
    // The frames run from _main to the innermost one, each frame once.
    static void ExpectWholeChain(const std::vector<std::string>& frames, const std::string& innermost) {
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.front().rfind("_main", 0), 0u) << Joined(frames);
        EXPECT_EQ(frames.back().rfind(innermost, 0), 0u) << Joined(frames);
        for (size_t i = 0; i < frames.size(); ++i)
            for (size_t j = i + 1; j < frames.size(); ++j) EXPECT_NE(frames[i], frames[j]) << Joined(frames);
    }
    static std::vector<std::string> LocalLines() {
        std::vector<std::string> out;
        const int count = BuildLocalList(0, 0);
        char text[VarLineWidth];
        for (int i = 0; i < count; ++i) {
            GetLocalLine(text, i);
            out.push_back(HostPlainText(text));
        }
        return out;
    }
    static std::vector<std::string> WatchLines() {
        std::vector<std::string> out;
        const int count = BuildWatchList();
        char text[VarLineWidth];
        for (int i = 0; i < count; ++i) {
            GetWatchLine(text, i);
            out.push_back(HostPlainText(text));
        }
        return out;
    }
    // Optimised code keeps some values nowhere at some PCs: they show as not
    // available. A value shown is the one the program has; at -O0 every one
    // is shown.
    static void ExpectValue(const std::string& build, const std::string& shown, const std::string& expected,
                            const std::string& unavailable) {
        if (build.find("_O0") == std::string::npos && shown.find(unavailable) != std::string::npos) return;
        EXPECT_NE(shown.find(expected), std::string::npos) << shown;
    }
    // A command whose output runs over pages: each page pause is answered.
    static std::string TypeListing(const std::string& line) {
        const size_t before = CoreHost.CommandOutput.size();
        HostTypeLine(line.c_str());
        for (int pages = 0; PagePauseWaiting && pages < 20; ++pages) HostTypeChar(' ');
        return HostPlainText(CoreHost.CommandOutput.substr(before));
    }
    static bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

// At each stop: in stop() the backtrace runs once from _main through the
// caller (its parameters as the program has them) to stop; ? in the
// caller's scope reads the caller's frame; G @ stops at the return address;
// there ? and K give the same values again.
TEST_F(CorpusTest, CallsAgreeWithWhatTheProgramRecorded) {
    for (const char* build : CallsBuilds) {
        SCOPED_TRACE(build);
        Load(build);
        Type("BP _stop");
        for (const int id : CallsStops) {
            SCOPED_TRACE("stop " + std::to_string(id));
            ASSERT_TRUE(RunToStop(id));
            const uint32_t ret = RegisterImage[31];
            const char* function = nullptr;
            for (const TruthRow& r : CallsRows)
                if (r.Stop == id) function = r.Function;
            const std::string caller = std::string("_") + function + "+";
            std::vector<std::string> frames = Frames();
            ExpectWholeChain(frames, "_stop(id=" + Hex(static_cast<uint32_t>(id)) + ")");
            ASSERT_GE(frames.size(), 2u);
            EXPECT_EQ(frames[frames.size() - 2].rfind(caller, 0), 0u) << Joined(frames);
            if (id == 7) {
                // depth(4) down to depth(1): four frames of depth, n = 4 .. 1.
                ASSERT_EQ(frames.size(), 6u) << Joined(frames);
                for (int n = 4; n >= 1; --n)
                    EXPECT_NE(frames[5 - static_cast<size_t>(n)].find("(n=" + std::to_string(n) + ")"), std::string::npos)
                        << Joined(frames);
            }
            for (const TruthRow& r : CallsRows) {
                if (r.Stop != id) continue;
                SCOPED_TRACE(r.Expression);
                const std::string expected = IntText(Truth("_truth", r.Index));
                // Read in the caller's frame from inside stop.
                ExpectValue(build, Type(std::string("? ") + r.Expression + "," + Hex(ret)), expected, "(int) ????");
                // A plain parameter shows the same in the caller's frame line.
                if (std::strchr(r.Expression, '.') == nullptr && std::strchr(r.Expression, '>') == nullptr &&
                    std::strcmp(r.Function, "counter") != 0 && std::strcmp(r.Function, "main") != 0 &&
                    std::strcmp(r.Expression, "s") != 0) {
                    const std::string arg = std::string(r.Expression) + "=" + Hex(static_cast<uint32_t>(Truth("_truth", r.Index)));
                    ExpectValue(build, frames[frames.size() - 2], arg, std::string(r.Expression) + "=????");
                }
            }
            Type("G @");
            ASSERT_EQ(RegPc(), ret);
            for (const TruthRow& r : CallsRows) {
                if (r.Stop != id) continue;
                SCOPED_TRACE(std::string("after G @: ") + r.Expression);
                ExpectValue(build, Type(std::string("? ") + r.Expression), IntText(Truth("_truth", r.Index)), "(int) ????");
            }
            frames = Frames();
            ExpectWholeChain(frames, id == 99 ? "_main" : caller);
        }
    }
}

// The values program: float, double and long long arguments, a structure
// of bit fields passed by value, an enumeration and a loop.
TEST_F(CorpusTest, ValuesAgreeWithWhatTheProgramRecorded) {
    struct Field {
        const char* Expression;
        const char* Expected;
    };
    for (const char* build : ValuesBuilds) {
        SCOPED_TRACE(build);
        Load(build);
        Type("BP _stop");
        ASSERT_TRUE(RunToStop(1));
        const uint32_t ret = RegisterImage[31];
        Type("G @");
        ASSERT_EQ(RegPc(), ret);
        const Field mixed[] = {
            {"f", "(float) 1.5"}, {"d", "(double) -2.25"}, {"r", "(double) 6.75"},
            {"ll", "(long long) 123456789012 (0x1CBE991A14)"}, {"q", "(long long) 41152263010 (0x994DDB362)"},
            {"k", "(int) 6 (0x6)"},
        };
        for (const Field& f : mixed) {
            SCOPED_TRACE(f.Expression);
            ExpectValue(build, Type(std::string("? ") + f.Expression), f.Expected, ") ????");
        }

        ASSERT_TRUE(RunToStop(2));
        const Field fields[] = {
            {"fl.ready", "(uint) 1 (0x1)"}, {"fl.level", "(uint) 5 (0x5)"}, {"fl.delta", "(int) -7 (0xFFFFFFF9)"},
            {"fl.code", "(uint) 100 (0x64)"}, {"c", "BLUE (9)"},
        };
        const uint32_t bitsRet = RegisterImage[31];
        for (const Field& f : fields) {
            SCOPED_TRACE(f.Expression);
            ExpectValue(build, Type(std::string("? ") + f.Expression + "," + Hex(bitsRet)), f.Expected, ") ????");
        }
        ExpectValue(build, Type("? sum," + Hex(bitsRet)), IntText(Truth("_truth", 5)), ") ????");

        ASSERT_TRUE(RunToStop(3));
        Type("G @");
        ExpectValue(build, Type("? hits"), IntText(Truth("_truth", 1)), ") ????");
        ExpectValue(build, Type("? c"), "GREEN (5)", ") ????");
        const std::vector<std::string> frames = Frames();
        ExpectWholeChain(frames, "_walk+");
    }
}

// Stopped at a function's first instruction: every reader agrees with the
// frame line. The parameters come from the registers they arrive in (a
// structure from its two registers, member by member), a fifth parameter
// from the caller's frame, and a local whose slot the prologue has not
// written shows as not available and takes no store. G @ stops at the
// return address.
TEST_F(CorpusTest, AtAFunctionsFirstInstruction) {
    for (const char* build : CallsBuilds) {
        SCOPED_TRACE(build);
        Load(build);
        Type("BP _sum5");
        Type("BP _six");
        Type("BP _bypoint");

        Type("G");
        ASSERT_EQ(RegPc(), SymbolValue("_sum5"));
        std::vector<std::string> frames = Frames();
        ExpectWholeChain(frames, "_sum5(a=1,b=2,c=3,d=4,e=5)");
        EXPECT_EQ(frames.size(), 2u) << Joined(frames);
        for (int i = 0; i < 5; ++i)
            EXPECT_NE(Type(std::string("? ") + static_cast<char>('a' + i)).find(IntText(i + 1)), std::string::npos);
        EXPECT_NE(Type("? a+e").find(IntText(6)), std::string::npos);
        EXPECT_NE(Type("PRINTF '&d &d\\n',VAL(a),VAL(e)").find("1 5"), std::string::npos);
        EXPECT_NE(Type("PRINTF '&d\\n',VAL(s)").find("コマンド エラー"), std::string::npos);
        EXPECT_NE(Type("? s").find("(int) ????"), std::string::npos);
        // Nothing below the stack pointer is written through s.
        const uint32_t sp = RegisterImage[3];
        const std::string below = TargetBytes(sp - 64, 64);
        Type("VAL s=77");
        EXPECT_EQ(TargetBytes(sp - 64, 64), below);
        Type("W ?a");
        Type("W ?e");
        Type("W ?s");
        const std::vector<std::string> watches = WatchLines();
        EXPECT_TRUE(HasLine(watches, "a = 1 (0x1)")) << Joined(watches);
        EXPECT_TRUE(HasLine(watches, "e = 5 (0x5)")) << Joined(watches);
        EXPECT_TRUE(HasLine(watches, "s = ????")) << Joined(watches);
        AccessErrorCode = 0;
        const std::vector<std::string> locals = LocalLines();
        EXPECT_EQ(AccessErrorCode, 0);   // no stale slot read at a wild address
        EXPECT_TRUE(HasLine(locals, "a = 1 (0x1)")) << Joined(locals);
        EXPECT_TRUE(HasLine(locals, "d = 4 (0x4)")) << Joined(locals);
        EXPECT_TRUE(HasLine(locals, "e = 5 (0x5)")) << Joined(locals);
        EXPECT_TRUE(HasLine(locals, "s = ????")) << Joined(locals);
        Type("Y *");
        const uint32_t ret = RegisterImage[31];
        Type("G @");
        EXPECT_EQ(RegPc(), ret);

        Type("G");
        ASSERT_EQ(RegPc(), SymbolValue("_six"));
        frames = Frames();
        ExpectWholeChain(frames, "_six(a=A,b=14,c=1E,d=28,e=32,f=3C)");
        EXPECT_NE(Type("? e").find(IntText(50)), std::string::npos);
        EXPECT_NE(Type("? f").find(IntText(60)), std::string::npos);

        Type("G");
        ASSERT_EQ(RegPc(), SymbolValue("_bypoint"));
        frames = Frames();
        ExpectWholeChain(frames, "_bypoint(p={x=3,y=4})");
        const std::string p = Type("? p");
        EXPECT_EQ(p.find('@'), std::string::npos) << p;
        EXPECT_NE(p.find("x = 3 (0x3)"), std::string::npos) << p;
        EXPECT_NE(p.find("y = 4 (0x4)"), std::string::npos) << p;
        EXPECT_NE(Type("? p.y").find(IntText(4)), std::string::npos);
    }
}

// Instruction by instruction through an -O0 prologue: a parameter whose home
// in the frame the prologue has not written yet is not available in every
// reader (never the old contents of its slot, here a pattern the test put
// there); once the prologue has stored it, it shows its value.
TEST_F(CorpusTest, ParametersInsideThePrologueWaitForTheirHome) {
    for (const char* build : {"calls_v850_O0", "calls_e1_O0", "calls_e2_O0", "calls_e2_O0_dwarf3"}) {
        SCOPED_TRACE(build);
        Load(build);
        Type("U");
        const uint32_t start = SymbolValue("_sum5");
        Type("BP _sum5");
        Type("G");
        ASSERT_EQ(RegPc(), start);
        Type("BC *");
        FillTarget(RegisterImage[3] - 128, 128, 0x5A);
        int unavailable = 0;
        uint32_t line = 0;
        bool body = false;
        for (int step = 0; step < 24 && !body; ++step) {
            Type("P");
            const uint32_t pc = RegPc();
            body = LineOfAddress(pc, line) != nullptr;
            SCOPED_TRACE(Hex(pc));
            const std::string frame = Frames().back();
            const std::vector<std::string> locals = LocalLines();
            for (int i = 0; i < 5; ++i) {
                const std::string name(1, static_cast<char>('a' + i));
                const std::string shown = Type("? " + name);
                if (shown.find("????") != std::string::npos) {
                    ++unavailable;
                    EXPECT_FALSE(body) << shown;
                    EXPECT_NE(frame.find(name + "=????"), std::string::npos) << frame;
                    EXPECT_TRUE(HasLine(locals, name + " = ????")) << Joined(locals);
                } else {
                    EXPECT_NE(shown.find(IntText(i + 1)), std::string::npos) << shown;
                    EXPECT_NE(frame.find(name + "=" + std::to_string(i + 1)), std::string::npos) << frame;
                    EXPECT_TRUE(HasLine(locals, name + " = " + std::to_string(i + 1) + " (0x")) << Joined(locals);
                }
            }
        }
        EXPECT_TRUE(body);
        EXPECT_GT(unavailable, 0);
    }
}

// The canonical frame address is the stack pointer the function was entered
// with, at every instruction of it, prologue and epilogue included: the
// program itself shows it, as the stack pointer at the break on the
// function's first instruction and again after the return.
TEST_F(CorpusTest, TheFrameAddressIsTheStackPointerAtTheEntry) {
    std::vector<std::pair<std::string, std::string>> runs;
    for (const char* build : CallsBuilds) runs.push_back({build, "_three"});
    for (const char* build : FramesBuilds) runs.push_back({build, "_compute"});
    for (const char* build : FramesBuilds) runs.push_back({build, "_branchy"});
    for (const auto& [build, function] : runs) {
        SCOPED_TRACE(build);
        Load(build);
        Type("BP " + function);
        Type("G");
        ASSERT_EQ(RegPc(), SymbolValue(function.c_str()));
        Type("BC *");
        const uint32_t entrySp = RegisterImage[3], ret = RegisterImage[31];
        for (int step = 0; step < 200 && RegPc() != ret; ++step) {
            uint32_t cfa = 0;
            ASSERT_TRUE(FrameCfaAt(RegPc(), RegisterImage[3], &cfa)) << Hex(RegPc());
            ASSERT_EQ(cfa, entrySp) << "at " << Hex(RegPc());
            ASSERT_EQ(FrameCfa(), entrySp) << "at " << Hex(RegPc());
            Type("P");
        }
        ASSERT_EQ(RegPc(), ret);
        EXPECT_EQ(RegisterImage[3], entrySp);
    }
}

// Functions that return a structure take the result's address first, in
// r6; under GCC's own convention a structure of more than 8 bytes comes by
// reference. At each function's first instruction the frame line and ? show
// the arguments the program then records; K runs from _main to it.
TEST_F(CorpusTest, StructureResultsAndArgumentsAtTheEntry) {
    struct Entry {
        const char* Function;
        int Stop;
        std::vector<std::pair<const char*, int>> Values;   // expression, truth index
    };
    const Entry entries[] = {
        {"_mkbig", 1, {{"s", 0}}},
        {"_swap", 2, {{"p.x", 0}, {"p.y", 1}}},
        {"_lvl4", 3, {{"b.a", 0}, {"b.b", 1}, {"b.c", 2}, {"k", 3}}},
    };
    for (const char* build : FramesBuilds) {
        SCOPED_TRACE(build);
        Load(build);
        for (const Entry& e : entries) {
            SCOPED_TRACE(e.Function);
            Type(std::string("BP ") + e.Function);
            Type("G");
            ASSERT_EQ(RegPc(), SymbolValue(e.Function));
            Type("BC *");
            std::vector<std::string> shown;
            for (const auto& [expression, index] : e.Values) shown.push_back(Type(std::string("? ") + expression));
            const std::vector<std::string> frames = Frames();
            ExpectWholeChain(frames, e.Function);
            const std::string line = frames.empty() ? "" : frames.back();
            Type("BP _stop");
            ASSERT_TRUE(RunToStop(e.Stop));
            Type("BC *");
            for (size_t i = 0; i < e.Values.size(); ++i) {
                SCOPED_TRACE(e.Values[i].first);
                const int32_t truth = Truth("_truth", e.Values[i].second);
                ExpectValue(build, shown[i], IntText(truth), "(int) ????");
                // The frame line shows a plain parameter by its value.
                const std::string name = e.Values[i].first;
                if (name.find('.') == std::string::npos) {
                    EXPECT_NE(line.find(name + "=" + Hex(static_cast<uint32_t>(truth))), std::string::npos) << line;
                }
            }
        }
    }
}

// A recursive function whose optimised prologue clears a global (a store of
// r0) before it saves lp: K lists main, each call once and stop; G @ climbs
// one frame at a time. The same without the call-frame information (as for
// a program built without it), where the prologue alone tells.
TEST_F(CorpusTest, APrologueStoringR0KeepsTheChain) {
    for (const char* build : FramesBuilds) for (const bool rules : {true, false}) {
        SCOPED_TRACE(build);
        SCOPED_TRACE(rules ? "with call-frame information" : "from the prologue");
        Load(build);
        if (!rules) ResetCallFrames();
        Type("BP _stop");
        ASSERT_TRUE(RunToStop(4));
        Type("BC *");
        std::vector<std::string> frames = Frames();
        ExpectWholeChain(frames, "_stop");
        ASSERT_EQ(frames.size(), 6u) << Joined(frames);
        for (size_t i = 1; i <= 4; ++i) EXPECT_EQ(frames[i].rfind("_eval", 0), 0u) << Joined(frames);
        // Back from stop, then from each call of eval to the one before it
        // (the same return address, a frame further up).
        Type("G @");
        uint32_t lastSp = RegisterImage[3];
        for (int up = 1; up < 4; ++up) {
            SCOPED_TRACE(up);
            Type("G @");
            EXPECT_GT(RegisterImage[3], lastSp);
            lastSp = RegisterImage[3];
            frames = Frames();
            ExpectWholeChain(frames, "_eval");
            EXPECT_EQ(frames.size(), static_cast<size_t>(5 - up)) << Joined(frames);
        }
    }
}

// branchy's prologue begins with a branch, where reading it stops; its
// call-frame information says where lp and r29 are: K runs from _main to
// stop, and G @ climbs to branchy and on to main.
TEST_F(CorpusTest, AFrameOnlyTheCallFrameInformationDescribes) {
    for (const char* build : FramesBuilds) {
        SCOPED_TRACE(build);
        Load(build);
        Type("BP _stop");
        ASSERT_TRUE(RunToStop(8));
        Type("BC *");
        std::vector<std::string> frames = Frames();
        ExpectWholeChain(frames, "_stop(id=8)");
        ASSERT_EQ(frames.size(), 3u) << Joined(frames);
        EXPECT_EQ(frames[1].rfind("_branchy+", 0), 0u) << Joined(frames);
        Type("G @");
        frames = Frames();
        ExpectWholeChain(frames, "_branchy+");
        EXPECT_EQ(frames.size(), 2u) << Joined(frames);
        Type("G @");
        frames = Frames();
        EXPECT_EQ(frames.size(), 1u) << Joined(frames);
        ExpectWholeChain(frames, "_main+");
    }
}

// Return in source view: from vsum the rest of compute's line runs, its
// call of sq stepped over, and the step ends on compute's next line; from
// main, whose caller has no lines, the return stops at the return address.
// A source step off main's end (through libgcc's shared epilogues in
// optimised code) ends at the same place.
TEST_F(CorpusTest, ReturnAndStepOffMainInSourceView) {
    for (const char* build : FramesBuilds) {
        SCOPED_TRACE(build);
        Load(build);
        Type("V");
        Type("BP _main");
        Type("G");
        ASSERT_EQ(RegPc(), SymbolValue("_main"));
        const uint32_t mainReturn = RegisterImage[31];
        Type("BC *");
        Type("BP _vsum");
        Type("G");
        ASSERT_EQ(RegPc(), SymbolValue("_vsum"));
        Type("BC *");
        const int32_t before = static_cast<int32_t>(Word(SymbolValue("_sq_calls")));
        Type("G @");
        EXPECT_EQ(static_cast<int32_t>(Word(SymbolValue("_sq_calls"))), before + 1);
        uint32_t line = 0;
        EXPECT_NE(LineOfAddress(RegPc(), line), nullptr) << Hex(RegPc());
        std::vector<std::string> frames = Frames();
        ExpectWholeChain(frames, "_compute");

        Type("BP _stop");
        ASSERT_TRUE(RunToStop(99));
        Type("BC *");
        Type("G @");
        ASSERT_FALSE(TargetRunState & TargetRunning);
        // Step by step until the PC leaves main's own code (its symbol's
        // size): a libgcc epilogue routine main jumps to (placed after main
        // at -O1, without lines) is part of main's way out, no stop.
        const uint32_t mainStart = SymbolValue("_main");
        const uint32_t mainEnd = mainStart + GlobalSymbolRecord(FindSymbolByName("_main", LookupExact) - 1)->Extent;
        ASSERT_GT(mainEnd, mainStart);
        for (int step = 0; step < 20 && RegPc() >= mainStart && RegPc() < mainEnd; ++step) {
            Type("P");
            ASSERT_FALSE(TargetRunState & TargetRunning);
        }
        EXPECT_EQ(RegPc(), mainReturn) << Hex(RegPc());

        Load(build);
        Type("V");
        Type("BP _main");
        Type("G");
        Type("BC *");
        Type("G @");
        EXPECT_FALSE(TargetRunState & TargetRunning);
        EXPECT_EQ(RegPc(), mainReturn) << Hex(RegPc());
    }
}

// A recursive call returns to the same address from every depth: P over the
// recursive call (by instruction and by source line) and G @ from a recursive
// call end where the caller is, with the stack back at the caller's depth,
// not where a deeper call returns first.
TEST_F(CorpusTest, StepOverAndReturnAcrossARecursiveCallEndAtTheCallersDepth) {
    for (const char* build : CallsBuilds) {
        SCOPED_TRACE(build);
        // G @ from depth(3)'s first instruction (depth(3) calls depth(2) and
        // depth(1)): back in depth(4).
        Load(build);
        Type("U");
        ASSERT_EQ(CodeViewMode, CodeViewDisasm);
        const uint32_t depth = SymbolValue("_depth");
        Type("BP _depth");
        Type("G");
        Type("G");
        ASSERT_EQ(RegPc(), depth);
        ASSERT_EQ(RegisterImage[6], 3u);
        Type("BC *");
        const uint32_t ret = RegisterImage[31];
        const uint32_t entrySp = RegisterImage[3];
        Type("G @");
        EXPECT_EQ(RegPc(), ret) << Hex(RegPc());
        EXPECT_EQ(RegisterImage[3], entrySp) << Hex(RegisterImage[3]);
        EXPECT_EQ(Truth("_truth", 8 + 3), 3);   // depth(3) came back with depth(2)'s 3
        EXPECT_EQ(Frames().size(), 2u) << Joined(Frames());
        // The call: a JARL, or the JMP through a register of a long call.
        const uint32_t call = (Word(ret - 2) & 0xFFE0) == 0x0060 ? ret - 2 : ret - 4;

        // Loads the program again and runs to address, in depth(4).
        const auto runTo = [&](uint32_t address) {
            Load(build);
            Type("BP " + Hex(address));
            Type("G");
            Type("BC *");
            return RegPc() == address;
        };

        // P over the call in depth(4).
        ASSERT_TRUE(runTo(call));
        const uint32_t sp = RegisterImage[3];
        Type("P");
        EXPECT_EQ(RegPc(), ret) << Hex(RegPc());
        EXPECT_EQ(RegisterImage[3], sp) << Hex(RegisterImage[3]);
        EXPECT_EQ(Truth("_truth", 8 + 3), 3);
        EXPECT_EQ(Frames().size(), 2u) << Joined(Frames());

        // In source view, P over the line of the call from its start in
        // depth(4).
        uint32_t line = 0, lineStart = call;
        while (lineStart > depth && !LineOfAddress(lineStart, line)) lineStart -= 2;
        ASSERT_TRUE(runTo(lineStart));
        Type("V");
        ASSERT_EQ(CodeViewMode, CodeViewSource);
        const uint32_t lineSp = RegisterImage[3];
        Type("P");
        EXPECT_FALSE(TargetRunState & TargetRunning);
        EXPECT_GE(RegisterImage[3], lineSp) << Hex(RegPc());
        EXPECT_EQ(Truth("_truth", 8 + 3), 3);
        EXPECT_EQ(Frames().size(), 2u) << Joined(Frames());
    }
}

// The program overwrites victim's saved registers and return address with
// 0x6D707278: K from stop lists stop and victim and ends at that address,
// shown as it is, without frames made up from the stack's words.
TEST_F(CorpusTest, ABacktraceThroughASmashedFrameEndsAtTheBadAddress) {
    for (const char* build : FramesBuilds) {
        SCOPED_TRACE(build);
        Load(build);
        FillTarget(SymbolValue("_crash"), 4, 0);
        FillTarget(SymbolValue("_crash"), 1, 1);
        Type("BP _stop");
        ASSERT_TRUE(RunToStop(6));
        const std::string k = Type("K");
        std::vector<std::string> lines;
        std::istringstream in(k);
        for (std::string l; std::getline(in, l);) {
            while (!l.empty() && (l.back() == '\r' || l.back() == ' ')) l.pop_back();
            if (l.size() > 1) lines.push_back(l.substr(1));
        }
        ASSERT_EQ(lines.size(), 3u) << k;
        EXPECT_EQ(lines[0], "6D707278") << k;
        EXPECT_EQ(lines[1].rfind("_victim+", 0), 0u) << k;
        EXPECT_EQ(lines[2].rfind("_stop(id=6)", 0), 0u) << k;
        // victim returns there: no reader names the address after a symbol
        // it lies far outside of (the linker's __stack, whose section the
        // program does not occupy, lies below it).
        RegPc() = 0x6D707278;
        for (const std::string& shown : {Type("K"), Type("U 6D707278"), Type("R")})
            EXPECT_EQ(shown.find('+'), std::string::npos) << shown;
        EXPECT_EQ(SymbolNameAt(0x6D707278, true), nullptr);
        // Inside a function, and inside a variable, the name stays; past a
        // variable's size or past an end marker of its section there is none.
        const char* inside = SymbolNameAt(SymbolValue("_victim") + 2, true);
        ASSERT_NE(inside, nullptr);
        EXPECT_NE(std::string(inside).find("_victim+2"), std::string::npos) << inside;
        inside = SymbolNameAt(SymbolValue("_truth") + 8, true);
        ASSERT_NE(inside, nullptr);
        EXPECT_NE(std::string(inside).find("_truth+8"), std::string::npos) << inside;
        EXPECT_EQ(SymbolNameAt(SymbolValue("_end") + 8, true), nullptr);
    }
}

// A frame the unwinder cannot read (depth's PREPARE and the DISPOSE of its
// way out overwritten; the compiler's rules leave PREPARE out): the walk
// finds no saved return address and would come back to the same frame for
// ever. K lists each frame once, and G @ refuses instead of planting its
// break where the program already is and running away.
TEST_F(CorpusTest, AnUnreadablePrologueNeitherRepeatsNorRunsAway) {
    Load("calls_e2_O2");
    Type("BP _stop");
    ASSERT_TRUE(RunToStop(7));
    Type("BC *");
    Type("G @");
    const uint32_t pc = RegPc();
    ASSERT_EQ(RegisterImage[31], pc);   // stop returned here: lp still points here
    FillTarget(SymbolValue("_depth"), 4, 0);   // two NOPs for the PREPARE
    ASSERT_EQ(Word(pc + 2) & 0xFFC0, 0x0640u);   // mov 1, r10; dispose 0, {r29, lp}, lp
    FillTarget(pc + 2, 4, 0);
    const std::vector<std::string> frames = Frames();
    ASSERT_FALSE(frames.empty());
    for (size_t i = 0; i < frames.size(); ++i)
        for (size_t j = i + 1; j < frames.size(); ++j) EXPECT_NE(frames[i], frames[j]) << Joined(frames);
    EXPECT_NE(Type("G @").find("アドレス指定が誤りです"), std::string::npos);
    EXPECT_EQ(RegPc(), pc);
    EXPECT_FALSE(TargetRunState & TargetRunning);
}

// Optimised code's shapes, in every reader: an IPA clone's locals (an
// instance of an abstract routine: names and types come from it), an inlined
// call's variables, variables the compiler removed (a constant value shows,
// others are not available, never an unknown name), a static function named
// like a global one elsewhere (each frame its own name), and the arguments of
// functions at their first instruction in a unit whose main is in a section
// of its own.
TEST_F(CorpusTest, ReleaseShapesInEveryReader) {
    const char* const unknown = "Ｃの式計算エラー";
    const auto shownOrUnavailable = [&](const std::string& build, const std::string& shown, int32_t value) {
        EXPECT_EQ(shown.find(unknown), std::string::npos) << shown;
        ExpectValue(build, shown, IntText(value), "(int) ????");
    };
    for (const char* build : ReleaseBuilds) {
        SCOPED_TRACE(build);
        const bool O0 = std::strstr(build, "_O0") != nullptr;
        const bool clone = std::strstr(build, "_O2") != nullptr || std::strstr(build, "_Os") != nullptr;
        const bool dwarf3 = std::strstr(build, "_dwarf3") != nullptr;
        Load(build);
        Type("BP _stop");

        // handle_set, twice: at -O2 the clone handle_set.constprop.isra.
        for (int call = 0; call < 2; ++call) {
            ASSERT_TRUE(RunToStop(1));
            const uint32_t ret = RegisterImage[31];
            std::vector<std::string> frames = Frames();
            ExpectWholeChain(frames, "_stop(id=1)");
            ASSERT_EQ(frames.size(), 3u) << Joined(frames);
            EXPECT_EQ(frames[1].rfind("handle_set+", 0), 0u) << Joined(frames);
            const char* const names[] = {"len", "acc", "i"};
            for (int k = 0; k < 3; ++k)
                shownOrUnavailable(build, Type(std::string("? ") + names[k] + "," + Hex(ret)), Truth("_truth", k));
            // -O2 and -Os make mode a constant of the clone.
            const std::string mode = Type("? mode," + Hex(ret));
            if (clone) {
                EXPECT_NE(mode.find(IntText(2)), std::string::npos) << mode;
            }
            shownOrUnavailable(build, mode, 2);
            shownOrUnavailable(build, Type("? unused," + Hex(ret)), call ? 5 : 9);
            Type("G @");
            ASSERT_EQ(RegPc(), ret);
            const std::vector<std::string> locals = LocalLines();
            for (const char* name : {"r", "len", "i", "acc", "mode", "unused"})
                EXPECT_TRUE(HasLine(locals, std::string(name) + " = ")) << name << "\n" << Joined(locals);
            EXPECT_TRUE(HasLine(locals, "len = 3 (0x3)") || (!O0 && HasLine(locals, "len = ????"))) << Joined(locals);
            if (clone) {
                EXPECT_TRUE(HasLine(locals, "mode = 2 (0x2)")) << Joined(locals);
            }
            Type("W ?len");
            const std::vector<std::string> watches = WatchLines();
            EXPECT_TRUE(HasLine(watches, "len = 3 (0x3)") || (!O0 && HasLine(watches, "len = ????"))) << Joined(watches);
            Type("WC *");
        }

        // folded: k is the constant 42, gone was never computed.
        ASSERT_TRUE(RunToStop(3));
        const uint32_t foldedRet = RegisterImage[31];
        const int32_t a = Truth("_truth", 4);
        EXPECT_NE(Type("? k," + Hex(foldedRet)).find(IntText(42)), std::string::npos);
        shownOrUnavailable(build, Type("? gone," + Hex(foldedRet)), a * 3);
        Type("G @");
        ASSERT_EQ(RegPc(), foldedRet);
        EXPECT_NE(Type("PRINTF '&d\\n',VAL(k)").find("42"), std::string::npos);
        // Constants of 8 bytes, whole.
        const std::string ratio = Type("? ratio"), big = Type("? big");
        ExpectValue(build, ratio, "(double) 1.5", ") ????");
        ExpectValue(build, big, "(long long) 4886718345 (0x123456789)", ") ????");
        if (clone) {
            EXPECT_NE(ratio.find("(double) 1.5"), std::string::npos) << ratio;
            EXPECT_NE(big.find("(long long) 4886718345 (0x123456789)"), std::string::npos) << big;
        }
        Type("W ?k");
        Type("W ?gone");
        const std::vector<std::string> watches = WatchLines();
        EXPECT_TRUE(HasLine(watches, "k = 42 (0x2A)")) << Joined(watches);
        EXPECT_TRUE(HasLine(watches, O0 ? "gone = " + std::to_string(a * 3) : "gone = ????")) << Joined(watches);
        Type("WC *");
        std::vector<std::string> locals = LocalLines();
        EXPECT_TRUE(HasLine(locals, "k = 42 (0x2A)")) << Joined(locals);
        EXPECT_TRUE(HasLine(locals, "gone = ")) << Joined(locals);
        if (!O0) {
            // Neither is written to: the constant has no place, nor has gone.
            const std::string before = TargetBytes(RegisterImage[3] - 64, 128);
            Type("VAL k=7");
            Type("VAL gone=7");
            EXPECT_EQ(TargetBytes(RegisterImage[3] - 64, 128), before);
            EXPECT_NE(Type("? k").find(IntText(42)), std::string::npos);
        }

        // scaled, inlined into folded when optimised: its variables are
        // found at PCs inside it. Strict DWARF 2 gives an inlined call one
        // range, its first piece: the call of stop lies outside it.
        ASSERT_TRUE(RunToStop(4));
        const uint32_t scaledRet = RegisterImage[31];
        if (O0 || dwarf3 || !clone) {
            shownOrUnavailable(build, Type("? t," + Hex(scaledRet)), Truth("_truth", 5));
            shownOrUnavailable(build, Type("? by," + Hex(scaledRet)), 2);
        }

        // The static counter and the global one are each named for their own
        // frame.
        ASSERT_TRUE(RunToStop(5));
        std::vector<std::string> frames = Frames();
        ExpectWholeChain(frames, "_stop(id=5)");
        ASSERT_EQ(frames.size(), 3u) << Joined(frames);
        EXPECT_EQ(frames[1].rfind("counter+", 0), 0u) << Joined(frames);
        ExpectValue(build, frames[1], "(v=" + Hex(static_cast<uint32_t>(Truth("_truth", 6))) + ")", "v=????");
        ASSERT_TRUE(RunToStop(6));
        frames = Frames();
        ExpectWholeChain(frames, "_stop(id=6)");
        ASSERT_EQ(frames.size(), 4u) << Joined(frames);
        EXPECT_EQ(frames[1].rfind("_pick", 0), 0u) << Joined(frames);
        EXPECT_EQ(frames[2].rfind("_counter", 0), 0u) << Joined(frames);
        ExpectValue(build, frames[2], "(v=" + Hex(static_cast<uint32_t>(Truth("_truth", 7))) + ")", "v=????");

        ASSERT_TRUE(RunToStop(99));
        const uint32_t mainRet = RegisterImage[31];
        shownOrUnavailable(build, Type("? r," + Hex(mainRet)), Truth("_truth", 15));
    }
}

// At a function's first instruction the arguments are in the registers they
// came in, in every build: the location lists of a unit whose main is in a
// section of its own (its base address is not 0) are read at the right
// addresses.
TEST_F(CorpusTest, ReleaseArgumentsAtTheEntry) {
    for (const char* build : ReleaseBuilds) {
        SCOPED_TRACE(build);
        Load(build);
        for (const char* function : {"_folded", "_pick"}) {
            SCOPED_TRACE(function);
            Type(std::string("BC *"));
            Type(std::string("BP ") + function);
            Type("G");
            ASSERT_EQ(RegPc(), SymbolValue(function));
            const uint32_t v = RegisterImage[6];
            const std::vector<std::string> frames = Frames();
            ASSERT_FALSE(frames.empty());
            EXPECT_NE(frames.back().find("=" + Hex(v) + ")"), std::string::npos) << Joined(frames);
            const std::string shown = Type(std::strcmp(function, "_pick") == 0 ? "? v" : "? a");
            EXPECT_NE(shown.find(IntText(static_cast<int32_t>(v))), std::string::npos) << shown;
        }
    }
}

// Optimised code's line tables have rows that start no statement at
// addresses where a statement starts (another line's code scheduled in):
// the address shows the statement's line.
TEST_F(CorpusTest, AnAddressShowsTheLineOfTheStatementThatStartsThere) {
    struct Case {
        const char* Build;
        uint32_t Address;
        uint32_t StatementLine;   // the row that starts a statement there (another
                                  // row at the address, of another line, does not)
    };
    const Case cases[] = {
        {"release_e2_O2", 0xDA, 29},   {"release_e2_O2", 0x1B4, 71},     {"release_v850_O2", 0x120, 30},
        {"calls_e2_O2_plain", 0x68, 29}, {"calls_e2_O2_plain", 0xF4, 49},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Build) + " at " + Hex(c.Address));
        Load(c.Build);
        uint32_t line = 0;
        ASSERT_NE(LineOfAddress(c.Address, line), nullptr);
        EXPECT_EQ(line, c.StatementLine);
    }
}

// File-scope variables of an optimised build: a static the compiler folded
// into its constant shows the constant (a structure's and an array's from
// their bytes, each member and element), one it removed (a scalar, an array
// and its elements, a structure and its members) is not available, and
// neither is an error; the external variable declared in the unit is its
// definition of the other unit. ?, VAL, a watch, the inspect line and the
// list of matching names agree; at -O0 each has its value.
TEST_F(CorpusTest, FileScopeVariablesTheCompilerRemovedInEveryReader) {
    struct Case {
        const char* Expression;
        const char* Value;        // as the program has it (-O0)
        bool Kept;                // shown with that value when optimised, too
    };
    const Case cases[] = {
        {"scale", "(short) -3 (0xFFFD)", true},  {"limit", "(int) 7 (0x7)", false},
        {"table[1]", "(int) 5 (0x5)", false},    {"origin.y", "(short) 2 (0x2)", false},
        {"shared", "(int) 21 (0x15)", true},      {"corner.y", "(short) 9 (0x9)", true},
        {"steps[3]", "(int) 40 (0x28)", true},    {"word[2]", "(char) 'l'  108 (0x6C)", true},
    };
    for (const char* build : FileScopeBuilds) {
        SCOPED_TRACE(build);
        const bool O0 = std::strstr(build, "_O0") != nullptr;
        Load(build);
        Type("BP _stop");
        ASSERT_TRUE(RunToStop(1));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Expression);
            const std::string type = std::string(c.Value).substr(0, std::string(c.Value).find(')') + 1);
            const std::string expected = O0 || c.Kept ? c.Value : type + " ????";
            const std::string shown = Type(std::string("? ") + c.Expression);
            EXPECT_NE(shown.find(expected), std::string::npos) << shown;
            EXPECT_EQ(shown.find("Ｃの"), std::string::npos) << shown;
            char line[VarLineWidth];
            FormatVariableLine(line, c.Expression);
            EXPECT_NE(HostPlainText(line).find(std::string(c.Expression) + " = " +
                                               (O0 || c.Kept ? expected.substr(type.size() + 1) : "????")),
                      std::string::npos)
                << HostPlainText(line);
            Type(std::string("W ?") + c.Expression);
        }
        const std::vector<std::string> watches = WatchLines();
        EXPECT_TRUE(HasLine(watches, "scale = -3 ")) << Joined(watches);
        EXPECT_TRUE(HasLine(watches, O0 ? "table[1] = 5 " : "table[1] = ????")) << Joined(watches);
        EXPECT_TRUE(HasLine(watches, O0 ? "origin.y = 2 " : "origin.y = ????")) << Joined(watches);
        Type("WC *");
        // Whole, and as the names matching a pattern list them.
        const std::string table = TypeListing("? table"), origin = TypeListing("? origin"),
                          listed = TypeListing("? *i*");
        EXPECT_NE(table.find(O0 ? "[1] = 5 (0x5)" : "(int[3]) ????"), std::string::npos) << table;
        EXPECT_NE(origin.find(O0 ? "(short)y = 2 (0x2)" : "(struct pair) ????"), std::string::npos) << origin;
        EXPECT_NE(listed.find(O0 ? "limit = 7 (0x7)" : "limit = ????"), std::string::npos) << listed;
        EXPECT_NE(listed.find(O0 ? "origin = @" : "origin = ????"), std::string::npos) << listed;
        EXPECT_NE(Type("PRINTF '&d\\n',VAL(scale)").find("-3"), std::string::npos);
        EXPECT_NE(Type("? counter").find(IntText(Truth("_truth", 8))), std::string::npos);
        if (!O0) {
            // What the compiler keeps nowhere is not written anywhere.
            const std::string before = TargetBytes(SymbolValue("_bits"), 128);
            for (const char* assignment :
                 {"VAL limit=3", "VAL table[1]=3", "VAL origin.y=3", "VAL scale=3", "VAL steps[1]=3", "VAL corner.x=3"})
                Type(assignment);
            EXPECT_EQ(TargetBytes(SymbolValue("_bits"), 128), before);
            EXPECT_NE(Type("? scale").find("(short) -3 (0xFFFD)"), std::string::npos);
            EXPECT_NE(Type("? limit").find("(int) ????"), std::string::npos);
            EXPECT_NE(Type("? steps[1]").find("(int) 20 (0x14)"), std::string::npos);
            // A constant is at no address.
            EXPECT_NE(Type("? &steps[1]").find("Ｃの式計算エラー"), std::string::npos);
            const std::string corner = TypeListing("? corner");
            EXPECT_NE(corner.find("(struct pair) {"), std::string::npos) << corner;
            EXPECT_NE(corner.find("(int)x = -4 (0xFFFFFFFC)"), std::string::npos) << corner;
            EXPECT_NE(TypeListing("? steps").find("[4] = 50 (0x32)"), std::string::npos);
        }
    }
}

// The bit fields of a packed structure run on past their storage units (the
// compiler gives them a negative bit offset, and one covers five bytes):
// each shows the value the program read from it, in ? of the member and of
// the structure, a watch and the inspect line, and a value written to one
// changes that field alone.
TEST_F(CorpusTest, BitFieldsOfAPackedStructure) {
    struct Member {
        const char* Name;
        int Index;                // truth[Index] is what the program read
        const char* Type;
        bool Signed;
    };
    const Member members[] = {
        {"a", 0, "(int)", true},  {"b", 1, "(uint)", false}, {"c", 2, "(short)", true}, {"d", 3, "(int)", true},
        {"e", 4, "(uint)", false}, {"w", 5, "(uint)", false}, {"f", 6, "(int)", true},
    };
    const auto text = [](const Member& m, int32_t value) {
        char t[64];
        const uint32_t u = static_cast<uint32_t>(value);
        if (m.Signed && std::strcmp(m.Type, "(short)") == 0)
            std::snprintf(t, sizeof t, "%d (0x%X)", static_cast<int>(value), static_cast<unsigned>(u & 0xFFFF));
        else if (m.Signed)
            std::snprintf(t, sizeof t, "%d (0x%X)", static_cast<int>(value), static_cast<unsigned>(u));
        else
            std::snprintf(t, sizeof t, "%u (0x%X)", static_cast<unsigned>(u), static_cast<unsigned>(u));
        return std::string(t);
    };
    for (const char* build : FileScopeBuilds) {
        SCOPED_TRACE(build);
        Load(build);
        Type("BP _stop");
        ASSERT_TRUE(RunToStop(1));
        const std::string whole = TypeListing("? bits");
        for (const Member& m : members) {
            SCOPED_TRACE(m.Name);
            const std::string value = text(m, Truth("_truth", m.Index));
            const std::string expression = std::string("bits.") + m.Name;
            const std::string shown = Type("? " + expression);
            EXPECT_NE(shown.find(std::string(m.Type) + " " + value), std::string::npos) << "[" << shown << "]";
            EXPECT_NE(whole.find(std::string(m.Type) + m.Name + " = " + value), std::string::npos) << whole;
            char line[VarLineWidth];
            FormatVariableLine(line, expression.c_str());
            EXPECT_NE(HostPlainText(line).find(expression + " = " + value), std::string::npos) << HostPlainText(line);
            Type("W ?" + expression);
        }
        const std::vector<std::string> watches = WatchLines();
        for (const Member& m : members)
            EXPECT_TRUE(HasLine(watches, std::string("bits.") + m.Name + " = " + text(m, Truth("_truth", m.Index))))
                << m.Name << "\n" << Joined(watches);
        Type("WC *");
        // Written: the field takes the value, its neighbours keep theirs.
        const struct {
            const char* Assignment;
            int Index;
            int32_t Value;
        } writes[] = {{"VAL bits.b=0x5FFFFFF", 1, 0x5FFFFFF}, {"VAL bits.w=0x12345678", 5, 0x12345678},
                      {"VAL bits.f=-16", 6, -16}};
        int32_t expected[7];
        for (const Member& m : members) expected[m.Index] = Truth("_truth", m.Index);
        for (const auto& w : writes) {
            SCOPED_TRACE(w.Assignment);
            Type(w.Assignment);
            expected[w.Index] = w.Value;
            for (const Member& m : members)
                EXPECT_NE(Type(std::string("? bits.") + m.Name).find(text(m, expected[m.Index])), std::string::npos)
                    << m.Name << ": " << Type(std::string("? bits.") + m.Name);
            EXPECT_NE(Type("? bits.tail").find("238 (0xEE)"), std::string::npos);
        }
    }
}

}  // namespace
