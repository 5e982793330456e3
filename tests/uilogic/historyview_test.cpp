// What the history window shows of the trace, without a window: the heading,
// the lines of each frame and their look, and the frames' line counts as the
// cache keeps them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/strings.h"
#include "hostlib/corehost.h"
#include "hostlib/enginereads.h"
#include "hostlib/enginewrites.h"
#include "tests/core/workdir.h"
#include "tests/hostlib/traceloop.h"
#include "uilogic/historyview.h"

namespace {

class HistoryViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        work = std::make_unique<ScopedWorkDir>("delvaro_historyview_");
        HostStartCore("");
        ASSERT_TRUE(CoreWaitsForInput());
        cache.assign(HistoryCacheEntries, UnknownLines);
        AttachHistoryCache(&cache);
    }
    void TearDown() override {
        DetachHistoryCache(&cache);
        HostShutdown();
        work.reset();
    }
    // The target runs `steps` instructions of a one-instruction loop with the
    // trace on; the trace is read again afterwards.
    void TraceALoop(int steps) {
        ASSERT_NO_FATAL_FAILURE(PlaceOneInstructionLoop());
        HostTypeLine("TG");
        ASSERT_NO_FATAL_FAILURE(StepTarget(steps));
        frames = SetupHistoryRecordReading(false);
    }
    std::unique_ptr<ScopedWorkDir> work;
    std::vector<uint16_t> cache;
    int frames = 0;
};

}  // namespace

// The heading, and each frame's lines from the frame asked for (whichever
// was formatted last), the cycle number first.
TEST_F(HistoryViewTest, TheHeadingAndTheLinesOfTheFrameAskedFor) {
    ASSERT_NO_FATAL_FAILURE(TraceALoop(50));
    ASSERT_EQ(HistoryLastFrame(), 49);
    EXPECT_EQ(HistoryHeadingRow().rfind("  Cycle ID:Address   Data/Code  Instruction", 0), 0u) << HistoryHeadingRow();
    uint32_t formatted = 0;
    std::string row;
    for (int32_t frame : {2, 0, 49, 1}) {
        SCOPED_TRACE(frame);
        ASSERT_EQ(HistoryFrameLines(cache, frame, false, &formatted), 2);
        const std::string cycle = std::to_string(HistoryFirstFrameNumber() + frame);
        const std::string first = HistoryFrameRow(frame, 0, &formatted);
        EXPECT_EQ(first.substr(0, 7), std::string(7 - cycle.size(), ' ') + cycle) << first;
        EXPECT_NE(first.find("00002000  0585       BR      2000"), std::string::npos) << first;
        row = HistoryFrameRow(frame, 1, &formatted);
        EXPECT_NE(row.find("time="), std::string::npos) << row;
        // Past the frame's lines the row is empty.
        EXPECT_EQ(HistoryFrameRow(frame, 5, &formatted), "");
    }
}

// A frame's lines are counted when it is first formatted and then come from
// the cache; rows of the frame formatted last need no formatting; outside
// the trace a frame has no lines and nothing is formatted.
TEST_F(HistoryViewTest, EachFrameIsFormattedOnceForItsLineCount) {
    ASSERT_NO_FATAL_FAILURE(TraceALoop(20));
    uint32_t formatted = 0;
    EXPECT_EQ(HistoryFrameLines(cache, 5, false, &formatted), 2);
    EXPECT_EQ(formatted, 1u);
    EXPECT_EQ(cache[5], 2);
    EXPECT_EQ(HistoryFrameLines(cache, 5, true, &formatted), 2);
    EXPECT_EQ(HistoryFrameLines(cache, 5, false, &formatted), 2);
    EXPECT_EQ(formatted, 1u);
    HistoryFrameRow(5, 1, &formatted);
    EXPECT_EQ(formatted, 1u);
    HistoryFrameRow(6, 0, &formatted);
    EXPECT_EQ(formatted, 2u);
    EXPECT_EQ(HistoryFrameLines(cache, -1, false, &formatted), 0);
    EXPECT_EQ(HistoryFrameLines(cache, HistoryLastFrame() + 1, false, &formatted), 0);
    std::vector<uint16_t> shortCache(3, UnknownLines);
    EXPECT_EQ(HistoryFrameLines(shortCache, 3, false, &formatted), 0);
    EXPECT_EQ(formatted, 2u);
}

