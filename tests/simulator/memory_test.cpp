// The simulator's memory: which pages a hole or a flash area makes take the
// slow, checked access path; pages taken from an arena for a load.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/emulator/simmemory.h"
#include "platform/emulator/simunit.h"

namespace {

constexpr uint32_t LastPage = 0xFFFFFFFFu >> SimPageBits;

struct MarkedRange {
    const char* name;
    uint32_t first, last;   // addresses, as the hole is given
};

// Every page a range touches is special, and no other: the pages at both
// ends, their neighbours and the whole count of marked pages are checked.
TEST(SimulatorMemory, AHoleMarksEveryPageItTouchesAndNoOther) {
    const MarkedRange ranges[] = {
        {"one byte", 0x5123, 0x5123},
        {"inside one word of pages", 0x3000, 0x7FFF},
        {"a whole word of pages", 0x40000, 0x7FFFF},
        {"across a word edge", 0x3F000, 0x40FFF},
        {"from page 0", 0x0, 0x2FFF},
        {"to the last page", 0xFFFFE000u, 0xFFFFFFFFu},
        {"all but the first 16 MB", 0x1000000, 0xFFFFFFFFu},
        {"the whole space", 0x0, 0xFFFFFFFFu},
        {"given last first", 0x81FFF, 0x7E000},
    };
    for (const MarkedRange& r : ranges) {
        SCOPED_TRACE(r.name);
        MemClear();
        MemAddHole(r.first, r.last);
        const uint32_t first = std::min(r.first, r.last) >> SimPageBits;
        const uint32_t last = std::max(r.first, r.last) >> SimPageBits;
        for (uint32_t page : {first, first + 1, last - 1, last}) {
            if (page < first || page > last) continue;   // (a range of one or two pages)
            EXPECT_TRUE(MemAccessIsSpecial(page << SimPageBits, 4)) << "page " << page;
        }
        if (first > 0) {
            EXPECT_FALSE(MemAccessIsSpecial((first - 1) << SimPageBits, 4)) << "page before";
        }
        if (last < LastPage) {
            EXPECT_FALSE(MemAccessIsSpecial((last + 1) << SimPageBits, 4)) << "page after";
        }
        uint64_t marked = 0;
        for (uint64_t word : SimMemory.specialPages) marked += std::popcount(word);
        EXPECT_EQ(marked, uint64_t{last} - first + 1);
    }
    // Two ranges add up; clearing the holes clears their pages.
    MemClear();
    MemAddHole(0x10000, 0x10FFF);
    MemAddHole(0x7F000, 0x80FFF);
    EXPECT_TRUE(MemAccessIsSpecial(0x10000, 4));
    EXPECT_TRUE(MemAccessIsSpecial(0x80000, 4));
    EXPECT_FALSE(MemAccessIsSpecial(0x11000, 4));
    MemClearHoles();
    EXPECT_FALSE(MemAccessIsSpecial(0x10000, 4));
    MemClear();
}

// A program's code as a loader writes it: 6 MB less a part of its last page,
// in pieces of 65,535 bytes.
constexpr uint32_t CodeAt = 0x00100000, CodeSize = 0x005FFC38;

uint8_t CodeByte(uint32_t address, uint8_t salt) {
    return static_cast<uint8_t>((address >> SimPageBits) * 7 + address + salt);
}

void WriteCode(uint32_t count, uint8_t salt) {
    std::vector<uint8_t> piece;
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min<uint32_t>(0xFFFF, count - done);
        piece.resize(n);
        for (uint32_t i = 0; i < n; ++i) piece[i] = CodeByte(CodeAt + done + i, salt);
        MemWriteRaw(CodeAt + done, piece.data(), n);
        done += n;
    }
}

// The first address in [first, first + count) whose byte is not the one
// expected, or none.
std::string FirstWrong(uint32_t first, uint32_t count, const std::function<uint8_t(uint32_t)>& expected) {
    std::vector<uint8_t> got(count);
    MemReadRaw(first, got.data(), count);
    for (uint32_t i = 0; i < count; ++i)
        if (got[i] != expected(first + i)) {
            char text[64];
            std::snprintf(text, sizeof text, "at %08X: %02X, not %02X", first + i, got[i], expected(first + i));
            return text;
        }
    return "none";
}

bool InAnArena(uint32_t address) {
    const SimPage* page = MemPageIfPresent(address);
    for (const SimPageArena& a : SimMemory.arenas)
        if (page >= a.slots && page < a.slots + a.count) return true;
    return false;
}

