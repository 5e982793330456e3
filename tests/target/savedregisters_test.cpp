// The registers a caller gets back from the stack, found by reading the
// callee's prologue: after the simulated unit ran a PREPARE of each form,
// one frame up every callee-saved register (r20 to r31) and the stack
// pointer are the caller's own again, whichever slot each was stored in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostlib/corehost.h"
#include "platform/emulator/hvx.h"
#include "target/calllayer.h"
#include "target/registers.h"
#include "target/runcontrol.h"
#include "target/unwinder.h"
#include "tests/testmain/typedline.h"

namespace {

// The functions of fixtures/prologues.S, whose code the test replaces with
// its own: _main as the caller, _prepared as the callee.
constexpr uint32_t ReturnAddress = 0x12;   // inside _main
constexpr uint32_t Callee = 0x26;          // _prepared
constexpr uint32_t CallerSp = 0xFEDFFF00;
constexpr uint16_t BranchToSelf = 0x0585;

// PREPARE's register list: the bit of each register, in the second halfword
// (r30's is bit 0 of the first).
struct ListBit {
    int Reg;
    int Bit;   // -1: bit 0 of the first halfword
};
constexpr ListBit ListBits[] = {{20, 11}, {21, 10}, {22, 9}, {23, 8}, {24, 15}, {25, 14},
                                {26, 13}, {27, 12}, {28, 7}, {29, 6}, {30, -1}, {31, 5}};

// The value the caller keeps in register r.
uint32_t CallerValue(int r) { return 0x5A000000u + 0x010101u * static_cast<uint32_t>(r); }

class SavedRegistersTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostStartCore("-XG");
        ASSERT_TRUE(CoreWaitsForInput());
    }
    void TearDown() override {
        HostShutdown();
        TargetRunState = TargetIdle;
    }
    static void WriteHalves(uint32_t address, const std::vector<uint16_t>& halves) {
        std::vector<uint8_t> bytes;
        for (uint16_t h : halves) {
            bytes.push_back(static_cast<uint8_t>(h));
            bytes.push_back(static_cast<uint8_t>(h >> 8));
        }
        HvxMemDesc d{1, 0, address};
        ASSERT_EQ(HvxWriteMemory(HvxHandle, &d, static_cast<uint32_t>(bytes.size()), bytes.data()), 0);
    }
    static void SetRegister(int reg, uint32_t value) { ASSERT_EQ(HvxSetReg(HvxHandle, reg, value), 0); }
};

// One row per form of PREPARE (the plain one and the four that also set ep:
// to sp, a sign-extended or a shifted 16-bit value, a 32-bit value), each
// with a list that keeps r26 and r27 apart from their neighbours.
TEST_F(SavedRegistersTest, OneFrameUpEveryRegisterAPrepareSavedIsTheCallersOwn) {
    struct Case {
        const char* Form;
        std::vector<int> Saved;
        int Imm5;                      // words of locals
        uint16_t SubOp;                // low five bits of the second halfword
        std::vector<uint16_t> Extra;   // the immediate after the instruction
    } cases[] = {
        {"plain, every register", {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}, 0, 0x01, {}},
        {"ep = sp", {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}, 3, 0x03, {}},
        {"ep = imm16", {26, 27, 29, 31}, 2, 0x0B, {0x8000}},
        {"ep = imm16 << 16", {20, 24, 26, 27, 28, 30, 31}, 1, 0x13, {0x1234}},
        {"ep = imm32", {21, 22, 23, 25, 26, 27, 31}, 4, 0x1B, {0x5678, 0x1234}},
        {"plain, without lp", {22, 25, 26, 27}, 1, 0x01, {}},
    };
    ASSERT_NE(TypedLineOutput("L " + std::string(FIXTURE_DIR) + "/prologues.elf").find("Complete"), std::string::npos);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Form);
        uint16_t first = 0x0780 | static_cast<uint16_t>(c.Imm5 << 1), second = c.SubOp;
        for (int r : c.Saved)
            for (const ListBit& b : ListBits)
                if (b.Reg == r) {
                    if (b.Bit < 0) first |= 1;
                    else second |= static_cast<uint16_t>(1u << b.Bit);
                }
        std::vector<uint16_t> code = {first, second};
        code.insert(code.end(), c.Extra.begin(), c.Extra.end());
        const uint32_t body = Callee + 2 * static_cast<uint32_t>(code.size());
        code.push_back(BranchToSelf);
        WriteHalves(Callee, code);

        // The caller's registers, then the call: one instruction, the PREPARE.
        for (int r = 20; r <= 31; ++r) SetRegister(r, CallerValue(r));
        SetRegister(31, ReturnAddress);
        SetRegister(3, CallerSp);
        SetRegister(HVX_REG_PC, Callee);
        TgtReloadRegisters();
        TypedLineOutput("T");
        ASSERT_EQ(RegPc(), body);
        ASSERT_EQ(RegisterImage[3], CallerSp - 4 * (c.Saved.size() + static_cast<size_t>(c.Imm5)));
        // The callee's body then uses the registers it saved.
        for (int r : c.Saved) SetRegister(r, 0xDEAD0000u + static_cast<uint32_t>(r));
        TgtReloadRegisters();

        ResetUnwinder();
        Unwinder.EndFlag = 0;
        ASSERT_NE(UnwindFrame(UnwindQuiet), 0);
        EXPECT_EQ(Unwinder.FramePc, ReturnAddress);
        EXPECT_EQ(Unwinder.FrameSp, CallerSp);
        for (int r = 20; r <= 31; ++r) {
            bool saved = false;
            for (int s : c.Saved) saved = saved || s == r;
            const uint32_t expected = !saved ? RegisterImage[r] : r == 31 ? ReturnAddress : CallerValue(r);
            EXPECT_EQ(Unwinder.SavedValues[r], expected) << "r" << r;
        }
    }
}

}  // namespace