// The attribute marks go (0xFE, 0xFF and its selector 1 to 7, nothing else);
// the bar is on the cursor row, a continuation line is plain, a frame's
// first line emphasised.
TEST(HistoryViewText, AttributeMarksGoAndEachRowHasItsLook) {
    struct Case {
        std::string In, Out;
    } const cases[] = {
        {"plain", "plain"},
        {"\xFF\x03" "BR\xFE 2000", "BR 2000"},
        {"\xFF\x08" "x", "\x08" "x"},
        {"a\xFF\x07\xFE" "b\xFF", "ab"},
        {"\x88\x9F\xFF\x01\x88\xA0", "\x88\x9F\x88\xA0"},
    };
    for (const Case& c : cases) {
        std::string text = c.In;
        StripAttributeMarks(text.data());
        EXPECT_EQ(std::string(text.c_str()), c.Out) << c.In;
    }
    EXPECT_EQ(HistoryRowLookOf("    -49  BR", true), HistoryRowLook::Bar);
    EXPECT_EQ(HistoryRowLookOf("    -49  BR", false), HistoryRowLook::Text);
    EXPECT_EQ(HistoryRowLookOf("-- lost --", false), HistoryRowLook::Text);
    EXPECT_EQ(HistoryRowLookOf("_main:", false), HistoryRowLook::Emphasis);
    EXPECT_EQ(HistoryRowLookOf("", false), HistoryRowLook::Emphasis);
}

namespace {

// A trace of frames with the given line counts (0: a frame without lines),
// walked by a window of `rows` rows (the heading's included). Each line of
// the trace has its place in the flat list of all lines, where a move by
// lines is plain arithmetic: the walk must agree with it.
struct WalkFixture {
    std::vector<int> Lines;
    ListPosition At;
    uint16_t TopLine = 0;
    uint16_t Rows;
    int LastPageShown = 0;
    HistoryWalk Walk;

    WalkFixture(std::vector<int> lines, uint16_t rows)
        : Lines(std::move(lines)), Rows(rows),
          Walk(At, TopLine, Rows,
               [this](int32_t i, bool) { return i < 0 || i >= static_cast<int32_t>(Lines.size()) ? 0 : Lines[i]; },
               [this] { return static_cast<int32_t>(Lines.size()) - 1; },
               [this] {
                   ++LastPageShown;
                   int32_t line = 0;
                   At.SavedTopItem = static_cast<uint32_t>(std::max(0, Walk.LastPage(&line)));
                   TopLine = static_cast<uint16_t>(line);
               }) {}

    // Every line of the trace as (frame, line in the frame).
    std::vector<std::pair<int32_t, int32_t>> Flat() const {
        std::vector<std::pair<int32_t, int32_t>> flat;
        for (int32_t f = 0; f < static_cast<int32_t>(Lines.size()); ++f)
            for (int32_t l = 0; l < Lines[f]; ++l) flat.emplace_back(f, l);
        return flat;
    }
    // The place of (frame, line) in the flat list.
    int32_t PlaceOf(int32_t frame, int32_t line) const {
        const auto flat = Flat();
        for (size_t i = 0; i < flat.size(); ++i)
            if (flat[i] == std::make_pair(frame, line)) return static_cast<int32_t>(i);
        return -1;
    }
    void MoveTo(int32_t frame, int32_t line) {
        At.SavedTopItem = At.TopItem = static_cast<uint32_t>(frame);
        TopLine = static_cast<uint16_t>(line);
        At.CursorRow = At.SavedCursorRow = 1;
    }
};

}  // namespace

// A move by lines from the window's position lands where the flat list of
// lines says, stepping over frames without lines; before the trace's start
// it stops at the first line, past its end it shows the last page (the page
// that ends with the last line) with the cursor on the last row.
TEST(HistoryWalk, MovesByLinesAsTheFlatListOfLinesSays) {
    const std::vector<int> lines = {2, 0, 3, 1, 0, 0, 4, 1};   // 11 lines
    struct Case {
        int32_t Frame, Line, Delta;
    } const cases[] = {
        {0, 0, 1}, {0, 1, 1}, {0, 1, 2}, {0, 0, 5}, {2, 2, 1}, {3, 0, 1}, {2, 1, 6},
        {6, 3, -1}, {6, 0, -1}, {3, 0, -4}, {2, 0, -2}, {6, 2, -8}, {7, 0, -10},
        {0, 0, 6}, {2, 0, 6}, {3, 0, 3}, {0, 0, 20}, {6, 0, 5},   // at or past the end
        {0, 1, -3}, {2, 1, -100},                                 // before the start
    };
    for (const uint16_t rows : {uint16_t{4}, uint16_t{7}, uint16_t{20}}) {
        for (const Case& c : cases) {
            WalkFixture w(lines, rows);
            const auto flat = w.Flat();
            const int32_t total = static_cast<int32_t>(flat.size());
            const int32_t lastTop = std::max(0, total - (rows - 1));
            w.MoveTo(c.Frame, c.Line);
            const int32_t from = w.PlaceOf(c.Frame, c.Line);
            ASSERT_GE(from, 0);
            const int32_t target = from + c.Delta;
            const bool pastEnd = target >= total;
            const int32_t expected = pastEnd ? lastTop : std::max(0, target);
            int32_t line = -1;
            const int32_t frame = w.Walk.Seek(c.Delta, &line, NoHistoryFrame);
            const std::string what = "rows " + std::to_string(rows) + ", from frame " + std::to_string(c.Frame) +
                                     " line " + std::to_string(c.Line) + " by " + std::to_string(c.Delta);
            EXPECT_EQ(std::make_pair(frame, line), flat[static_cast<size_t>(expected)]) << what;
            EXPECT_EQ(w.At.CursorRow, pastEnd ? rows - 1 : 1) << what;
            // Without a line asked for, a move past the end is no move at all.
            w.MoveTo(c.Frame, c.Line);
            if (pastEnd) {
                EXPECT_EQ(w.Walk.Seek(c.Delta, nullptr, NoHistoryFrame), NoHistoryFrame) << what;
            }
            EXPECT_EQ(w.LastPageShown, 0) << what;
        }
    }
}

