// The reader of the compiler's call-frame information: rules built by hand
// for the instructions GCC and others write, and a malformed section that
// keeps the rules read before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "proginfo/callframes.h"

namespace {

// A section of one CIE (code alignment 2, data alignment -4, return column
// 31, CFA = sp + 0) and one FDE for [start, start + size) with the given
// instructions.
std::vector<uint8_t> Section(uint32_t start, uint32_t size, const std::vector<uint8_t>& instructions,
                             uint8_t version = 1) {
    std::vector<uint8_t> s;
    const auto word = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) s.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    std::vector<uint8_t> cie = {0xFF, 0xFF, 0xFF, 0xFF, version, 0, 2, 0x7C, 31, 0x0C, 3, 0};
    while (cie.size() % 4) cie.push_back(0);
    word(static_cast<uint32_t>(cie.size()));
    s.insert(s.end(), cie.begin(), cie.end());
    std::vector<uint8_t> body = instructions;
    while ((body.size() + 12) % 4) body.push_back(0);
    word(static_cast<uint32_t>(12 + body.size()));
    word(0);
    word(start);
    word(size);
    s.insert(s.end(), body.begin(), body.end());
    return s;
}

struct Expect {
    uint32_t Pc;
    uint32_t CfaRegister;
    int32_t CfaOffset;
    uint32_t SavedMask;
    int32_t LpOffset;  // lp's slot when saved
};

void ExpectRows(const std::vector<Expect>& rows) {
    for (const Expect& e : rows) {
        SCOPED_TRACE(e.Pc);
        CallFrameRow row{};
        ASSERT_TRUE(CallFrameRowAt(e.Pc, row));
        EXPECT_EQ(row.CfaRegister, e.CfaRegister);
        EXPECT_EQ(row.CfaOffset, e.CfaOffset);
        EXPECT_EQ(row.SavedMask, e.SavedMask);
        EXPECT_EQ(row.ReturnColumn, 31u);
        if (e.SavedMask >> 31 & 1) {
            EXPECT_EQ(row.SavedOffset[31], e.LpOffset);
        }
    }
}

// GCC's -O0 prologue: sp down 8, lp and r29 saved, r29 the frame pointer.
TEST(CallFrames, RowsFollowTheLocationAcrossTheFunction) {
    ResetCallFrames();
    const std::vector<uint8_t> s = Section(0x100, 0x40,
        {0x41, 0x0E, 8,          // advance 2; cfa offset 8
         0x43, 0x9F, 1, 0x9D, 2,  // advance 6; lp at cfa-4, r29 at cfa-8
         0x02, 1, 0x0D, 29});     // advance1 2; cfa register r29
    ReadCallFramesFrom(s.data(), static_cast<uint32_t>(s.size()));
    ExpectRows({
        {0x100, 3, 0, 0, 0},
        {0x101, 3, 0, 0, 0},
        {0x102, 3, 8, 0, 0},
        {0x107, 3, 8, 0, 0},
        {0x108, 3, 8, 1u << 31 | 1u << 29, -4},
        {0x10A, 29, 8, 1u << 31 | 1u << 29, -4},
        {0x13F, 29, 8, 1u << 31 | 1u << 29, -4},
    });
    CallFrameRow row{};
    EXPECT_FALSE(CallFrameRowAt(0xFF, row));
    EXPECT_FALSE(CallFrameRowAt(0x140, row));
}

// An epilogue described by remember and restore state, the signed and
// extended forms, restore to the CIE's rule, and the DWARF 3 CIE.
TEST(CallFrames, StateAndExtendedForms) {
    ResetCallFrames();
    const std::vector<uint8_t> s = Section(0x200, 0x40,
        {0x12, 3, 0x7D,               // def_cfa_sf sp, -3 x -4 = 12
         0x42,                        // advance 4
         0x0E, 16,                    // cfa offset 16
         0x05, 31, 1,                 // offset_extended lp at cfa-4
         0x11, 29, 0x02,              // offset_extended_sf r29 at cfa + 2 x -4
         0x0A, 0x41,                  // remember state; advance 2
         0xDF, 0x0E, 0,               // restore lp; cfa offset 0
         0x41, 0x0B},                 // advance 2; restore state
        3);
    ReadCallFramesFrom(s.data(), static_cast<uint32_t>(s.size()));
    ExpectRows({
        {0x200, 3, 12, 0, 0},
        {0x204, 3, 16, 1u << 31 | 1u << 29, -4},
        {0x206, 3, 0, 1u << 29, 0},
        {0x208, 3, 16, 1u << 31 | 1u << 29, -4},
    });
    CallFrameRow row{};
    ASSERT_TRUE(CallFrameRowAt(0x206, row));
    EXPECT_EQ(row.SavedOffset[29], -8);
}

// A section larger than the pieces it is copied in: every function keeps its
// rules, and the copy is told of each piece, up to the whole section.
TEST(CallFrames, ALargeSectionIsCopiedWhole) {
    ResetCallFrames();
    std::vector<uint8_t> s = Section(0x1000, 0x10, {0x41, 0x0E, 8});
    const size_t fde = s.size() - 16 - 4;   // the first FDE (length word included) starts here
    const std::vector<uint8_t> first(s.begin() + static_cast<std::ptrdiff_t>(fde), s.end());
    const uint32_t functions = 10000;
    for (uint32_t i = 1; i < functions; ++i) {
        std::vector<uint8_t> next = first;
        const uint32_t start = 0x1000 + i * 0x10;
        for (int b = 0; b < 4; ++b) next[8 + b] = static_cast<uint8_t>(start >> (8 * b));
        next[18] = static_cast<uint8_t>(8 + 4 * (i % 4));   // its own cfa offset
        s.insert(s.end(), next.begin(), next.end());
    }
    ASSERT_GT(s.size(), 3u * 65536);
    std::vector<uint32_t> told;
    ReadCallFramesFrom(s.data(), static_cast<uint32_t>(s.size()), [&](uint32_t done) { told.push_back(done); });
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.back(), s.size());
    EXPECT_EQ(CallFrames.Fdes.size(), functions);
    for (uint32_t i : {0u, 1u, functions / 2, functions - 1}) {
        SCOPED_TRACE(i);
        ExpectRows({{0x1000 + i * 0x10, 3, 0, 0, 0}, {0x1002 + i * 0x10, 3, static_cast<int32_t>(8 + 4 * (i % 4)), 0, 0}});
    }
}

// A second program's rules go beside the first's; an entry whose length
// runs past the section ends the reading and the rules before it stay; an
// instruction this reader does not know gives no row rather than a wrong one.
TEST(CallFrames, MalformedEntriesLeaveTheRulesReadBefore) {
    ResetCallFrames();
    const std::vector<uint8_t> first = Section(0x100, 0x10, {0x41, 0x0E, 8});
    ReadCallFramesFrom(first.data(), static_cast<uint32_t>(first.size()));
    std::vector<uint8_t> second = Section(0x300, 0x10, {0x41, 0x3F});   // advance 2; unknown op 0x3F
    second.insert(second.end(), {0x40, 0, 0, 0, 0, 0, 0, 0});        // length 64 past the end
    ReadCallFramesFrom(second.data(), static_cast<uint32_t>(second.size()));
    ExpectRows({{0x102, 3, 8, 0, 0}, {0x300, 3, 0, 0, 0}});
    CallFrameRow row{};
    EXPECT_FALSE(CallFrameRowAt(0x302, row));
    EXPECT_EQ(CallFrames.Fdes.size(), 2u);
}

}  // namespace
