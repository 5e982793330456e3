// The detail pane with definitions it had not seen: views larger than the
// grid scrolled by key, registers never read, value boxes of wide fields,
// flag fields holding no named value, double-byte input text, and the error
// line's texts for what the string table does not name.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "base/strings.h"
#include "ioviewfixture.h"

namespace {

class IoViewLimitsTest : public IoViewTest {
protected:
    void Key(uint16_t key, uint16_t modifiers = 0) {
        IoInfoKeyDown(key, modifiers);
        IoInfoKeyUp(key, modifiers);
    }

    // What the pane shows, cell for cell, played from the runs it was
    // handed: a run paints its cells; nothing else changes a cell (a scroll
    // moves no pixels).
    struct Screen {
        int Rows, Columns;
        std::vector<std::string> Cells;
    };
    Screen NewScreen() {
        Screen s{IoInfoVisibleRows() + 1, IoInfoVisibleColumns() + 2, {}};
        s.Cells.assign(static_cast<size_t>(s.Rows), std::string(static_cast<size_t>(s.Columns), ' '));
        return s;
    }
    void Play(Screen& s) {
        for (const IoPaintRun& run : runs) {
            const int row = run.Y / IoInfo.LineHeight, column = run.X / IoInfo.CharWidth;
            for (size_t k = 0; k < run.Text.size(); ++k)
                if (row >= 0 && row < s.Rows && column + static_cast<int>(k) >= 0 && column + static_cast<int>(k) < s.Columns)
                    s.Cells[static_cast<size_t>(row)][static_cast<size_t>(column) + k] = run.Text[k];
        }
        runs.clear();
    }
    // Every whole cell of the pane shows the grid's cell at the origin, or a
    // blank beyond the grid.
    ::testing::AssertionResult Consistent(const Screen& s) {
        for (int r = 0; r < IoInfoVisibleRows(); ++r)
            for (int c = 0; c < IoInfoVisibleColumns(); ++c) {
                const int row = IoInfo.VScroll + r, column = IoInfo.HScroll + c;
                const char want = row < IoGridRows && column < IoGridColumns
                                      ? static_cast<char>(IoInfo.Chars[static_cast<size_t>(row) * IoGridColumns + column])
                                      : ' ';
                if (s.Cells[static_cast<size_t>(r)][static_cast<size_t>(c)] != want)
                    return ::testing::AssertionFailure()
                           << "cell " << r << "," << c << " of the pane at origin " << IoInfo.HScroll << ","
                           << IoInfo.VScroll << " shows '" << s.Cells[static_cast<size_t>(r)][static_cast<size_t>(c)]
                           << "' for '" << want << "'";
            }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(IoViewLimitsTest, ViewsLargerThanTheGridScrollConsistentlyToTheirEdge) {
    std::vector<std::string> file = {"TALL : \"tall\" = { address 0xFFFFF600; size long; }, {"};
    for (int i = 0; i < 3000; ++i)
        file.push_back("  flag (" + std::to_string(i % 32) + ") \"F" + std::to_string(i) + "\" = 0 : \"no\", 1 : \"yes\";");
    file.push_back("};");
    file.push_back("WIDE : \"wide\" = { address 0xFFFFF604; size word; }, {");
    file.push_back("  flag : S (8-0) \"W\" =");
    for (int i = 0; i < 400; ++i)
        file.push_back("    " + std::to_string(i) + " : \"v" + std::to_string(i) + "\"" + (i < 399 ? "," : ";"));
    file.push_back("};");
    WriteBytes(0xFFFFF604, {0, 0});
    Open(file);
    IoViewState.DetailFocus = 1;

    runs.clear();
    SelectName("TALL");
    Screen screen = NewScreen();
    Play(screen);
    ASSERT_TRUE(Consistent(screen));
    EXPECT_EQ(IoInfo.ContentHeight, IoGridRows);   // the grid ends the view
    // Down through the fields, past the last row the grid holds.
    for (int i = 0; i < 220; ++i) {
        Key(IoKeyDown);
        Play(screen);
        ASSERT_TRUE(Consistent(screen)) << "after Down " << i + 1;
    }
    EXPECT_EQ(IoInfo.VScroll, IoGridRows - IoInfoVisibleRows());
    // And back up by the scroll bar's page.
    IoInfoVScroll(IoScrollPageUp, 0);
    Play(screen);
    EXPECT_TRUE(Consistent(screen));

    // Left from the first of 400 values wraps to the last, on a row below
    // (the list takes as many rows as it needs), and shows it.
    SelectName("WIDE");
    IoViewState.DetailFocus = 1;
    Play(screen);
    ASSERT_TRUE(Consistent(screen));
    Key(IoKeyLeft);
    Play(screen);
    EXPECT_TRUE(Consistent(screen));
    const IoDefValueRec last = *IoDefValueName(IoDefField(0)->EndValue - 1);
    EXPECT_EQ(IoDefField(0)->CurrentValue, IoDefField(0)->EndValue - 1);
    EXPECT_GT(last.Row, IoFirstFieldRow);
    EXPECT_GE(last.Row, IoInfo.VScroll);
    EXPECT_LT(last.Row, IoInfo.VScroll + IoInfoVisibleRows());
    EXPECT_GE(IoFieldValueColumn + last.Column, IoInfo.HScroll);
    EXPECT_LE(IoFieldValueColumn + last.Column + 4, IoInfo.HScroll + IoInfoVisibleColumns());
    Key(IoKeyRight);
    Play(screen);
    EXPECT_TRUE(Consistent(screen));
    EXPECT_EQ(IoInfo.VScroll, 0);   // the first value's row at the top
    EXPECT_LE(IoInfo.HScroll, IoFieldValueColumn);
}

// A row field whose names are wider than the grid: the names that do not fit
// go on further rows, every one drawn, reached by the keys and the mouse;
// the fields below move down. A value whose row lies past the grid's last
// row has no cell and is never selected.
TEST_F(IoViewLimitsTest, RowFieldValuesWiderThanTheGridWrapOntoRowsTheyCanBeSelectedIn) {
    const auto names = [](int count) {
        std::string values;
        for (int i = 0; i < count; ++i)
            values += std::to_string(i) + " : \"VALUE_NAME_LONG_" + (i < 10 ? "0" : "") + std::to_string(i) + "\"" +
                      (i < count - 1 ? ", " : ";");
        return values;
    };
    std::vector<std::string> file = {"WIDE : \"wide\" = { address 0xFFFFF600; size word; }, {",
                                     "  flag : S (3-0) \"MODE\" = " + names(12),
                                     "  flag : S (5-4) \"NEXT\" = 0 : \"OFF\", 1 : \"ON\";",
                                     "};",
                                     "FAR : \"far\" = { address 0xFFFFF604; size long; }, {"};
    // 194 fields take rows 4 to 197; the row field's 36 names take rows 198 to 201.
    for (int i = 0; i < 194; ++i) file.push_back("  value (31) \"F" + std::to_string(i) + "\" = put : [%x];");
    file.push_back("  flag : S (5-0) \"LAST\" = " + names(36));
    file.push_back("};");
    Open(file);
    WriteBytes(0xFFFFF600, {0, 0});
    WriteBytes(0xFFFFF604, {0, 0, 0, 0});
    IoViewState.DetailFocus = 1;
    SelectName("WIDE");
    std::vector<std::string> view = View();
    // Nine names of 18 characters fit from column 20; three wrap under the first.
    ASSERT_GE(view.size(), 7u);
    EXPECT_EQ(view[4].substr(20 + 8 * 20, 18), "VALUE_NAME_LONG_08");
    EXPECT_EQ(view[5].substr(20, 18 + 2 + 18 + 2 + 18), "VALUE_NAME_LONG_09  VALUE_NAME_LONG_10  VALUE_NAME_LONG_11");
    EXPECT_EQ(view[6].substr(2, 4), "NEXT");
    EXPECT_EQ(IoDefField(1)->Row, 6);

    // Right from the first value through all twelve reaches the last; it is highlighted.
    for (int i = 0; i < 11; ++i) Key(IoKeyRight);
    EXPECT_EQ(SelectedIORegister.Node.DefaultValue & 0xF, 11u);
    EXPECT_EQ(View()[5].substr(60, 18), "VALUE_NAME_LONG_11");
    EXPECT_EQ(IoInfo.Attrs[5 * IoGridColumns + 60], IoAttrHighlight);
    EXPECT_GE(IoInfo.HScroll + IoInfoVisibleColumns(), 60 + 18);
    Key(IoKeyRight);   // and on to the first again
    EXPECT_EQ(SelectedIORegister.Node.DefaultValue & 0xF, 0u);
    Key(IoKeyLeft);
    EXPECT_EQ(SelectedIORegister.Node.DefaultValue & 0xF, 11u);
    Key(IoKeyLeft);
    EXPECT_EQ(SelectedIORegister.Node.DefaultValue & 0xF, 10u);
    // A click on the last name's cell takes it.
    Key(IoKeyRight);
    Key(IoKeyRight);
    ASSERT_EQ(SelectedIORegister.Node.DefaultValue & 0xF, 0u);
    IoInfoScrollGridTo(false, 0, 0);
    IoInfoLButtonDown(X(65), Y(5));
    EXPECT_EQ(SelectedIORegister.Node.DefaultValue & 0xF, 11u);

    // FAR's last field: Right and Left go round the names on rows 198 and
    // 199 only (eighteen of them), never to one beyond the grid.
    SelectName("FAR");
    IoViewState.DetailFocus = 1;
    for (int i = 0; i < 194; ++i) Key(IoKeyDown);
    ASSERT_EQ(SelectedIORegister.Node.FirstStrItem, 194);
    std::set<uint32_t> seen;
    for (int i = 0; i < 40; ++i) {
        Key(i < 20 ? IoKeyRight : IoKeyLeft);
        const uint32_t value = SelectedIORegister.Node.DefaultValue & 0x3F;
        seen.insert(value);
        EXPECT_LT(IoDefValueName(IoDefField(194)->FirstValue + value)->Row, IoGridRows) << "value " << value;
    }
    EXPECT_EQ(seen.size(), 18u);
}

TEST_F(IoViewLimitsTest, AValueNeverReadIsNotWrittenUntilTheUserEntersOne) {
    std::vector<std::string> status;
    IoViewHooks.Status = [&status](const std::string& text) { status.push_back(text); };
    WriteBytes(0xFFFFF500, {0x55, 0, 0, 0});
    Open(ViewFile);
    SelectName("SEC");
    ASSERT_EQ(View()[2].substr(11, 8), "????????");
    NewLogLines();
    // WR pressed and released over it, and the menu's write: both refused.
    IoInfoLButtonDown(X(22), Y(2));
    IoInfoLButtonUp(X(22), Y(2));
    menuAnswers = {IoCtxWrite};
    IoInfoRButtonDown(X(5), Y(5));
    EXPECT_EQ(Count(NewLogLines(), "HvxWriteMemory"), 0);
    EXPECT_EQ(ReadBytes(0xFFFFF500, 1)[0], 0x55);
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(status[0], CoreText(IoNotReadWriteText));
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(View()[2].substr(11, 8), "????????");

    // A value entered is the user's: WR writes it.
    menuAnswers = {1};
    typed = {"11223344"};
    IoInfoLButtonDown(X(11), Y(2));
    IoInfoLButtonDown(X(22), Y(2));
    IoInfoLButtonUp(X(22), Y(2));
    EXPECT_EQ(ReadBytes(0xFFFFF500, 4), (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11}));
    EXPECT_EQ(status.size(), 2u);
}

TEST_F(IoViewLimitsTest, AValueBoxTakesTheWidestValueOfItsFieldAndRefusesLongerTexts) {
    WriteBytes(0xFFFFF600, {0, 0});
    Open({"W : \"w\" = { address 0xFFFFF600; size word; }, {",
          "  value (15-0) \"DEC\" = put : [%d], get : [D:];",
          "  value (15-8) \"HIGH\" = put : [%x], get : [H:8-15];",
          "};"});
    SelectName("W");
    ASSERT_EQ(View()[4].substr(20, 1), "0");
    // "0" is shown; 65535 fits the field.
    menuAnswers = {1};
    typed = {"200"};
    IoInfoLButtonDown(X(20), Y(4));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_GE(boxes[0].MaxLength, 5);
    EXPECT_GE(boxes[0].Width, 6);
    EXPECT_EQ(+SelectedIORegister.Node.DefaultValue, 200u);
    // A text longer than the box admits is refused, not cut; the box stays open.
    menuAnswers = {1};
    typed = {std::string(boxes[0].MaxLength + 1u, '0') + "7", "65535"};
    IoInfoLButtonDown(X(20), Y(4));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(+SelectedIORegister.Node.DefaultValue, 0xFFFFu);

    // A field typed shifted by 8: 0x10 and more take four digits.
    menuAnswers = {1};
    typed = {"1000"};
    IoInfoLButtonDown(X(20), Y(5));
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_GE(boxes[2].MaxLength, 4);
    EXPECT_EQ(+SelectedIORegister.Node.DefaultValue, 0x10FFu);
}

TEST_F(IoViewLimitsTest, AFlagFieldHoldingNoNamedValueChecksNoneAndACancelChangesNothing) {
    std::vector<std::vector<IoMenuItem>> offered;
    IoViewHooks.TrackValueMenu = [&offered](int32_t, int32_t, const std::vector<IoMenuItem>& items,
                                            const std::vector<uint16_t>&) {
        offered.push_back(items);
        return -1;
    };
    WriteBytes(0xFFFFF400, {0x30});   // MODE's bits hold 6: no value has that name
    Open(ViewFile);
    itemCount = IoTreeToggleLine(0, itemCount);
    SelectName("P0");
    IoViewState.DetailFocus = 1;
    EXPECT_EQ(View()[4].substr(20, std::strlen(CoreText(IoReservedValueText))), CoreText(IoReservedValueText));
    // By key and by a click on the text shown: no entry checked; cancelled, the value stays.
    Key(IoKeyRight);
    IoInfoLButtonDown(X(21), Y(4));
    ASSERT_EQ(offered.size(), 2u);
    for (const auto& items : offered) {
        ASSERT_EQ(items.size(), 3u);
        for (const IoMenuItem& item : items) EXPECT_FALSE(item.Checked) << item.Text;
    }
    EXPECT_EQ(+SelectedIORegister.Node.DefaultValue, 0x30u);
    EXPECT_EQ(IoInfo.Changed, 0);

    // A named value is checked.
    WriteBytes(0xFFFFF400, {0x5A});
    menuAnswers = {IoCtxRead};
    IoInfoRButtonDown(X(5), Y(5));
    Key(IoKeyRight);
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_TRUE(offered[2].at(1).Checked);
}

TEST_F(IoViewLimitsTest, ALayoutSlotShowsOnlyWholeDoubleByteCharacters) {
    Open(ViewFile);
    itemCount = IoTreeToggleLine(LineOf("VIEWS"), itemCount);
    // "a", then two double-byte characters of code page 932.
    const std::string a = "\x82\xA0", e = "\x82\xA6";
    IoDefSetInput(0, ("a" + a + e).c_str());
    SelectName("FORM");
    const std::vector<std::string> view = View();
    ASSERT_EQ(view.size(), 3u);
    EXPECT_EQ(view[0], " Name:a" + a + "  a" + a);   // slots of 4 and 3
    EXPECT_EQ(view[1].substr(0, 6), " Id:a ");       // a slot of 2
    EXPECT_EQ(view[2].substr(0, 6), " a" + a + e);   // a slot of 5
    IoDefSetInput(0, "12345678");
}

TEST_F(IoViewLimitsTest, ErrorLinesNameWhatTheStringTableDoesNot) {
    LoadStringTable();
    struct Case {
        const char* what;
        std::vector<std::string> file;
        std::string text;
    };
    const Case cases[] = {
        {"no size", {"R : \"r\" = { address 1; }, { };"}, std::string("DLVV850E2.IO:1: ") + CoreText("size の指定がありません")},
        {"a UTF-8 file",
         {"R : \"\xE3\x81\x82\" = { size byte; }, { };", "S : \"s\" = { size byte; }, { };"},
         "(" + std::string(CoreText("ファイルはUTF-8のようです。シフトJIS(CP932)で保存してください")) + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.file, true);
        EXPECT_EQ(itemCount, 0u);
        errors.clear();
        IoInfoRedraw(false);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.text), std::string::npos) << errors[0];
        IoTreeClose();
    }

