// The list-window engine over a fake list of N lines, offscreen: the
// arithmetic of cursor, pages and thumb, and the window's painting, which
// after any sequence of moves equals a full repaint.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <random>

#include "target/runcontrol.h"
#include "tests/windows/framefixture.h"
#include "windows/listwindow.h"

namespace {

// A window over N lines "line n", with a column cursor when asked.
class FakeList : public TSubWindow {
public:
    // With a heading, row 0 belongs to it and the cursor starts on row 1; without one it starts on
    // row 0.
    FakeList(uint32_t lines, uint16_t header) : TSubWindow(nullptr, "fake", KindWatch) {
        TwoRowScroll = header;
        ItemCount = lines;
        CursorRow = SavedCursorRow = header;
        ApplyLayout(0);
    }
    uint16_t GetLine(int row, int line, char* buffer) override {
        if (TSubWindow::GetLine(row, line, buffer)) return 7;
        if (TwoRowScroll && row == 0) {
            std::snprintf(buffer, LineBufferSize, "heading");
            return 7;
        }
        std::snprintf(buffer, LineBufferSize, "line %d%s", line, line % 7 == 0 ? " -- seventh" : "");
        // Counts list lines only; the heading returns earlier. OnlyVisibleLinesAreFormatted resets
        // it and reads it back.
        ++LinesMade;
        // A call with RowSearch wants the line's text, so it never gets the bar's colour.
        if (row == CursorRow && row != RowSearch) return ColourBar;
        return line % 5 == 0 ? ColourEmphasis : ColourText;
    }
    int LinesMade = 0;
};

// Owns at most one window at a time and gives it fixed colours and font height through the shared
// KindWatch layout, which is restored after each test.
class ListWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestApplication(); }
    void SetUp() override {
        Saved = WindowLayouts[KindWatch];
        WinLayoutRec& l = WindowLayouts[KindWatch];
        l.Colour1 = 0xFFFFFF;
        l.Colour2 = 0x000000;
        l.Colour3 = 0x0000C0;
        l.FontHeight = 14;
    }
    void TearDown() override {
        // The window goes before the layout record it was built with is put back.
        Drop();
        WindowLayouts[KindWatch] = Saved;
    }
    // Queued events run while the hidden window still exists. Clearing the pointer lets a test
    // drop its window itself and TearDown call this again.
    void Drop() {
        if (!Window) return;
        Window->hide();
        RunQueued();
        delete Window;
        Window = nullptr;
    }

    // A window showing `rows` whole rows.
    FakeList* Make(uint32_t lines, int rows, uint16_t header = 0) {
        Window = new FakeList(lines, header);
        Window->show();
        Window->resize(300, 200);
        WaitFor([this] { return Window->Canvas->height() > 0 && Window->VisibleRows > 0; });
        // Measured only after the first wait, once the canvas has a real height.
        const int overhead = Window->height() - Window->Canvas->height();
        // The spare half line keeps the count off a boundary: 4 rows of 16 pixels ask for a canvas
        // of 72, which holds 4 whole rows but not 5.
        Window->resize(300, overhead + rows * Window->LineHeight + Window->LineHeight / 2);
        WaitFor([this, rows] { return Window->VisibleRows == rows; });
        Window->Active = 1;
        Window->UpdateList(1);
        EXPECT_EQ(Window->VisibleRows, rows);
        return Window;
    }
    // Runs the event loop until `done` holds; a wait that runs out fails the test.
    template <class Done>
    static void WaitFor(Done done, int ms = 5000) {
        EXPECT_TRUE(::WaitUntil(done, "the window's settling", ms));
    }
    void Key(UiKey key, uint16_t modifiers = 0) {
        // The modifier state outlives the call, so it is cleared again after the key.
        SetModifierState(modifiers);
        Window->EvKeyDown(key, 0);
        SetModifierState(0);
    }

    FakeList* Window = nullptr;
    WinLayoutRec Saved;
};

TEST_F(ListWindowTest, PgDnThreeTimesGivesTopItems466AndTheCursorKeepsItsRow) {
    FakeList* w = Make(10, 4);
    Key(HkDown);
    std::vector<uint32_t> tops;
    for (int i = 0; i < 3; ++i) {
        Key(HkPageDown);
        tops.push_back(w->TopItem);
        EXPECT_EQ(w->CursorRow, 1);
    }
    // The last top is 10 - 4 = 6, so the second page stops at 6 instead of 8 and the third has
    // nowhere to go.
    EXPECT_EQ(tops, (std::vector<uint32_t>{4, 6, 6}));
    EXPECT_EQ(w->ScrollBar->value(), 1000);   // the last line is visible
    EXPECT_TRUE(w->ScrollBar->isVisibleTo(w));
}

