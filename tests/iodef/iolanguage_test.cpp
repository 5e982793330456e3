/*
 * Feeds short definition texts to the I/O definition parser and checks what each of its two stages
 * leaves behind. A load runs the structural pass, which builds the linked nodes and finds most
 * syntax errors; a detail parse then takes one node and fills field and value records that the
 * next detail parse reuses. Both stages and the scanner work through the global IoDefState, whose
 * recorded error stops further work until it is cleared. Results therefore have to be checked
 * before the next load or detail parse.
 */
#include <gtest/gtest.h>

#include "iodeffixture.h"

namespace {

using Lines = std::vector<std::string>;

// Adds a detail parse by item name to the loading and lookup helpers of the base fixture.
class IoLanguageTest : public IoDefTest {
protected:
    // Returns 0 on success and -1 on failure, like the parser. Node number 0 means the name was
    // not found; since the check does not stop the helper, the parse still runs and its result
    // reaches the caller.
    int Detail(const std::string& name) {
        uint16_t n = Find(name);
        EXPECT_NE(n, 0) << name;
        return ParseIOItemDetail(n);
    }
};

// Two tests load this text and expect exact links, levels and help positions, so adding, moving or
// renaming an item here changes the numbers they check.
const Lines TreeFile = {
    "// peripheral registers",
    "$PORT : \"Ports\" = {",
    "  P0 : \"Port 0\" = { address 0xFFFFF400; size byte; default 0x5A; read; write; }, { };",
    "  help = \"port zero\", \"the first port\";",
    "  $TIMERS : \"Timers\" = {",
    "    TM0 : \"Timer 0\" = { offset 0x10, 0x20; size word; valid 0xFF : NoRead, 0x0F; }, { };",
    "  };",
    "};",
    "/* a block comment",
    "   over two lines */",
    "CTL : \"Control\" = { address 0x100, 0x200; size long; }, { };",
    "$VIEWS : \"Views\" = { %SCREEN : \"Screen\" = { \"A\" }; };",
};

// Names are resolved to node numbers first, so the link checks hold for the structure and depend
// on fixed numbering only for the first node.
TEST_F(IoLanguageTest, StructuralPassBuildsTheTree) {
    // Set before the load because the base is added to an "offset" address while the nodes are
    // built: 0x10 becomes 0x1010 for TM0. Plain "address" values and TM0's second address, 0x20,
    // stay as written.
    TargetConfig.BasePio = 0x1000;
    ASSERT_EQ(Load(TreeFile), 0) << IoDefState.ErrorCode << " line " << IoDefState.ErrorLine;
    EXPECT_EQ(IoDefState.RootNode, 1);
    uint16_t port = Find("PORT"), p0 = Find("P0"), timers = Find("TIMERS"), tm0 = Find("TM0"), ctl = Find("CTL"),
             screen = Find("SCREEN");
    // Numbering starts at 1, which leaves 0 free to mean "no node" in the links and in lookups.
    ASSERT_EQ(port, 1);
    // Links: first child, next sibling, previous (parent for a first child).
    EXPECT_EQ(+Node(port).Flags, IoNodeGroup);
    // The unary plus passes the macro a promoted copy instead of a reference to the record's
    // member, and makes byte-sized members print as numbers.
    EXPECT_EQ(+Node(port).FirstChild, p0);
    EXPECT_EQ(+Node(p0).Previous, port);
    EXPECT_EQ(+Node(p0).Next, timers);
    EXPECT_EQ(+Node(timers).Previous, p0);
    EXPECT_EQ(+Node(timers).FirstChild, tm0);
    // Closing a group returns the chain to the group's own level: CTL follows PORT, not TM0, the
    // last node read before it.
    EXPECT_EQ(+Node(port).Next, ctl);
    EXPECT_EQ(+Node(ctl).Next, Find("VIEWS"));
    EXPECT_EQ(Node(Find("VIEWS")).FirstChild, screen);
    EXPECT_EQ(+Node(screen).Next, 0);
    // Levels count from 0 at the top: PORT is 0, TIMERS 1, TM0 2.
    EXPECT_EQ(+Node(tm0).Level, 2);
    EXPECT_EQ(+Node(port).Collapsed, 1);
    EXPECT_EQ(Str(Node(port).Title), "Ports");
    // Attributes.
    EXPECT_EQ(+Node(p0).Address, 0xFFFFF400u);
    EXPECT_EQ(+Node(p0).Size, 1);
    EXPECT_EQ(+Node(p0).DefaultValue, 0x5Au);
    EXPECT_EQ(+Node(p0).HelpLines, 2);
    // The longer of the two help strings counts: "port zero" has 9 characters, "the first port"
    // 14.
    EXPECT_EQ(+Node(p0).LongestHelpLine, 14);
    EXPECT_EQ(+Node(p0).HelpColumn, 6);
    EXPECT_EQ(+Node(p0).HelpRow, 3);
    EXPECT_EQ(+Node(tm0).Address, 0x1010u);
    EXPECT_EQ(+Node(tm0).SecondAddress, 0x20u);
    // The whole flag word is compared, so a stray extra flag fails too. The second address sets
    // one bit, the NoRead option after the valid mask the other.
    EXPECT_EQ(+Node(tm0).Flags, IoNodeSecondAddress | IoNodeNoAutoRead);
    EXPECT_EQ(+Node(tm0).ValidMask, 0xFFu);
    EXPECT_EQ(+Node(tm0).SecondValidMask, 0x0Fu);
    EXPECT_EQ(+Node(ctl).Address, 0x100u);
    EXPECT_EQ(+Node(ctl).Flags, IoNodeSecondAddress);
    EXPECT_EQ(+Node(ctl).Size, 4);
    EXPECT_EQ(+Node(screen).Flags, IoNodeLayout);
    EXPECT_GE(IoDefNodeHigh, screen);
}

TEST_F(IoLanguageTest, ScannerDetails) {
    // The file offset of an item names its identifier; a detail load there
    // re-reads it. The help offset leads to the first help string.
    ASSERT_EQ(Load(TreeFile), 0);
    uint16_t p0 = Find("P0");
    // Starting the scanner only sets the position; initialising the lexer reads the first token,
    // so it can be checked without a call for the next one.
    StartIOScanner(IoDefState.FileHandle, Node(p0).FileOffset);
    InitIOLexer();
    EXPECT_EQ(IoDefState.Token, IoTokIdent);
    EXPECT_STREQ(IoDefState.TokenText, "P0");
    StartIOScanner(IoDefState.FileHandle, Node(p0).HelpOffset);
    InitIOLexer();
    EXPECT_EQ(IoDefState.Token, IoTokString);
    EXPECT_STREQ(IoDefState.TokenText, "port zero");

    struct Case {
        std::string text;
        // Punctuation tokens are represented by their own character codes, the others by IoTok
        // constants.
        std::vector<uint16_t> tokens;
        std::vector<uint32_t> numbers;   // values of the number tokens in order
        std::string lastText;            // text of the last text token
    };
    // A leading zero does not mean octal (010 is 10), a line break inside a word joins its halves,
    // and keywords are case-sensitive. In strings, \x41 and \101 both give "A", while \x without a
    // hex digit just loses its backslash.
    const Case cases[] = {
        {"0x1F 31 010 0X10", {IoTokNumber, IoTokNumber, IoTokNumber, IoTokNumber}, {31, 31, 10, 16}, ""},
        {"0x;", {IoTokNumber}, {0}, ""},   // the prefix swallows the semicolon
        {"RE\r\nG", {IoTokIdent}, {}, "REG"},
        {"CR cr size Size", {IoTokCR, IoTokIdent, IoTokSize, IoTokIdent}, {}, "Size"},
        {"a\t// all gone\r\n/* and\r\n this */ b", {IoTokIdent, IoTokIdent}, {}, "b"},
        {"\"q\\\"\\x41\\101\\n\\xg\"", {IoTokString}, {}, "q\"AA\nxg"},
        {"[%04x\\]]", {IoTokBracketed}, {}, "%04x]"},
        {"\"\x82\xa0\" x/y", {IoTokString, IoTokIdent}, {}, "x/y"},
        {"{ } ; , ( ) - = : $ %", {'{', '}', ';', ',', '(', ')', '-', '=', ':', '$', '%'}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteRaw("scan.txt", c.text);
        int32_t h = FileOpen("scan.txt", 0);
        ASSERT_GE(h, 0);
        // An error left by earlier work would make the scanner refuse to run and the case would
        // yield no tokens.
        IoDefState.ErrorCode = 0;
        StartIOScanner(h, 0);
        InitIOLexer();
        std::vector<uint16_t> tokens;
        std::vector<uint32_t> numbers;
        std::string last;
        // The cap of 20 ends the loop if the scanner ever stops advancing; the longest case has 11
        // tokens.
        while (IoDefState.Token != IoTokEnd && !IoDefState.ErrorCode && tokens.size() < 20) {
            tokens.push_back(IoDefState.Token);
            if (IoDefState.Token == IoTokNumber) numbers.push_back(IoDefState.TokenValue);
            // Copied by length, and only when there is text, so the last text seen survives later
            // tokens without any.
            if (IoDefState.TokenLength) last.assign(IoDefState.TokenText, IoDefState.TokenLength);
            NextIOToken();
        }
        FileClose(h);
        EXPECT_EQ(IoDefState.ErrorCode, 0);
        EXPECT_EQ(tokens, c.tokens);
        EXPECT_EQ(numbers, c.numbers);
        if (!c.lastText.empty()) { EXPECT_EQ(last, c.lastText); }
    }
}

TEST_F(IoLanguageTest, RegisterDetailFillsFieldsAndValues) {
    const Lines file = {
        "R : \"Reg\" = { size long; }, {",
        "  flag : Select (7-4, 0) \"MODE\" = 0 : \"OFF\", 1 : \"ON\", 2 : \"AUTO\";",
        "  help = \"mode help\", \"second line\";",
        "  flag (4-7) \"A_VERY_LONG_FIELD_NAME\" = title : \"T1\", \"T2\", 3 : \"X\";",
        "  value (31, 33) \"COUNT\" = put : [%02x], get : [%x];",
        "  value (1) \"PLAIN\" = put : [no percent];",
        "};",
        "S : \"Other\" = { size byte; }, { value (0) \"Z\" = put : [%d]; };",
    };
    ASSERT_EQ(Load(file), 0) << IoDefState.ErrorCode << " line " << IoDefState.ErrorLine;
    ASSERT_EQ(Detail("R"), 0) << IoDefState.ErrorCode << " line " << IoDefState.ErrorLine;
    uint16_t r = Find("R");
    EXPECT_EQ(+Node(r).FieldCount, 4);
    // The longest field name decides: 22 characters plus 5 pass the 20 available by 7.
    EXPECT_EQ(+Node(r).NameOverflow, 22 + 5 - 20);

    const IoDefFieldRec& mode = Field(0);
    EXPECT_EQ(+mode.Kind, IoFieldFlagRow);
    // Bits 7 to 4 give 0xF0 and bit 0 adds 0x01. The order within a range does not matter, as the
    // next field's 4-7 shows.
    EXPECT_EQ(+mode.Mask, 0xF1u);
    EXPECT_EQ(Str(mode.Name), "MODE");
    EXPECT_EQ(+mode.Row, 4);
    EXPECT_EQ(+mode.FirstValue, 0);
    EXPECT_EQ(+mode.CurrentValue, 0);
    // One past the last value, so the field owns indices 0 to 2 and the next field's values begin
    // at 3.
    EXPECT_EQ(+mode.EndValue, 3);
    EXPECT_EQ(+mode.HelpLines, 2);
    EXPECT_EQ(+mode.LongestHelpLine, 11);
    EXPECT_EQ(+mode.HelpRow, 5);
    struct ValueCase {
        uint16_t index, column;
        uint32_t value;
        const char* name;
        uint16_t next;
    };
    // Values of a row field sit side by side, each starting two columns after the previous name
    // ends: 0 + 3 + 2 = 5, then 5 + 2 + 2 = 9. A next of 0 marks the last value, whose link is not
    // compared.
    const ValueCase values[] = {{0, 0, 0, "OFF", 1}, {1, 5, 1, "ON", 2}, {2, 9, 2, "AUTO", 0}};
    for (const ValueCase& v : values) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(+Value(v.index).Column, v.column);
        EXPECT_EQ(+Value(v.index).Value, v.value);
        EXPECT_EQ(Str(Value(v.index).Name), v.name);
        EXPECT_EQ(+Value(v.index).Row, 4);
        if (v.next) { EXPECT_EQ(+Value(v.index).Next, v.next); }
    }

    const IoDefFieldRec& titled = Field(1);
    EXPECT_EQ(+titled.Kind, IoFieldFlag);
    EXPECT_EQ(+titled.Mask, 0xF0u);
    EXPECT_EQ(+titled.TitleRow, 5);
    // The two title lines take rows 5 and 6, which pushes the value to row 7.
    EXPECT_EQ(+titled.Row, 7);
    // Title lines are stored in one string, each preceded by its length. A title starting with a
    // hex digit would be swallowed by the \x02 escape in this literal.
    EXPECT_EQ(std::string(Str(titled.Title)), std::string("\x02T1\x02T2"));
    EXPECT_EQ(+Value(3).Row, 7);
    EXPECT_EQ(+titled.FirstValue, 3);
    EXPECT_EQ(+titled.EndValue, 4);

    EXPECT_EQ(+Field(2).Kind, IoFieldValue);
    // Bit 31 gives 0x80000000; 33 wraps to bit 1 and gives 0x2.
    EXPECT_EQ(+Field(2).Mask, 0x80000002u);   // bit numbers taken modulo 32
    EXPECT_EQ(+Field(2).Row, 8);
    // Only the put format is rewritten, to take a long and print capitals; the get format keeps
    // its text.
    EXPECT_EQ(Str(Field(2).PutFormat), "%02lX");
    EXPECT_EQ(Str(Field(2).GetFormat), "%x");
    EXPECT_EQ(Str(Field(3).PutFormat), "no percent");

    // The next detail load starts again at index 0 and replaces the strings.
    ASSERT_EQ(Detail("S"), 0);
    EXPECT_EQ(Node(Find("S")).FieldCount, 1);
    // R keeps its count although the field records now belong to S, so a count alone does not show
    // whose fields are loaded.
    EXPECT_EQ(+Node(r).FieldCount, 4);
    EXPECT_EQ(Str(Field(0).PutFormat), "%ld");
    EXPECT_EQ(+Field(0).Row, 4);
}

// CR places nothing and yields no record: six entries give five items. It moves to the next row
// and back to column 1, from where each item starts after the widths before it: 1 + 1 = 2, then 2
// + 3 = 5.
TEST_F(IoLanguageTest, LayoutDetailPlacesItems) {
    ASSERT_EQ(Load({"%L : \"Layout\" = { \"A\", str(0, 4), CR, \"B\", strd(7, 3), str(1, 2), };"}), 0)
        << IoDefState.ErrorCode;
    ASSERT_EQ(Detail("L"), 0) << IoDefState.ErrorCode;
    uint16_t l = Find("L");
    EXPECT_EQ(+Node(l).FieldCount, 5);
    // An index into the items, not a count; "strd" items do not qualify.
    EXPECT_EQ(+Node(l).FirstStrItem, 1);
    struct Case {
        uint16_t kind, row, column, width, argument;
        const char* text;
    };
    const Case cases[] = {
        {IoItemText, 0, 1, 1, 0, "A"}, {IoItemStr, 0, 2, 4, 0, ""}, {IoItemText, 1, 1, 1, 0, "B"},
        {IoItemStrd, 1, 2, 3, 7, ""},  {IoItemStr, 1, 5, 2, 1, ""},
    };
    for (uint16_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        EXPECT_EQ(+Field(i).Kind, c.kind);
        EXPECT_EQ(+Field(i).Row, c.row);
        EXPECT_EQ(+Field(i).Column, c.column);
        EXPECT_EQ(+Field(i).Width, c.width);
        EXPECT_EQ(+Field(i).ItemArgument, c.argument);
        if (*c.text) { EXPECT_EQ(Str(Field(i).Name), c.text); }
    }
}

TEST_F(IoLanguageTest, MalformedFilesRecordTheFirstErrorWithItsLine) {
    struct Case {
        const char* what;
        Lines file;
        uint16_t code, argument, line;
    };
    const std::string longString = "\"" + std::string(129, 's') + "\"";
    const Case cases[] = {
        {"empty file", {"// nothing", ""}, IoErrNoItems, 0, 2},
        {"only inactive text", {"#if 0", "R : \"r\" = { size byte; }, { };", "#endif"}, IoErrNoItems, 0, 3},
        {"unclosed register block", {"R : \"r\" = { size byte;", ""}, IoErrSyntax, 0, 2},
        {"unclosed group", {"$G : \"g\" = {", "R : \"r\" = { size byte; }, { };"}, IoErrMissing, '}', 2},
        {"empty group", {"$G : \"g\" = { };"}, IoErrSyntax, 0, 1},
        {"missing semicolon", {"R : \"r\" = { size byte }, { };"}, IoErrMissing, ';', 1},
        {"bad number", {"R : \"r\" = { address zz; }, { };"}, IoErrSyntax, 0, 1},
        {"bad size", {"R : \"r\" = {", " size 2; }, { };"}, IoErrSyntax, 0, 2},
        {"valid option not N", {"R : \"r\" = { valid 1 : Xx, 2; }, { };"}, IoErrSyntax, 0, 1},
        {"flag option not S", {"R : \"r\" = { size byte; }, { flag : Q (0) \"F\" = 0 : \"a\"; };"}, IoErrSyntax, 0, 1},
        {"bit list without number", {"R : \"r\" = { size byte; }, { value (x) \"F\" = put : [a]; };"}, IoErrSyntax, 0, 1},
        {"string of 129 characters", {"R : \"r\" = { size byte; }, { };", "help = " + longString + ";"}, IoErrLongString, 0, 2},
        {"unclosed string", {"R : \"r", "\" = { size byte; }, { };", "S : \"oops = { size byte; }, { };"}, IoErrMissing, '"', 3},
        {"trailing garbage", {"R : \"r\" = { size byte; }, { };", "}"}, IoErrSyntax, 0, 2},
        {"directive left by the preprocessor", {"R : \"r\" = { size byte; }, { };", "#if(A)", "#endif"}, IoErrSyntax, 0, 2},
        {"overlong line", {"R : \"r\" = { size byte; }, { };", std::string(1100, ' ') + "x"}, IoErrLongString, 0, 2},
        {"layout not first in its block", {"R : \"r\" = { size byte; }, { };", "%L : \"l\" = { };"}, IoErrSyntax, 0, 2},
    };
    // An error names the line of the token it is about (the string's first
    // line for one not closed); the end of the file is named by the file's
    // last line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case left its error recorded, so this one can report its own only because a
        // load starts afresh.
        EXPECT_EQ(Load(c.file), -1);
        EXPECT_EQ(IoDefState.ErrorCode, c.code);
        EXPECT_EQ(IoDefState.ErrorArgument, c.argument);
        EXPECT_EQ(IoDefState.ErrorLine, c.line);
        // Once an error is recorded the scanner and the rules refuse to run.
        EXPECT_EQ(NextIOToken(), -1);
        EXPECT_EQ(ParseIORegister(1, 0), -1);
    }
}