    // No file: its name and the directory looked in.
    std::filesystem::remove(dir / "DLVV850E2.IO");
    uint32_t top;
    itemCount = IoTreeOpen(&top);
    errors.clear();
    IoInfoRedraw(false);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], std::string("DLVV850E2.IO: ") + LoadString(1383) + " (" + IoDefDirectory() + ")");
    EXPECT_NE(IoDefDirectory().find(dir.filename().string()), std::string::npos);
}

TEST_F(IoViewLimitsTest, DefinitionFilesThatCannotBeReadSayWhatIsWrongAndWhere) {
    LoadStringTable();
    const std::string longHelp = "help = \"" + std::string(1100, 'x') + "\";";
    std::string deep;
    for (int i = 0; i < 150; ++i) deep += "#if 1\r\n";
    deep += "R : \"r\" = { size byte; }, { };\r\n";
    for (int i = 0; i < 150; ++i) deep += "#endif\r\n";
    // A register in UTF-16, little-endian with its byte-order mark, and
    // big-endian without one.
    const std::string ascii = "R : \"r\" = { size byte; }, { };\r\n";
    std::string utf16le = "\xFF\xFE", utf16be;
    for (char c : ascii) {
        utf16le += c;
        utf16le += '\0';
        utf16be += '\0';
        utf16be += c;
    }
    const std::string utf16Hint = CoreText(" (ファイルはUTF-16のようです。シフトJIS(CP932)で保存してください)");
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;     // the whole line, or its end (`tail`)
        bool tail;
    };
    const Case cases[] = {
        {"a line longer than the line buffer",
         "R : \"r\" = { size byte; }, { };\r\n" + longHelp + "\r\nS : \"s\" = { size byte; }, { };\r\n",
         "DLVV850E2.IO:2: " + std::string(CoreText("行が長過ぎます (1行1023バイトまで)")), false},
        {"a long line among comments", "// a\r\n// " + std::string(1100, 'c') + "\r\n" + ascii,
         "DLVV850E2.IO:2: " + std::string(CoreText("行が長過ぎます (1行1023バイトまで)")), false},
        {"150 nested #if", deep,
         "DLVV850E2.IO:99: " + std::string(CoreText("#if の入れ子が深過ぎます (98段まで)")), false},
        {"UTF-16 with a byte-order mark", utf16le, utf16Hint, true},
        {"UTF-16 without one", utf16be, utf16Hint, true},
        {"a file cut inside a register", "$G : \"g\" = {\r\nR : \"r\" = { size byte; }, {\r\n",
         std::string("DLVV850E2.IO:2: ") + LoadString(1385), false},
        {"a file cut without its last line end", "$G : \"g\" = {\r\nR : \"r\" = { size byte; }, {",
         std::string("DLVV850E2.IO:2: ") + LoadString(1385), false},
        {"a file cut inside a string", "R : \"r\" = { size byte; }, {\r\n  flag (0) \"F\" = 0 : \"a",
         std::string("DLVV850E2.IO:2: '\"' ") + LoadString(1387), false},
        {"a file cut inside a format", "R : \"r\" = { size byte; }, {\r\n  value (7-0) \"V\" = put : [%x",
         std::string("DLVV850E2.IO:2: ']' ") + LoadString(1387), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenBytes(c.bytes, true);
        EXPECT_EQ(itemCount, 0u);
        errors.clear();
        IoInfoRedraw(false);
        ASSERT_EQ(errors.size(), 1u);
        if (c.tail)
            EXPECT_TRUE(errors[0].size() > c.text.size() && errors[0].ends_with(c.text)) << errors[0];
        else
            EXPECT_EQ(errors[0], c.text);
        IoTreeClose();
    }
}

}  // namespace