TEST_F(ListWindowTest, TheScrollBarIsHiddenWhenAllFitsAndShownWhenTheListOutgrowsTheWindow) {
    FakeList* w = Make(3, 4);
    EXPECT_FALSE(w->ScrollBar->isVisibleTo(w));
    EXPECT_EQ(w->ScrollBarState, 0);
    w->ItemCount = 40;
    w->UpdateList(1);
    EXPECT_TRUE(w->ScrollBar->isVisibleTo(w));
    EXPECT_EQ(w->ScrollBarState, 3);
    EXPECT_EQ(w->ScrollBar->value(), 0);
    w->EvVScroll(SbBottom, 0);
    EXPECT_EQ(w->TopItem, 36u);
    EXPECT_EQ(w->ScrollBar->value(), 1000);
    w->EvVScroll(SbThumbPosition, 500);
    // The thumb runs from 0 to 1000 over the 40 - 4 = 36 possible tops: 36 * 500 / 1000 = 18.
    EXPECT_EQ(w->TopItem, 18u);
    EXPECT_EQ(w->ScrollBar->value(), 500);
    w->EvVScroll(SbTop, 0);
    // Puts the cursor on row 3, beyond the two lines that will remain.
    for (int i = 0; i < 3; ++i) Key(HkDown);
    w->ItemCount = 2;
    w->UpdateList(1);
    EXPECT_FALSE(w->ScrollBar->isVisibleTo(w));
    EXPECT_EQ(w->ScrollBarState, 1);
    EXPECT_EQ(w->CursorRow, 1);   // the list shrank below the cursor: the last line
}

TEST_F(ListWindowTest, QuotePrefixLastsOneCharacter) {
    FakeList* w = Make(30, 4);
    w->EvChar(17);   // Ctrl+Q
    w->EvChar(3);    // Ctrl+C: the end
    EXPECT_EQ(w->TopItem, 26u);
    w->EvVScroll(SbTop, 0);
    w->EvChar(17);
    w->EvChar(24);   // Ctrl+X: one line down
    w->EvChar(3);    // Ctrl+C: one page down
    EXPECT_EQ(w->CursorRow, 1);
    // The prefix was used up by Ctrl+X. Were it still in force, Ctrl+C would go to the end, top
    // 26.
    EXPECT_EQ(w->TopItem, 4u);
}

TEST_F(ListWindowTest, UpOnTheFirstRowBelowTheHeaderScrollsToTheTop) {
    FakeList* w = Make(20, 5, 1);
    w->TopItem = w->SavedTopItem = 1;
    w->UpdateList(1);
    Key(HkUp);
    EXPECT_EQ(w->TopItem, 0u);
    EXPECT_EQ(w->CursorRow, 1);
    // A click on the heading does not move the cursor.
    Key(HkDown);
    // Pixel 2 down lies in the heading's row, while the cursor stands on row 2 after the key.
    w->EvLButtonDown(5, 2, 0);
    w->EvLButtonUp(5, 2, 0);
    EXPECT_EQ(w->CursorRow, 2);
}

TEST_F(ListWindowTest, OnlyVisibleLinesAreFormatted) {
    // With 0x10000000 lines, a top multiplied by 1000 no longer fits 32 bits, so the thumb's round
    // trip through 437 also checks for overflow.
    FakeList* w = Make(0x10000000, 6);
    w->LinesMade = 0;
    w->EvVScroll(SbThumbPosition, 437);
    EXPECT_EQ(w->ScrollBar->value(), 437);
    // Allows two full paints of the 6 rows.
    EXPECT_LE(w->LinesMade, 12);
    w->LinesMade = 0;
    Key(HkDown);
    // A step within the page changes the old and the new cursor row; one more line is tolerated.
    EXPECT_LE(w->LinesMade, 3);
}

TEST_F(ListWindowTest, AfterRandomMovesThePaintedWindowEqualsAFullRepaint) {
    for (uint16_t header : {0, 1}) {
        FakeList* w = Make(37, 7, header);
        // A fixed seed for each header makes a failing sequence repeatable.
        std::mt19937 random(1234 + header);
        const UiKey keys[] = {HkUp, HkDown, HkPageUp, HkPageDown, HkUp, HkDown, HkDown, HkUp};
        for (int i = 0; i < 200; ++i) {
            const int choice = static_cast<int>(random() % 12);
            if (choice < 8) Key(keys[choice]);
            else if (choice == 8) w->EvVScroll(SbLineDown, 0);
            else if (choice == 9) w->EvVScroll(SbLineUp, 0);
            else if (choice == 10) w->EvChar(24);
            else w->EvChar(5);
            // At moves 49, 99, 149 and 199 the activation is switched, so painting is exercised in
            // both states.
            if (i % 50 == 49) w->EvMDIActivate(w->Active == 0);
        }
        // The copy is taken first because Repaint draws into Back itself.
        const QImage incremental = w->Back.copy();
        w->Repaint();
        EXPECT_TRUE(incremental == w->Back) << "header " << header;
        // Make overwrites the pointer, so the first window must be gone before the second is
        // built.
        Drop();
    }
}

}  // namespace