// The pages a load announces come from one arena, the others from the heap;
// each reads what was written to it and nothing else, through a reload, a
// map change and a machine cleared and loaded again.
TEST(SimulatorMemory, PagesFromAnArenaReadWhatWasWrittenAndNothingElse) {
    const auto code = [](uint8_t salt) { return [salt](uint32_t a) { return CodeByte(a, salt); }; };
    const auto zero = [](uint32_t) { return uint8_t{0}; };
    const uint32_t end = CodeAt + CodeSize;
    MemClear();
    const uint32_t before = 0x11223344, stack = 0x55667788;
    MemWriteRaw(CodeAt - 8, &before, 4);   // the page before, present already
    MemReserve(CodeAt - 8, CodeSize + 8);
    ASSERT_EQ(SimMemory.arenas.size(), 1u);
    WriteCode(CodeSize, 1);
    MemWriteRaw(0x03FFFFF0, &stack, 4);    // a page no load announced
    EXPECT_FALSE(InAnArena(CodeAt - 8));
    EXPECT_FALSE(InAnArena(0x03FFFFF0));
    for (uint32_t a = CodeAt; a < end; a += SimPageSize) ASSERT_TRUE(InAnArena(a)) << std::hex << a;
    EXPECT_TRUE(InAnArena(end - 1));
    const auto expectLoaded = [&](uint8_t salt) {
        EXPECT_EQ(FirstWrong(CodeAt, CodeSize, code(salt)), "none");
        EXPECT_EQ(FirstWrong(end, 2 * SimPageSize, zero), "none") << "after the code";
        uint32_t word = 0;
        MemReadRaw(CodeAt - 8, &word, 4);
        EXPECT_EQ(word, before);
        MemReadRaw(0x03FFFFF0, &word, 4);
        EXPECT_EQ(word, stack);
    };
    expectLoaded(1);

    // Loaded again over itself: the pages stay where they are.
    MemReserve(CodeAt, CodeSize);
    EXPECT_EQ(SimMemory.arenas.size(), 1u);
    WriteCode(CodeSize, 2);
    expectLoaded(2);

    // A new memory map drops the decoded code, not the bytes.
    MemAddHole(0x04000000, 0xFFFFFFFF);
    MemClearHoles();
    expectLoaded(2);

    // A fresh machine: nothing of the last one is left; a range a fill
    // covered keeps its pattern where the load does not write.
    MemClear();
    EXPECT_TRUE(SimMemory.arenas.empty());
    EXPECT_EQ(FirstWrong(CodeAt, CodeSize, zero), "none");
    const uint8_t pattern[] = {0xA5, 0x5A, 0x3C};
    const uint32_t fillAt = CodeAt + 0x300000;
    MemFillRaw(fillAt, pattern, sizeof pattern, end - fillAt);
    const auto filled = [&](uint32_t a) { return a < fillAt ? uint8_t{0} : pattern[(a - fillAt) % sizeof pattern]; };
    MemReserve(CodeAt, CodeSize);
    ASSERT_EQ(SimMemory.arenas.size(), 1u);
    const uint32_t half = fillAt - CodeAt + 0x1234;   // on into the filled half
    WriteCode(half, 3);
    EXPECT_TRUE(InAnArena(CodeAt + half));
    EXPECT_EQ(FirstWrong(CodeAt, half, code(3)), "none");
    EXPECT_EQ(FirstWrong(CodeAt + half, CodeSize - half, filled), "none");
    MemClear();
}

// An announced range is left to the heap where an arena would not gain or
// could not serve: too small for a huge page, in a hole, in flash, or with
// pages present in its middle.
TEST(SimulatorMemory, AnArenaIsTakenOnlyWhereItServesTheWholeRange) {
    struct Refused {
        const char* name;
        std::function<void()> prepare;
        uint32_t address, count;
    };
    const uint32_t one = 1;
    const Refused cases[] = {
        {"a megabyte", [] {}, CodeAt, 0x100000},
        {"in a hole", [] { MemAddHole(CodeAt + CodeSize - 4, CodeAt + CodeSize); }, CodeAt, CodeSize},
        {"in flash", [] { MemSetFlashAreas({{CodeAt, CodeAt + 0xFFF}}); }, CodeAt, CodeSize},
        {"a page present in the middle", [&] { MemWriteRaw(CodeAt + CodeSize / 2, &one, 4); }, CodeAt, CodeSize},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        MemClear();
        c.prepare();
        MemReserve(c.address, c.count);
        EXPECT_TRUE(SimMemory.arenas.empty());
    }
    // As the debugger's loader announces a section: first and last address.
    MemClear();
    EXPECT_EQ(RunSimCommand("reserve 0x00700000 0x00100000"), "usage: reserve FIRST LAST");
    EXPECT_EQ(RunSimCommand("reserve 0x00100000"), "usage: reserve FIRST LAST");
    EXPECT_TRUE(SimMemory.arenas.empty());
    EXPECT_EQ(RunSimCommand("reserve 0x00100000 0x006FFC37"), "reserved");
    ASSERT_EQ(SimMemory.arenas.size(), 1u);
    EXPECT_EQ(SimMemory.arenas[0].firstPage, 0x100u);
    EXPECT_EQ(SimMemory.arenas[0].count, 0x600u);
    MemClear();
}

}  // namespace