TEST_F(IoLanguageTest, DetailErrorsShowOnlyWhenTheItemIsLoaded) {
    ASSERT_EQ(Load({"$G : \"g\" = { A : \"a\" = { size byte; }, {", "  help = \"early\";", "}; };",
                    "B : \"b\" = { size byte; }, { };"}),
              0);
    // The fault in A's block does not keep its neighbour from loading.
    EXPECT_EQ(Detail("B"), 0);
    EXPECT_EQ(Detail("A"), -1);
    EXPECT_EQ(IoDefState.ErrorCode, IoErrSyntax);
    EXPECT_EQ(IoDefState.ErrorLine, 2);   // counted from the item's name
    // Without this the recorded syntax error would stand and the next check could not see the
    // internal error.
    IoDefState.ErrorCode = 0;
    EXPECT_EQ(ParseIOItemDetail(Find("G")), -1);   // a group has no detail
    EXPECT_EQ(IoDefState.ErrorCode, IoErrInternal);
    IoDefState.ErrorCode = 0;
    EXPECT_EQ(ParseIOItemDetail(999), -1);
    EXPECT_EQ(IoDefState.ErrorCode, IoErrInternal);
}

TEST_F(IoLanguageTest, MoreNodesThanThePoolHoldsStopTheLoad) {
    std::string text;
    // One-character titles keep the string pool from filling first, which would report the same
    // error code.
    for (int i = 0; i < 8300; ++i) text += "R" + std::to_string(i) + " : \"r\" = { size byte; }, { };\r\n";
    EXPECT_EQ(LoadBytes(text), -1);
    EXPECT_EQ(IoDefState.ErrorCode, IoErrTooLarge);
    // The next free number may be one past the capacity, since nodes are numbered from 1.
    EXPECT_LE(IoDefState.NextNode, IoPoolPages * IoNodesPerPage + 1);
}

}  // namespace
