// What the history window shows of the trace, without a window: the heading,
// the lines of each frame and their look, and the frames' line counts as the
// cache keeps them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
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
