// Definition files at the database's limits and past them: pools that fill
// up, lines past 65,535, errors of a detail load named by the file's line,
// registers without a width, last lines without a line end, a full symbol
// table, pools lost across a store reset, and input text cut between the
// bytes of a double-byte character.
#include <gtest/gtest.h>

#include <cstring>

#include "iodef/iodefdb.h"
#include "iodeffixture.h"

namespace {

using Lines = std::vector<std::string>;

class IoDefLimitsTest : public IoDefTest {
protected:
    void SetUp() override {
        IoDefTest::SetUp();
        savedChip_ = TargetCaps.ChipCode;
    }
    void TearDown() override {
        TargetCaps.ChipCode = savedChip_;
        IoDefClose();
        std::error_code ignored;
        std::filesystem::remove("DLVV850E2.IO", ignored);
        std::filesystem::remove_all(IoPoolFileName, ignored);
        IoDefTest::TearDown();
    }
    // The file through the database's own load (chip 120: "DLVV850E2.IO").
    uint16_t LoadFile(const std::string& bytes) {
        WriteRaw("DLVV850E2.IO", bytes);
        TargetCaps.ChipCode = 120;
        return IoDefLoad();
    }
    int Detail(const std::string& name) {
        const uint16_t n = Find(name);
        EXPECT_NE(n, 0) << name;
        return ParseIOItemDetail(n);
    }
    static std::string Registers(int count, size_t titleLength) {
        const std::string title(titleLength, 't');
        std::string text;
        for (int i = 0; i < count; ++i) text += "R" + std::to_string(i) + " : \"" + title + "\" = { size byte; }, { };\r\n";
        return text;
    }
    uint16_t savedChip_ = 0;
};

TEST_F(IoDefLimitsTest, AFullStringPoolEndsTheLoadAtTheLineOfTheItemThatFoundNoRoom) {
    // About 1 MB of names and titles, under the node limit: one register a line.
    EXPECT_EQ(LoadBytes(Registers(8000, 120)), -1);
    EXPECT_EQ(IoDefState.ErrorCode, IoErrTooLarge);
    EXPECT_GT(IoDefState.ErrorLine, 1000u);
    EXPECT_EQ(IoDefState.ErrorLine, IoDefState.NextNode - 1u);
    // What was stored before stands as written.
    EXPECT_EQ(Str(Node(1).Name), "R0");
    EXPECT_EQ(Str(Node(IoDefState.NextNode - 2).Name), "R" + std::to_string(IoDefState.NextNode - 3));

    // Names and titles that fill all but the last page: the tree loads, and
    // a register's detail still finds room for its strings.
    std::string text = Registers(4300, 100);
    text += "LAST : \"last\" = { size long; }, {\r\n";
    for (int i = 0; i < 200; ++i)
        text += "  flag (" + std::to_string(i % 32) + ") \"FIELD" + std::to_string(i) + "\" = 0 : \"" +
                std::string(60, 'a') + "\", 1 : \"" + std::string(60, 'b') + "\";\r\n";
    text += "};\r\n";
    ASSERT_EQ(LoadBytes(text), 0) << IoDefState.ErrorCode << " line " << IoDefState.ErrorLine;
    EXPECT_GE(IoDefPools.MarkPage, IoPoolPages - 2);
    ASSERT_EQ(Detail("LAST"), 0) << IoDefState.ErrorCode;
    EXPECT_EQ(+Node(Find("LAST")).FieldCount, 200);
    EXPECT_EQ(Str(Value(399).Name), std::string(60, 'b'));
}

TEST_F(IoDefLimitsTest, MoreNodesThanThePoolHoldsSayTheFileIsTooLarge) {
    EXPECT_EQ(LoadBytes(Registers(8300, 1)), -1);
    EXPECT_EQ(IoDefState.ErrorCode, IoErrTooLarge);
    EXPECT_EQ(IoDefState.ErrorLine, IoPoolPages * IoNodesPerPage);
}

TEST_F(IoDefLimitsTest, ErrorsNameTheFilesLineAlsoInADetailLoadAndPast65535) {
    struct Case {
        const char* what;
        size_t blankLines;   // before the items
        uint32_t line;       // of the error, in the file
    };
    // A field help before the first field is found when the detail loads.
    const Case cases[] = {
        {"registers from line 12", 11, 14},
        {"a register past line 65,536", 70000, 70003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        for (size_t i = 0; i < c.blankLines; ++i) text += "// comment\r\n";
        text += Dos({"OK : \"ok\" = { size byte; }, { flag (0) \"F\" = 0 : \"a\", 1 : \"b\"; };",
                     "BAD : \"bad\" = { size byte; }, {",
                     "  help = \"early\";",
                     "  flag (0) \"F\" = 0 : \"a\", 1 : \"b\";",
                     "};"});
        ASSERT_EQ(LoadBytes(text), 0);
        EXPECT_EQ(Detail("OK"), 0);
        EXPECT_EQ(Detail("BAD"), -1);
        EXPECT_EQ(IoDefState.ErrorCode, IoErrSyntax);
        EXPECT_EQ(IoDefState.ErrorLine, c.line);
    }

    // The structural pass counts past 65,535 too.
    std::string text(70004 * 2, '\r');
    for (size_t i = 1; i < text.size(); i += 2) text[i] = '\n';
    text += "R : \"r\" = { size 2; }, { };\r\n";
    EXPECT_EQ(LoadBytes(text), -1);
    EXPECT_EQ(IoDefState.ErrorCode, IoErrSyntax);
    EXPECT_EQ(IoDefState.ErrorLine, 70005u);
}

TEST_F(IoDefLimitsTest, ARegisterWithoutSizeIsRefusedAtItsLine) {
    EXPECT_EQ(Load({"$G : \"g\" = {", "  A : \"a\" = { size byte; }, { };", "  B : \"b\" = { address 4; }, {",
                    "    value (7-0) \"V\" = put : [%x];", "  };", "};"}),
              -1);
    EXPECT_EQ(IoDefState.ErrorCode, IoErrNoSize);
    EXPECT_EQ(IoDefState.ErrorLine, 3u);
    // A layout has no width.
    EXPECT_EQ(Load({"%L : \"l\" = { \"text\", str(0, 4), };"}), 0);
}

// A field's bits lie inside its register's width; one beyond it is refused
// at the field's line when the file is loaded.
TEST_F(IoDefLimitsTest, AFieldBeyondItsRegistersWidthIsRefusedAtItsLine) {
    struct Case {
        const char* Size;
        const char* Field;
        int Result;
    } cases[] = {
        {"byte", "value (7-0) \"V\" = put : [%x];", 0},
        {"byte", "value (15-8) \"V\" = put : [%x];", -1},
        {"byte", "flag (8) \"F\" = 0 : \"a\", 1 : \"b\";", -1},
        {"byte", "flag (0, 9) \"F\" = 0 : \"a\", 1 : \"b\";", -1},
        {"word", "value (15-8) \"V\" = put : [%x];", 0},
        {"word", "value (16) \"V\" = put : [%x];", -1},
        {"long", "value (31-0) \"V\" = put : [%x];", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Size) + " " + c.Field);
        EXPECT_EQ(Load({"$G : \"g\" = {", std::string("  R : \"r\" = { size ") + c.Size + "; address 10; }, {",
                        std::string("    ") + c.Field, "  };", "};"}),
                  c.Result);
        if (c.Result) {
            EXPECT_EQ(IoDefState.ErrorCode, IoErrFieldWidth);
            EXPECT_EQ(IoDefState.ErrorLine, 3u);
        }
    }
}

TEST_F(IoDefLimitsTest, ALastLineWithoutALineEndIsRead) {
    EXPECT_EQ(LoadBytes("$G : \"g\" = {\nR : \"r\" = { size byte; }, { };\n};"), 0)
        << IoDefState.ErrorCode << " line " << IoDefState.ErrorLine;
    EXPECT_EQ(LoadBytes("R : \"r\" = { size byte; }, { };\r\nS : \"s\" = { size word; }, { };"), 0);
    EXPECT_EQ(+Node(Find("S")).Size, 2);
}

TEST_F(IoDefLimitsTest, AFullSymbolTableIsReportedAsSuchAtItsLine) {
    Lines lines;
    for (int i = 0; i < 101; ++i) lines.push_back("#define S" + std::to_string(i) + " " + std::to_string(i));
    lines.push_back("R : \"r\" = { size byte; }, { };");
    EXPECT_EQ(LoadFile(Dos(lines)), 0);
    uint16_t argument = 0;
    uint32_t line = 0;
    EXPECT_EQ(IoDefError(&argument, &line), IoErrSymbolsFull);
    EXPECT_EQ(line, 100u);   // the chip's symbol took the first place
    EXPECT_EQ(argument, 0);
}

TEST_F(IoDefLimitsTest, PoolsThatCannotBeKeptAcrossAStoreResetLeaveAReason) {
    ASSERT_EQ(LoadFile(Dos({"R : \"r\" = { size byte; }, { };"})), 1);
    // The pool file cannot be created: a directory has its name.
    std::filesystem::create_directory(IoPoolFileName);
    ResetProgramInfo();
    EXPECT_EQ(IoDefCountLines(), 0);
    uint16_t argument = 0;
    uint32_t line = 0;
    EXPECT_EQ(IoDefError(&argument, &line), IoErrPoolsLost);
    // A new load brings the definitions back.
    std::filesystem::remove(IoPoolFileName);
    EXPECT_EQ(LoadFile(Dos({"R : \"r\" = { size byte; }, { };"})), 1);
    EXPECT_EQ(IoDefError(&argument, &line), 0);
}

TEST_F(IoDefLimitsTest, TextIsCutBeforeADoubleByteCharacterThatWouldNotFit) {
    // "a" and three double-byte characters of code page 932.
    const std::string text = "a\x82\xA0\x82\xA6\x82\xA8\x82\xAA";
    struct Case {
        size_t max, length;
    };
    for (const Case& c : {Case{1, 1}, Case{2, 1}, Case{3, 3}, Case{4, 3}, Case{8, 7}, Case{9, 9}, Case{20, 9}})
        EXPECT_EQ(IoTextCutLength(text.data(), text.size(), c.max), c.length) << c.max;
    IoDefSetInput(0, text.c_str());
    char out[16];
    IoDefGetInput(0, out);
    EXPECT_EQ(std::string(out), text.substr(0, 7));
    IoDefSetInput(0, "12345678");
}

}  // namespace