// From the first line of a frame, and to the next frame that has lines; the
// last page of traces that fill less than a page, exactly a page and more.
TEST(HistoryWalk, MovesFromAFrameAndFindsTheLastPage) {
    WalkFixture w({0, 2, 0, 0, 3, 1}, 4);
    int32_t line = -1;
    EXPECT_EQ(w.Walk.Seek(0, &line, 2), 4);
    EXPECT_EQ(line, 3);   // the frame's line count
    EXPECT_EQ(w.Walk.Seek(0, &line, 6), NoHistoryFrame);
    EXPECT_EQ(w.Walk.Seek(2, &line, 1), 4);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(w.Walk.Seek(-1, &line, 4), 1);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(w.Walk.Seek(1, &line, HistoryCacheEntries), NoHistoryFrame);

    struct Case {
        std::vector<int> Lines;
        uint16_t Rows;
        int32_t Frame, Line;
    } const cases[] = {
        {{0, 2, 0, 3, 1}, 4, 3, 1},    // the last three lines: frame 3's last two and frame 4's
        {{0, 2, 0, 3, 1}, 7, 1, 0},    // all six fit: from the first line
        {{0, 2, 0, 3, 1}, 20, 1, 0},
        {{5}, 4, 0, 2},
        {{1, 1, 1}, 4, 0, 0},          // exactly a page
        {{0, 0}, 4, 0, 0},             // no lines at all
        {{}, 4, 0, 0},                 // an empty trace
        {{2, 9, 0}, 4, 1, 6},
    };
    for (const Case& c : cases) {
        WalkFixture v(c.Lines, c.Rows);
        int32_t top = -1;
        EXPECT_EQ(v.Walk.LastPage(&top), c.Frame) << c.Lines.size() << " frames, rows " << c.Rows;
        EXPECT_EQ(top, c.Line) << c.Lines.size() << " frames, rows " << c.Rows;
    }
}

// The rows below the window's position, read one after another or jumping
// back, are the flat list's lines from the position on; past the last line
// there is none.
TEST(HistoryWalk, LocatesTheLinesBelowThePosition) {
    WalkFixture w({2, 0, 3, 1, 0, 0, 4, 1}, 6);
    const auto flat = w.Flat();
    for (const auto& [frame, line] : {std::pair{0, 0}, std::pair{2, 1}, std::pair{6, 3}}) {
        w.MoveTo(frame, line);
        const int32_t from = w.PlaceOf(frame, line);
        for (const int32_t k : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 2, 0, 5}) {
            int32_t f = -1, l = -1;
            const bool found = w.Walk.Locate(k, &f, &l);
            const bool inTrace = from + k < static_cast<int32_t>(flat.size());
            EXPECT_EQ(found, inTrace) << frame << "/" << line << " k " << k;
            if (found && inTrace) {
                EXPECT_EQ(std::make_pair(f, l), flat[static_cast<size_t>(from + k)]) << frame << "/" << line << " k " << k;
            }
        }
    }
}

// A frame that cannot be read sends the window to its last page once, and
// the move answers the position there; when the last page cannot be read
// either, the move ends instead of starting the last page again.
TEST(HistoryWalk, AnUnreadableFrameShowsTheLastPageOnce) {
    WalkFixture w({2, 2, -1, 2, 2}, 4);
    w.MoveTo(0, 0);
    int32_t line = -1;
    EXPECT_EQ(w.Walk.Seek(5, &line, NoHistoryFrame), 3);
    EXPECT_EQ(w.LastPageShown, 1);
    EXPECT_EQ(w.TopLine, 1);   // frame 3's second line, then frame 4's two

    // The last page's own move up meets the unreadable frame again: the
    // window stays at the start.
    WalkFixture v({2, -1, 1}, 4);
    v.MoveTo(0, 0);
    EXPECT_EQ(v.Walk.Seek(3, &line, NoHistoryFrame), 0);
    EXPECT_EQ(v.LastPageShown, 1);
    EXPECT_FALSE(v.Walk.Recovering);
}
