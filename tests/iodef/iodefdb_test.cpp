/*
 * Tests the I/O definition database from the file on disk to the lines of its tree. The fixture
 * writes a definition file under the name that belongs to chip code 83, and IoDefLoad preprocesses
 * and parses it into pools of nodes. Most tests then work by line number, counted from 1 over the
 * lines that are visible, or find a node by name and load its register detail. The pools live in
 * the program-information store, so two tests reset that store and check what becomes of them.
 * Chip code, message box hook and input text are shared by the whole process and are put back
 * after use.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/filereplace.h"
#include "base/hosthooks.h"
#include "base/report.h"
#include "core/argparse.h"
#include "iodef/iodefdb.h"
#include "iodeffixture.h"

namespace {

using Lines = std::vector<std::string>;

class IoDefDbTest : public IoDefTest {
protected:
    void SetUp() override {
        IoDefTest::SetUp();
        savedChip_ = TargetCaps.ChipCode;
        // Code 83 decides two things: IoDefFileName gives DLVV850EME2.IO, the name LoadFile
        // writes, and the preprocessor keeps the CPUID_0083 section of Tree.
        TargetCaps.ChipCode = 83;
    }
    void TearDown() override {
        // Closed before the base class removes the temporary directory and the store beneath it.
        // Removing the definition file is harmless in tests that never wrote one.
        IoDefClose();
        std::filesystem::remove("DLVV850EME2.IO");
        TargetCaps.ChipCode = savedChip_;
        IoDefTest::TearDown();
    }
    // Gives what IoDefLoad gives: the number of visible lines, 2 for Tree with its groups
    // collapsed, and 0 on failure.
    uint16_t LoadFile(const Lines& lines) {
        WriteRaw("DLVV850EME2.IO", Dos(lines));
        return IoDefLoad();
    }
    static std::string LineName(uint16_t line) {
        uint16_t node = 0;
        IoDefNodeRec* r = IoDefNodeAtLine(line, &node);
        return r ? Str(r->Name) : "";
    }
    uint16_t savedChip_ = 0;
};

// Three groups nested in each other with the register DEEP inside, A1 beside B, and TOP or OTHER
// by chip. Fully open for chip 83 the lines are A, B, C, DEEP, A1, TOP.
const Lines Tree = {
    "$A : \"a\" = {",
    "  $B : \"b\" = {",
    "    $C : \"c\" = {",
    "      DEEP : \"deep\" = { address 4; size byte; }, { flag (0) \"F\" = 0 : \"no\", 1 : \"yes\"; };",
    "      help = \"first\", \"second line\";",
    "    };",
    "  };",
    "  A1 : \"a1\" = { size byte; }, { };",
    "};",
    "#if CPUID_0083",
    "TOP : \"top\" = { size byte; }, { };",
    "#else",
    "OTHER : \"other\" = { size byte; }, { };",
    "#endif",
};

TEST_F(IoDefDbTest, FileNamesByChipCode) {
    struct Case {
        uint16_t chip;
        const char* file;
    };
    const Case cases[] = {{0, "DLVV851.IO"},        {15, "DLVV851.IO"},       {8, "DLVV853.IO"},
                          {83, "DLVV850EME2.IO"},   {114, "DLVV850E2ME3.IO"}, {93, "DLVARM926.IO"},
                          {200, "DLVV850E2.IO"},    {1, "DLVV850E2.IO"}};
    for (const Case& c : cases) {
        TargetCaps.ChipCode = c.chip;
        EXPECT_STREQ(IoDefFileName(), c.file) << c.chip;
    }
}

TEST_F(IoDefDbTest, MissingFileRecordsErrorOne) {
    EXPECT_EQ(IoDefLoad(), 0);
    // Both start at 9 so that the 0 expected for the line must have been written by IoDefError.
    uint16_t argument = 9;
    uint32_t line = 9;
    EXPECT_EQ(IoDefError(&argument, &line), IoErrNoFile);
    EXPECT_EQ(line, 0u);
    EXPECT_EQ(IoDefCountLines(), 0);
}

TEST_F(IoDefDbTest, TreeLinesExpandCollapseAndReveal) {
    ASSERT_EQ(LoadFile(Tree), 2);   // A and TOP; the section for another chip is left out
    EXPECT_EQ(LineName(1), "A");
    EXPECT_EQ(LineName(2), "TOP");
    EXPECT_EQ(LineName(3), "");
    EXPECT_EQ(IoDefExpandLine(1), 4);      // B, A1
    EXPECT_EQ(LineName(3), "A1");
    EXPECT_EQ(IoDefExpandLine(3), 4);      // a register has no children
    EXPECT_EQ(IoDefCollapseLine(1), 2);

    uint16_t line = 0;
    // Revealing opens the groups above the node: A, B and C unfold, which makes 6 lines with DEEP
    // on the fourth.
    EXPECT_EQ(IoDefRevealNode(Find("DEEP"), &line), 6);
    EXPECT_EQ(line, 4);
    EXPECT_EQ(+Node(Find("A")).Collapsed + Node(Find("B")).Collapsed + Node(Find("C")).Collapsed, 0);
    EXPECT_EQ(IoDefRevealNode(999, &line), 6);
    EXPECT_EQ(line, 0);
}

TEST_F(IoDefDbTest, DetailLoadsAndHelpStrings) {
    ASSERT_EQ(LoadFile(Tree), 2);
    uint16_t deep = Find("DEEP");
    ASSERT_EQ(IoDefLoadRegister(deep, 1), 0);
    // The unary plus hands the macro a copy of the field instead of a reference into the record.
    EXPECT_EQ(+IoDefNode(deep)->FieldCount, 1);
    EXPECT_EQ(+IoDefDatabase.CurrentNode.Address, 4u);
    char text[200];
    EXPECT_STREQ(IoDefString(IoDefValueName(1)->Name, text), "yes");

    IoDefSeek(IoDefNode(deep)->HelpOffset);
    char help[200];
    Lines got;
    int end;
    // The last string arrives together with the non-zero result, so it is stored before the loop
    // tests for the end.
    do {
        end = IoDefNextHelpString(help, sizeof help - 1);
        got.push_back(help);
    } while (!end);
    EXPECT_EQ(got, (Lines{"first", "second line"}));

    // A group has no detail: error 2, and the tree counts nothing until the
    // next load.
    EXPECT_EQ(IoDefLoadRegister(1, 0), -1);
    uint16_t argument;
    uint32_t line;
    EXPECT_EQ(IoDefError(&argument, &line), IoErrInternal);
    EXPECT_EQ(IoDefCountLines(), 0);
    EXPECT_EQ(IoDefLoad(), 2);
    // Closing removes the preprocessed file.
    EXPECT_TRUE(std::filesystem::exists(OutputHostPath()));
    IoDefClose();
    EXPECT_FALSE(std::filesystem::exists(OutputHostPath()));
}

TEST_F(IoDefDbTest, PoolsSurviveAStoreResetThroughThePoolFile) {
    ASSERT_EQ(LoadFile(Tree), 2);
    ASSERT_EQ(IoDefLoadRegister(Find("DEEP"), 1), 0);
    // A copy, since the reset gives up the page itself; the page is looked up anew afterwards.
    std::vector<uint8_t> before(IoDefPools.NodePages[0], IoDefPools.NodePages[0] + StorePageSize);
    StorePage oldPage = IoDefPools.NodePages[0];
    ResetProgramInfo();
    EXPECT_FALSE(std::filesystem::exists(IoPoolFileName));
    ASSERT_NE(IoDefPools.NodePages[0], nullptr);
    EXPECT_EQ(std::memcmp(before.data(), IoDefPools.NodePages[0], StorePageSize), 0);
    (void)oldPage;
    EXPECT_EQ(IoDefCountLines(), 2);
    char text[200];
    EXPECT_STREQ(IoDefString(IoDefNode(Find("DEEP"))->Title, text), "deep");
}

// The pool file is written whole; one that cannot be written (here a
// read-only file in its place) is reported with its name and reason, and the
// pools are given up rather than read back from the old file.
std::vector<std::string> Boxes;
int RecordBox(const char* text, const char*, unsigned) {
    Boxes.push_back(text);
    return IdOk;
}

TEST_F(IoDefDbTest, APoolFileThatCannotBeWrittenIsReported) {
    ASSERT_EQ(LoadFile(Tree), 2);
    WriteRaw(IoPoolFileName, "old");
    std::filesystem::permissions(IoPoolFileName, std::filesystem::perms::owner_read);
    const auto savedBox = HostHooks.MessageBox;
    HostHooks.MessageBox = RecordBox;
    Boxes.clear();
    ResetProgramInfo();
    // Put back before the first ASSERT, which leaves the test at once when it fails and would keep
    // the recorder in place for later tests.
    HostHooks.MessageBox = savedBox;
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].find(std::string("Can't Write ") + IoPoolFileName + ": " + FileErrorText(EACCES)), std::string::npos)
        << Boxes[0];
    EXPECT_EQ(IoDefCountLines(), 0);
    // Lies in the working directory, which TearDown does not clear, and would block the pool file
    // of a later test.
    std::filesystem::remove(IoPoolFileName);
}

TEST_F(IoDefDbTest, RegisterAccessOfOddSizesDoesNothingAndInputTextIsKept) {
    EXPECT_EQ(IoDefReadRegister(0x1000, 3), 0u);
    IoDefWriteRegister(0x1000, 1, 3);
    char out[16];
    IoDefGetInput(0, out);
    EXPECT_STREQ(out, "12345678");
    // Ten characters go in and the first eight are kept.
    IoDefSetInput(0, "ABCDEFGHIJ");
    IoDefGetInput(0, out);
    EXPECT_STREQ(out, "ABCDEFGH");
    // The text outlives the test, so the initial value is restored.
    IoDefSetInput(0, "12345678");
    uint32_t value = 0;
    EXPECT_EQ(IoDefEvaluate("10", &value, 10), 0);
    EXPECT_EQ(value, 10u);
    // An incomplete expression is reported by the result alone; the shared parser's error flag
    // stays clear.
    EXPECT_EQ(IoDefEvaluate("1+", &value, 10), 1);
    EXPECT_EQ(ArgParseState.ErrorFlag, 0);
}

}  // namespace
