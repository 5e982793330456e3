#include "target/unwinder.h"

#include <cstdio>
#include <cstring>

#include "base/abiregisters.h"
#include "base/bytereader.h"
#include "base/coroutine.h"
#include "base/output.h"
#include "base/parsestate.h"
#include "base/runstate.h"
#include "base/startupsettings.h"
#include "base/syslayer.h"
#include "base/textscreen.h"
#include "core/consoleinput.h"
#include "proginfo/callframes.h"
#include "proginfo/elfloader.h"
#include "proginfo/scopes.h"
#include "proginfo/symbols.h"
#include "proginfo/types.h"
#include "proginfo/valuedisplay.h"
#include "target/calllayer.h"
#include "target/execcommands.h"
#include "target/linecapture.h"
#include "target/memaccess.h"
#include "target/registers.h"

UnwinderRec Unwinder;
BacktraceLineArrayRec BacktraceLineArray;
uint16_t StackWindowOptions = 0;
uint16_t FrameScopeSkip = 0;

namespace {

constexpr int PrologueMaxSteps = 64;
constexpr int PrologueMaxSaves = 48;
constexpr int CandidateWordLimit = 32;
constexpr int MaxStackArguments = 10;
constexpr int FrameScopeLimit = 100;
constexpr uint32_t MinTypeDescriptor = 512;
constexpr int RegCtbpRow = 41;


int32_t SignExtend(uint32_t value, int bits) {
    const uint32_t sign = 1u << (bits - 1);
    value &= (sign << 1) - 1;
    return static_cast<int32_t>((value ^ sign) - sign);
}
int32_t SignExtend5(uint16_t h) { return SignExtend(h & 0x1F, 5); }
int32_t SignExtend16(uint16_t h) { return SignExtend(h, 16); }

// Code halfwords come from the block read ahead while an UnwindFrame or a
// register scan has one (a prologue is read a halfword at a time).
uint16_t Half(uint32_t address) {
    uint16_t h;
    return ReadCodeHalves(address, &h, 1) ? h : ReadTargetHalf(address);
}

int FrameRegisterNumber() {
    const int n = StartupSettings.FrameRegister;
    return n > 0 && n < 32 ? n : SpRegister;
}

// The two halfwords that set the frame register from sp: "addi imm16, sp, rN"
// and "mov sp, rN". The frame register sp stands for r28.
uint16_t FramePatternAddi() {
    const int n = FrameRegisterNumber() == SpRegister ? 28 : FrameRegisterNumber();
    return static_cast<uint16_t>((n << 11) + 0x603);
}
uint16_t FramePatternMov() {
    const int n = FrameRegisterNumber() == SpRegister ? 28 : FrameRegisterNumber();
    return static_cast<uint16_t>((n << 11) + 3);
}

// What a prologue did up to a point: the bytes it allocated and where (as an
// offset from the stack pointer at the function's entry) it saved registers.
struct PrologueScan {
    int32_t Alloc = 0;
    bool FramePointer = false;
    int SaveCount = 0;
    struct {
        uint8_t Reg;
        int32_t Offset;
    } Saves[PrologueMaxSaves];
    // Registers the scanned code wrote before saving them: a later store of
    // such a register keeps a value of the function's own, not the caller's.
    uint32_t Written = 0;
    void Save(int reg, int32_t offset) {
        if (reg == 0 || SaveCount >= PrologueMaxSaves || (Written >> reg & 1)) return;
        for (int i = 0; i < SaveCount; ++i)
            if (Saves[i].Reg == reg) return;  // the first store of a register is its save
        Saves[SaveCount++] = {static_cast<uint8_t>(reg), offset};
    }
    bool Saved(int reg) const {
        for (int i = 0; i < SaveCount; ++i)
            if (Saves[i].Reg == reg) return true;
        return false;
    }
};

// PREPARE's register list, in the order the registers are stored from the
// top of the new frame down: r20 at the highest address, then r21 .. r30,
// and r31 at the lowest (0[sp] after a PREPARE with lp and no extra space).
int PrepareRegisters(uint16_t first, uint16_t second, int* regs) {
    struct Bit {
        int HalfwordBit;  // bit of the second halfword, or -1 for bit 0 of the first
        int Reg;
    };
    static constexpr Bit Order[] = {{11, 20}, {10, 21}, {9, 22}, {8, 23}, {15, 24}, {14, 25},
                                    {13, 26}, {12, 27}, {7, 28}, {6, 29}, {-1, 30}, {5, 31}};
    int n = 0;
    for (const Bit& b : Order) {
        const bool set = b.HalfwordBit < 0 ? (first & 1) : ((second >> b.HalfwordBit) & 1);
        if (set) regs[n++] = b.Reg;
    }
    return n;
}

bool IsPrepare(uint16_t first, uint16_t second) {
    return (first & 0xFFC0) == 0x0780 && ((second & 0x1F) == 1 || (second & 7) == 3);
}

// The allocation and save patterns shared by prologues and prologue routines.
// Returns the instruction's length, or 0 when it is none of them.
int ScanAllocOrSave(uint32_t a, PrologueScan& s, bool inRoutine) {
    const uint16_t h1 = Half(a), h2 = Half(a + 2);
    if (h1 == 0x1E03) {  // addi imm16, sp, sp
        s.Alloc -= SignExtend16(h2);
        return 4;
    }
    if ((h1 & 0xFFE0) == 0x1A40) {  // add imm5, sp
        s.Alloc -= SignExtend5(h1);
        return 2;
    }
    if (h1 == 0x0E20 && Half(a + 4) == 0x19A1) {  // movea imm16, r0, r1; sub r1, sp
        s.Alloc += SignExtend16(h2);
        return 6;
    }
    if ((h1 & 0x07E0) == 0x0200 && (h1 >> 11) != 0 && h2 == 0x19A1) {  // mov imm5, r1; sub r1, sp
        s.Alloc += SignExtend5(h1);
        return 4;
    }
    if (h1 == 0x19A0) return 2;  // sub r0, sp
    if ((h1 & 0x07FF) == 0x0763) {  // st.w reg, disp16[sp]
        s.Save(h1 >> 11, -s.Alloc + (SignExtend16(h2) & ~3));
        return 4;
    }
    if (inRoutine && (h1 & 0x0781) == 0x0501) {  // sst.w reg, disp8[ep], ep = sp
        s.Save(h1 >> 11, -s.Alloc + ((h1 & 0x7E) << 1));
        return 2;
    }
    return 0;
}

int ScanPrepare(uint32_t a, PrologueScan& s) {
    const uint16_t h1 = Half(a), h2 = Half(a + 2);
    int regs[12];
    const int n = PrepareRegisters(h1, h2, regs);
    for (int i = 0; i < n; ++i) s.Save(regs[i], -s.Alloc - 4 * (i + 1));
    s.Alloc += 4 * n + 4 * ((h1 >> 1) & 0x1F);
    int length = 4;
    const int ext = h2 & 0x1F;
    if (ext == 11 || ext == 19) length = 6;
    else if (ext == 27) length = 8;
    if (Half(a + length) == 0x1E23) {  // movea imm16, sp, sp
        s.Alloc -= SignExtend16(Half(a + length + 2));
        length += 4;
    }
    return length;
}

// A PREPARE, or one of the allocation and save patterns of a prologue: the
// instruction's length, or 0 when it is none of them.
int ScanPrepareAllocOrSave(uint32_t a, PrologueScan& s) {
    if (IsPrepare(Half(a), Half(a + 2))) return ScanPrepare(a, s);
    return ScanAllocOrSave(a, s, false);
}

// A shared prologue routine (reached by JARL with r10 as link, or CALLT).
void ScanRoutine(uint32_t routine, PrologueScan& s) {
    uint32_t a = routine;
    for (int step = 0; step < PrologueMaxSteps; ++step) {
        const uint16_t h = Half(a);
        if (h == 0xF001 || h == 0xF003 || h == 0x081E) {
            a += 2;
            continue;
        }
        const int length = ScanAllocOrSave(a, s, true);
        if (!length) return;
        a += static_cast<uint32_t>(length);
    }
}

uint32_t CallTTarget(uint16_t h) {
    const uint32_t ctbp = RegisterImage[RegisterTable[RegCtbpRow].ImageWord];
    return ctbp + Half(ctbp + 2 * (h & 0x3F));
}

// An instruction that is not part of the prologue but may sit inside it:
// its length in bytes, or 0 when it may branch, changes sp or lp, changes
// r29 before r29 was saved, or is of a form the scan does not size. The
// registers it writes are noted, so that a later store of one of them is
// not taken for a save.
int PassOverInstruction(uint16_t h1, uint16_t h2, PrologueScan& s) {
    const int reg2 = h1 >> 11;
    const int opcode = (h1 >> 5) & 0x3F;
    const auto harmless = [&](int reg) {
        return reg != SpRegister && reg != LinkRegister && (reg != FpRegister || s.Saved(FpRegister));
    };
    if ((opcode & 0x3C) == 0x2C) return 0;  // bcond (0x0580..0x05FF)
    if (opcode < 0x30) {  // 16-bit formats
        // A store writes no register, r0's included (a global cleared early).
        const bool store = (opcode & 0x3C) == 0x1C || (opcode & 0x3C) == 0x24 ||
                           ((opcode & 0x3C) == 0x28 && (h1 & 1));  // sst.b, sst.h, sst.w
        if (store) return 2;
        if (reg2 == 0) return 0;  // nop, jmp, callt, switch, jr/jarl disp32 and the like
        const bool compare = opcode == 0x0F || opcode == 0x13 || opcode == 0x0B;  // cmp reg, cmp imm5, tst
        if (compare) return 2;
        if (!harmless(reg2)) return 0;
        s.Written |= 1u << reg2;
        return 2;
    }
    // 32-bit formats.
    if ((h1 & 0xFFE0) == 0x0620) {  // mov imm32, reg1 (48 bits)
        const int reg1 = h1 & 0x1F;
        if (!harmless(reg1)) return 0;
        s.Written |= 1u << reg1;
        return 6;
    }
    if (opcode == 0x3A || opcode == 0x3B) return 4;  // st.b, st.h, st.w (of r0 too)
    if (reg2 == 0) return 0;  // jr, system and other special forms
    if ((opcode & 0x3E) == 0x3C) return 0;  // jarl / jr disp22 with a link register
    if (opcode == 0x3F) {  // format IX to XI: reg2 and reg3 may be written
        const int reg3 = h2 >> 11;
        if (!harmless(reg2) || !harmless(reg3)) return 0;
        s.Written |= 1u << reg2 | 1u << reg3;
        return 4;
    }
    if (!harmless(reg2)) return 0;
    s.Written |= 1u << reg2;
    return 4;
}

// Walks the prologue at start. Only instructions below limit have run;
// toEnd takes the whole prologue.
void ScanPrologue(uint32_t start, uint32_t limit, bool toEnd, PrologueScan& s) {
    const uint16_t kind = ToolchainKind;
    const uint16_t patAddi = FramePatternAddi(), patMov = FramePatternMov();
    uint32_t a = start;
    for (int step = 0; step < PrologueMaxSteps && (toEnd || a < limit); ++step) {
        const uint16_t h1 = Half(a), h2 = Half(a + 2);
        if (AccessErrorCode) return;
        if (const int length = ScanPrepareAllocOrSave(a, s)) {
            a += static_cast<uint32_t>(length);
            continue;
        }
        if (h1 == patAddi || h1 == patMov) {  // the frame register's set-up
            s.FramePointer = true;
            a += h1 == patAddi ? 4 : 2;
            continue;
        }
        if ((h1 & 0x07FF) == 0x0003 && (h1 >> 11) != 0) {  // mov sp, rN: a frame pointer of another register
            a += 2;
            continue;
        }
        if (kind == ToolchainN && (h1 & 0x078F) == 0x0585) {  // br
            a += static_cast<uint32_t>(ShortBranchDisp(h1));
            toEnd = true;
            continue;
        }
        // JR and JARL disp22 share their first halfword's form with LD.BU
        // and LD.HU, whose second halfword has bit 0 set.
        const bool disp22 = !(h2 & 1);
        if (kind == ToolchainN && (h1 & 0xFFC0) == 0x0780 && disp22) {  // jr disp22
            a += static_cast<uint32_t>(JumpDisp22(h1, h2));
            toEnd = true;
            continue;
        }
        if (kind == ToolchainG && (h1 & 0xFFC0) == 0x5780 && disp22) {  // jarl routine, r10
            ScanRoutine(a + static_cast<uint32_t>(JumpDisp22(h1, h2)), s);
            a += 4;
            continue;
        }
        if (kind == ToolchainG && (h1 & 0xFFC0) == 0x0200) {  // callt
            ScanRoutine(CallTTarget(h1), s);
            a += 2;
            continue;
        }
        // A compiler that schedules its code mixes the function's own work
        // into the prologue: such instructions are stepped over while they
        // leave the stack pointer, the link register and an unsaved r29
        // alone; a branch or anything the scan cannot size ends it.
        const int length = PassOverInstruction(h1, h2, s);
        if (!length) return;
        a += static_cast<uint32_t>(length);
    }
}

// The bytes a function's straight-line code from its start wrote to its
// stack up to a point: each store through sp, or through a register the
// code set from sp (the frame pointer), as an address range.
struct StackStores {
    static constexpr int Capacity = 32;
    int Count = 0;
    uint32_t Low[Capacity] = {}, High[Capacity] = {};
    void Add(uint32_t low, uint32_t size) {
        if (Count < Capacity) {
            Low[Count] = low;
            High[Count++] = low + size;
        }
    }
    // Whether every byte of [low, low + size) was written.
    bool Cover(uint32_t low, uint32_t size) const {
        for (uint32_t b = low; b != low + size; ++b) {
            bool written = false;
            for (int i = 0; i < Count && !written; ++i) written = b >= Low[i] && b < High[i];
            if (!written) return false;
        }
        return true;
    }
};

// Follows the code from start up to pc (not run yet) with the stack pointer
// entrySp at the start; false when the way there is not straight-line code
// the scan follows (a branch, a call, code of a form it does not size).
bool FollowStackStores(uint32_t start, uint32_t pc, uint32_t entrySp, StackStores& out) {
    PrologueScan s;
    // Registers holding the stack pointer plus a known amount.
    uint32_t fromSp = 0;
    uint32_t value[32] = {};
    uint32_t a = start;
    for (int step = 0; step < PrologueMaxSteps; ++step) {
        if (a == pc) return true;
        if (a > pc) return false;
        const uint16_t h1 = Half(a), h2 = Half(a + 2);
        if (AccessErrorCode) return false;
        const uint32_t sp = entrySp - static_cast<uint32_t>(s.Alloc);
        const auto baseValue = [&](int reg, uint32_t* base) {
            if (reg == SpRegister) *base = sp;
            else if (fromSp >> reg & 1) *base = value[reg];
            else return false;
            return true;
        };
        const int op = (h1 >> 5) & 0x3F;
        uint32_t base = 0;
        if (op == 0x3A || op == 0x3B) {  // st.b, st.h, st.w disp16[reg1]
            if (baseValue(h1 & 0x1F, &base)) {
                const uint32_t size = op == 0x3A ? 1 : (h2 & 1) ? 4 : 2;
                const int32_t disp = op == 0x3A ? SignExtend16(h2) : SignExtend16(h2 & 0xFFFE);
                out.Add(base + static_cast<uint32_t>(disp), size);
            }
            a += 4;
            continue;
        }
        if ((op & 0x3C) == 0x1C || (op & 0x3C) == 0x24 || ((op & 0x3C) == 0x28 && (h1 & 1))) {  // sst.b/h/w
            if (baseValue(EpRegister, &base)) {
                const uint32_t size = (op & 0x3C) == 0x1C ? 1 : (op & 0x3C) == 0x24 ? 2 : 4;
                const uint32_t disp = size == 1 ? (h1 & 0x7F) : size == 2 ? (h1 & 0x7F) << 1 : (h1 & 0x7E) << 1;
                out.Add(base + disp, size);
            }
            a += 2;
            continue;
        }
        const int reg2 = h1 >> 11;
        if (reg2 && reg2 != SpRegister && (h1 & 0x07FF) == 0x0003) {  // mov sp, reg2
            fromSp |= 1u << reg2;
            value[reg2] = sp;
            a += 2;
            continue;
        }
        if (reg2 && reg2 != SpRegister && (h1 & 0x07FF) == 0x0603) {  // addi imm16, sp, reg2
            fromSp |= 1u << reg2;
            value[reg2] = sp + static_cast<uint32_t>(SignExtend16(h2));
            a += 4;
            continue;
        }
        if (const int length = ScanPrepareAllocOrSave(a, s)) {
            a += static_cast<uint32_t>(length);
            continue;
        }
        const uint32_t writtenBefore = s.Written;
        const int length = PassOverInstruction(h1, h2, s);
        if (!length) return false;
        fromSp &= ~(s.Written & ~writtenBefore);
        a += static_cast<uint32_t>(length);
    }
    return false;
}

// An address inside the program's code: in the code range when the loader
// gave one, else covered by a global symbol at or below it.
bool IsKnownCode(uint32_t address) {
    if (ProgramCodeRange.Length && !AddressInRange(address, ProgramCodeRange.Start, ProgramCodeRange.Length))
        return false;
    return SymbolIndexAt(address) != 0;
}

// "main" as the outermost frame: the name after an optional 0xFF mark and one
// "_", followed by its end, "+" or the 0xFE mark.
bool IsMainName(const char* name) {
    const auto* p = reinterpret_cast<const unsigned char*>(name);
    if (*p == 0xFF) ++p;
    if (*p == '_') ++p;
    const char* word = "MAIN";
    for (; *word; ++word, ++p)
        if ((*p & ~0x20) != static_cast<unsigned char>(*word)) return false;
    return *p == 0 || *p == '+' || *p == 0xFE;
}

// A walk takes the access errors of its own reads as its end; an error left
// pending by an access before the walk stays pending, to be reported and to
// hold back the next run.
class PendingAccessErrorKept {
public:
    PendingAccessErrorKept() : pending_(AccessErrorCode) { AccessErrorCode = 0; }
    ~PendingAccessErrorKept() {
        if (pending_) AccessErrorCode = pending_;
    }
    PendingAccessErrorKept(const PendingAccessErrorKept&) = delete;
    PendingAccessErrorKept& operator=(const PendingAccessErrorKept&) = delete;

private:
    uint16_t pending_;
};

void TakeAccessErrorAsEnd() {
    if (!AccessErrorCode) return;
    AccessErrorCode = 0;
    Unwinder.EndFlag = 1;
}

// The frames a walk has been through. A walk that comes back to one of them
// (the same PC at the same stack pointer), or whose stack pointer goes down,
// would only repeat itself: it ends with the frames it has.
class FrameWalkGuard {
public:
    bool Revisits(uint32_t pc, uint32_t sp) {
        if (count_ && sp < sps_[count_ - 1]) return true;
        for (int i = 0; i < count_; ++i)
            if (pcs_[i] == pc && sps_[i] == sp) return true;
        if (count_ < Capacity) {
            pcs_[count_] = pc;
            sps_[count_] = sp;
            ++count_;
        }
        return false;
    }

private:
    static constexpr int Capacity = BacktraceMaxLines + 1;
    uint32_t pcs_[Capacity] = {};
    uint32_t sps_[Capacity] = {};
    int count_ = 0;
};

// How a frame was entered: the stack pointer at its function's entry (the
// canonical frame address) and the slots of the caller's registers that it
// saved.
struct FrameSaves {
    uint32_t EntrySp = 0;
    int Count = 0;
    struct {
        uint8_t Reg;
        uint32_t Slot;
    } Saves[PrologueMaxSaves];
    void Save(int reg, uint32_t slot) {
        if (reg == 0 || Count >= PrologueMaxSaves) return;
        for (int i = 0; i < Count; ++i)
            if (Saves[i].Reg == reg) return;
        Saves[Count++] = {static_cast<uint8_t>(reg), slot};
    }
};

constexpr int EpilogueMaxSteps = 64;
constexpr int EpilogueMaxJumps = 2;

// A frame stopped in its function's way out: from pc the code runs straight
// to the return (jmp [lp], or DISPOSE returning through lp), reloading the
// saved registers from the stack and giving the frame back, maybe through
// a shared epilogue routine reached by JR (libgcc's __return_...). The code
// is followed without running it: each load from the stack is a saved
// register's slot, the stack pointer at the return is the one the function
// was entered with. False when the way from pc branches, calls, or changes
// the stack pointer or lp in a way not followed here.
bool EpilogueSaves(uint32_t pc, const uint32_t* regs, FrameSaves& f) {
    uint32_t sp = regs[SpRegister];
    uint32_t values[32];
    std::memcpy(values, regs, sizeof values);
    // Registers the way out wrote other than by a load from the stack:
    // their values are not known here.
    uint32_t unknown = 0;
    PrologueScan pass;
    pass.Save(29, 0);  // r29 may be written: the way out restores it
    uint32_t a = pc;
    int jumps = 0;
    const auto load = [&](int reg, uint32_t slot) {
        f.Save(reg, slot);
        values[reg] = ReadTargetWord(slot);
        unknown &= ~(1u << reg);
    };
    for (int step = 0; step < EpilogueMaxSteps; ++step) {
        const uint16_t h1 = Half(a), h2 = Half(a + 2);
        if (AccessErrorCode) return false;
        if (h1 == 0x007F) {  // jmp [lp]
            f.EntrySp = sp;
            return true;
        }
        if ((h1 & 0x07FF) == 0x0723 && (h2 & 1)) {  // ld.w disp16[sp], reg
            const int reg = h1 >> 11;
            if (reg == SpRegister) return false;
            load(reg, sp + static_cast<uint32_t>(SignExtend16(h2 & 0xFFFE)));
            a += 4;
            continue;
        }
        if (h1 == 0x1E03) {  // addi imm16, sp, sp
            sp += static_cast<uint32_t>(SignExtend16(h2));
            a += 4;
            continue;
        }
        if ((h1 & 0xFFE0) == 0x1A40) {  // add imm5, sp
            sp += static_cast<uint32_t>(SignExtend5(h1));
            a += 2;
            continue;
        }
        if ((h1 & 0xFFE0) == 0x1800 && (h1 & 0x1F) != 0) {  // mov reg1, sp
            const int reg = h1 & 0x1F;
            if (unknown >> reg & 1) return false;
            sp = values[reg];
            a += 2;
            continue;
        }
        if ((h1 & 0xFFC0) == 0x0640) {  // dispose imm5, list [, reg1]
            int list[12];
            const int n = PrepareRegisters(h1, h2, list);
            const uint32_t base = sp + 4 * ((h1 >> 1) & 0x1F);
            for (int i = 0; i < n; ++i) load(list[i], base + 4 * static_cast<uint32_t>(n - 1 - i));
            sp = base + 4 * static_cast<uint32_t>(n);
            const int target = h2 & 0x1F;
            if (target == LinkRegister) {
                f.EntrySp = sp;
                return true;
            }
            if (target) return false;
            a += 4;
            continue;
        }
        if ((h1 & 0xFFC0) == 0x0780 && !(h2 & 1)) {  // jr disp22: to a shared epilogue
            if (++jumps > EpilogueMaxJumps) return false;
            a += static_cast<uint32_t>(JumpDisp22(h1, h2));
            continue;
        }
        // The way out stores nothing on the stack: code that does is the
        // function's body (a slot about to be written is read too early).
        const int op = (h1 >> 5) & 0x3F;
        if ((op == 0x3A || op == 0x3B) && (h1 & 0x1F) == SpRegister) return false;
        const uint32_t writtenBefore = pass.Written;
        const int length = PassOverInstruction(h1, h2, pass);
        if (!length) return false;
        unknown |= pass.Written & ~writtenBefore;
        pass.Written = 0;
        a += static_cast<uint32_t>(length);
    }
    return false;
}

// The frame as the compiler's call-frame information describes it at pc.
// GCC leaves out what PREPARE and the prologue routines do and says nothing
// of epilogues (EpilogueSaves comes first): rules that know less than the
// prologue scan up to pc found are not taken.
bool CallFrameSaves(uint32_t pc, const uint32_t* regs, const PrologueScan& scan, FrameSaves& f) {
    CallFrameRow row{};
    if (!CallFrameRowAt(pc, row) || row.CfaByExpression || row.CfaRegister >= 32) return false;
    if (row.CfaRegister == SpRegister && row.CfaOffset < scan.Alloc) return false;
    for (int i = 0; i < scan.SaveCount; ++i)
        if (!(row.SavedMask >> scan.Saves[i].Reg & 1)) return false;
    f.EntrySp = regs[row.CfaRegister] + static_cast<uint32_t>(row.CfaOffset);
    for (int reg = 1; reg < 32; ++reg)
        if (row.SavedMask >> reg & 1) f.Save(reg, f.EntrySp + static_cast<uint32_t>(row.SavedOffset[reg]));
    return true;
}

// A function entered by a jump from another's way out (libgcc's shared
// epilogues): at its first instruction it gives back a frame that is not
// its own, and its caller's return address is in a slot, not in lp.
bool IsSharedEpilogue(uint32_t pc, const uint32_t* regs) {
    FrameSaves f;
    const bool wayOut = EpilogueSaves(pc, regs, f);
    AccessErrorCode = 0;
    return wayOut && f.Count > 0;
}

// How the frame of the function at start, stopped at pc past its first
// instruction with the registers regs, was entered: from its way out, from
// the call-frame information, else from its prologue.
void FindFrameSaves(uint32_t start, uint32_t pc, const uint32_t* regs, PrologueScan& scan, FrameSaves& f) {
    ScanPrologue(start, pc, false, scan);
    AccessErrorCode = 0;
    if (EpilogueSaves(pc, regs, f)) return;
    AccessErrorCode = 0;
    f = FrameSaves{};
    if (CallFrameSaves(pc, regs, scan, f)) return;
    f = FrameSaves{};
    f.EntrySp = regs[SpRegister] + static_cast<uint32_t>(scan.Alloc);
    for (int i = 0; i < scan.SaveCount; ++i) f.Save(scan.Saves[i].Reg, f.EntrySp + static_cast<uint32_t>(scan.Saves[i].Offset));
}

// Caller's PC and stack pointer of a frame whose prologue has (partly) run.
void StepOverPrologue(uint32_t pc) {
    UnwinderRec& u = Unwinder;
    const int frameReg = FrameRegisterNumber();
    u.FramePc = u.SavedValues[LinkRegister];
    u.FrameBase = u.FrameRegValue;
    PrologueScan s;
    FrameSaves f;
    uint32_t regs[32];
    std::memcpy(regs, u.SavedValues, sizeof regs);
    regs[SpRegister] = u.FrameSp;
    FindFrameSaves(u.FuncStart, pc, regs, s, f);
    const uint32_t entrySp = f.EntrySp;
    for (int i = 0; i < f.Count && !AccessErrorCode; ++i) {
        const int reg = f.Saves[i].Reg;
        const uint32_t slot = f.Saves[i].Slot;
        const uint32_t value = ReadTargetWord(slot);
        if (AccessErrorCode) break;
        u.SavedValues[reg] = value;
        u.SavedAddresses[reg] = slot;
        if (reg == LinkRegister) u.FramePc = value;
        if (reg == frameReg && frameReg != SpRegister) u.FrameRegValue = value;
    }
    if (ToolchainKind == ToolchainC) u.FrameBaseOffset = s.FramePointer ? 8 : 4;
    if (ToolchainKind != ToolchainC && frameReg == SpRegister) {
        // The body's stack pointer, also while the PC is still inside the
        // prologue: the base the variables' places are counted from.
        PrologueScan whole;
        ScanPrologue(u.FuncStart, pc, true, whole);
        u.FrameBase = entrySp - static_cast<uint32_t>(whole.Alloc);
    }
    u.FrameSp = entrySp;
    u.SavedValues[SpRegister] = entrySp;
    if (frameReg == SpRegister) u.FrameRegValue = u.FrameSp;
    TakeAccessErrorAsEnd();
}

// The frame look-up's answer as the variables read it (scopes.h).
struct FrameScopeState {
    uint32_t Base, Pc, EntrySp, CallSp;
    const uint32_t* Registers;
};
// Registers of the frame the last look-up found, and of the frame whose
// line is being printed.
uint32_t FoundFrameRegisters[32];
uint32_t PrintedFrameRegisters[32];

FrameScopeState CurrentFrameScope() {
    return {LocalFrameBase, FrameScopePc, FrameScopeEntrySp, FrameScopeCallSp, FrameScopeRegisters};
}
void RestoreFrameScope(const FrameScopeState& s) {
    LocalFrameBase = s.Base;
    FrameScopePc = s.Pc;
    FrameScopeEntrySp = s.EntrySp;
    FrameScopeCallSp = s.CallSp;
    FrameScopeRegisters = s.Registers;
}
// Makes the frame UnwindFrame examined last the one variables are read in;
// returns what was in force before.
FrameScopeState TakeFrameScope(uint32_t base, uint32_t* registers) {
    const FrameScopeState before = CurrentFrameScope();
    const UnwinderRec& u = Unwinder;
    std::memcpy(registers, u.Registers, sizeof u.Registers);
    // The innermost frame reads the register image itself.
    const bool innermost = u.LocationPc == u.ExaminedPc;
    RestoreFrameScope({base, u.LocationPc, u.EntrySp, u.CallSp, innermost ? nullptr : registers});
    return before;
}

// The parameters of the examined frame's function by their types, read from
// the frame's own base; false when there is no type information for them.
bool PrintFrameParameters() {
    UnwinderRec& u = Unwinder;
    if (!ScopeTable.Count) return false;
    const uint32_t block = BlockScopeAt(u.FuncStart);
    if (!block || static_cast<uint32_t>(ScopeRecord(block - 1)->Where) != u.FuncStart) return false;
    const uint32_t savedBase = LocalFrameBase;
    const uint16_t savedInline = ValueDisplay.InlineList;
    const uint16_t savedMode = ScopeArgumentMode;
    const FrameScopeState savedFrame = TakeFrameScope(u.FrameBase, PrintedFrameRegisters);
    ValueDisplay.InlineList = 2;
    // Stopped at the first instruction the arguments are still in registers.
    ScopeArgumentMode = (u.FuncFlags & 1) ? 1 : 0;
    PrintFunctionArgs(block);
    ScopeArgumentMode = savedMode;
    ValueDisplay.InlineList = savedInline;
    RestoreFrameScope(savedFrame);
    LocalFrameBase = savedBase;
    AccessErrorCode = 0;
    u.FuncFlags |= 0x8000;
    return true;
}

void PrintFrameArguments() {
    const UnwinderRec& u = Unwinder;
    const int count = u.FuncArgCount < MaxStackArguments ? u.FuncArgCount : MaxStackArguments;
    int printed = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t word = ReadTargetWord(u.FrameSp + 4 * static_cast<uint32_t>(i));
        if (AccessErrorCode) {
            AccessErrorCode = 0;
            break;
        }
        if (i) ConsolePutc(',');
        ScrPrintf("%08lx", word);
        ++printed;
    }
}

}  // namespace

bool StackAnalysisOn() {
    const uint16_t k = ToolchainKind;
    return k == ToolchainC || k == ToolchainN || k == ToolchainG || k == ToolchainCW;
}

void ResetUnwinder() {
    UnwinderRec& u = Unwinder;
    u.FramePc = RegPc();
    u.FrameSp = RegisterImage[SpRegister];
    u.FrameRegValue = RegisterImage[FrameRegisterNumber()];
    u.FrameBase = u.FrameSp;
    u.FrameBaseOffset = 4;
    u.Outer = 0;
    u.BadReturn = 0;
    for (int i = 0; i < 32; ++i) {
        u.SavedValues[i] = RegisterImage[i];
        u.SavedAddresses[i] = 0;
    }
}

uint32_t FindFunctionAt(uint32_t address) {
    UnwinderRec& u = Unwinder;
    u.FuncType = 0;
    const uint32_t pos = SymbolIndexAt(address);
    const SymbolEntry* global = pos ? SymbolByAddrIndex(pos - 1) : nullptr;
    const uint32_t stat = NearestStaticInFunction(address, address);
    const ScopeEntry localRecord = stat ? *ScopeRecord(stat - 1) : ScopeEntry{};
    const ScopeEntry* local = stat ? &localRecord : nullptr;
    if (local && global && global->Value >= static_cast<uint32_t>(local->Where)) local = nullptr;
    if (local) {
        u.FuncStart = local->Where;
        return local->Name;
    }
    if (!global) return 0;
    u.FuncStart = global->Value;
    if (global->Type >= MinTypeDescriptor && ScopeTable.Count) u.FuncType = global->Type;
    return global->Name;
}

void ReadFunctionTypeInfo(uint32_t descriptor, uint32_t* returnType, uint16_t* argCount) {
    *returnType = 0;
    *argCount = 0;
    // 0x75 0x80, then 0x81 (returns void) or 0x83 and the 32-bit return
    // type, then "d" and the parameter count.
    const TypeRecord r = FetchTypeRecord(descriptor);
    if (!r.Bytes || r.Length < 3 || r.Bytes[0] != TypeFunctionRec || r.Bytes[1] != FunctionMark) return;
    const uint8_t* p = r.Bytes + 2;
    const uint8_t* end = r.Bytes + r.Length;
    if (*p == TypeRefMark) {
        if (end - p < 5) return;
        *returnType = LoadLe32(p + 1);
        p += 5;
    } else if (*p == VoidReturnMark) {
        ++p;
    } else {
        return;
    }
    if (end - p >= 2 && *p == ParamCountMark) *argCount = p[1];
}

int UnwindFrame(int mode) {
    UnwinderRec& u = Unwinder;
    const CodeReadAheadScope readAhead;
    const int out = mode & 0xF;
    u.ExaminedPc = u.FramePc;
    const uint32_t name = FindFunctionAt(u.FramePc);
    if (!name) return 0;
    char nameText[SymbolRefTextSize];
    const int32_t offset = (mode & UnwindWithOffset) ? static_cast<int32_t>(u.FramePc - u.FuncStart) : 0;
    std::strncpy(nameText, FormatSymbolRef(name, offset, false, 0), sizeof nameText - 1);
    nameText[sizeof nameText - 1] = 0;
    u.FuncFlags = 0;
    u.FuncArgCount = 0;
    if (u.FuncType) {
        uint32_t returnType = 0;
        ReadFunctionTypeInfo(u.FuncType, &returnType, &u.FuncArgCount);
    }
    u.LocationPc = u.Outer ? u.FramePc - 1 : u.FramePc;
    u.EntrySp = 0;
    std::memcpy(u.Registers, u.SavedValues, sizeof u.Registers);
    u.Outer = 1;
    uint32_t regs[32];
    std::memcpy(regs, u.SavedValues, sizeof regs);
    regs[SpRegister] = u.FrameSp;
    if (u.FramePc == u.FuncStart && !IsSharedEpilogue(u.FramePc, regs)) {
        // Nothing allocated yet: the caller's PC is still in the link register.
        u.FuncFlags |= 1;
        u.EntrySp = u.FrameSp;
        PrologueScan s;
        ScanPrologue(u.FuncStart, u.FuncStart, true, s);
        TakeAccessErrorAsEnd();
        if (ToolchainKind == ToolchainC) {
            u.FrameBaseOffset = s.FramePointer ? 8 : 4;
            u.FrameBase = s.Alloc ? u.FrameSp - u.FrameBaseOffset : u.FrameSp;
        } else {
            // The stack pointer the body will have: the base its variables'
            // places are counted from.
            u.FrameBase = u.FrameSp - static_cast<uint32_t>(s.Alloc);
        }
        u.FramePc = u.SavedValues[LinkRegister];
    } else {
        if (out == UnwindPrintCr || out == UnwindPrintNewLine) return 0;
        StepOverPrologue(u.ExaminedPc);
    }
    u.CallSp = u.FrameSp;
    if (IsMainName(nameText)) u.EndFlag = 1;
    // A return address outside every code section (a frame a bug has
    // overwritten) ends the walk there: the words above it are no frames.
    u.BadReturn = 0;
    if (!u.EndFlag && !InProgramCode(u.FramePc)) {
        u.EndFlag = 1;
        u.BadReturn = 1;
    }
    for (int words = 0; !u.EndFlag && !IsKnownCode(u.FramePc);) {
        u.FramePc = (u.FrameSp & 3) ? 0xFFFFFFFCu : ReadTargetWord(u.FrameSp);
        u.FrameSp += 4;
        TakeAccessErrorAsEnd();
        if (++words >= CandidateWordLimit) u.EndFlag = 1;
    }
    if (out == UnwindQuiet || out == UnwindScope) return 1;
    if (out == UnwindPrintWithPc) ScrPrintf("%08lx ", u.ExaminedPc);
    if (out == UnwindPrintNewLine) ConsolePutc('\n');
    ConsolePuts(nameText);
    ConsolePutc('(');
    const int count = u.FuncArgCount < MaxStackArguments ? u.FuncArgCount : MaxStackArguments;
    if (!PrintFrameParameters()) PrintFrameArguments();
    ConsolePutc(')');
    if (out == UnwindPrintCr) ConsolePutc('\r');
    return count + 1;
}

uint32_t GetUnwindPC() { return Unwinder.FramePc; }

uint32_t GetReturnAddress() {
    PendingAccessErrorKept kept;
    ResetUnwinder();
    UnwindFrame(UnwindPrintCr);
    return Unwinder.FramePc;
}

uint32_t GetCallerPC(uint32_t* callerSp) {
    PendingAccessErrorKept kept;
    char saved[sizeof DispatcherBuffer];
    std::memcpy(saved, DispatcherBuffer, sizeof saved);
    const char* savedPtr = ArgParseState.Ptr;
    ResetUnwinder();
    Unwinder.EndFlag = 0;
    const uint32_t pc = Unwinder.FramePc, sp = Unwinder.FrameSp;
    const int found = UnwindFrame(UnwindQuiet);
    std::memcpy(DispatcherBuffer, saved, sizeof saved);
    ArgParseState.Ptr = savedPtr;
    // A caller that is the frame itself is no caller: a break there would
    // only stop where the program already is.
    if (Unwinder.FramePc == pc && Unwinder.FrameSp == sp) return 0;
    // Nor is an address outside the program's code (a smashed frame's).
    if (Unwinder.BadReturn) return 0;
    if (callerSp) *callerSp = Unwinder.FrameSp;
    return found ? Unwinder.FramePc : 0;
}

namespace {

// The start of the function containing pc, the walk in progress left as it is.
bool FunctionStartAt(uint32_t pc, uint32_t* start) {
    const UnwinderRec saved = Unwinder;
    const bool found = FindFunctionAt(pc) != 0;
    *start = Unwinder.FuncStart;
    Unwinder = saved;
    return found;
}

}  // namespace

bool FrameCfaAt(uint32_t pc, uint32_t sp, uint32_t* cfa) {
    PendingAccessErrorKept kept;
    const CodeReadAheadScope readAhead;
    uint32_t start = 0;
    const bool found = FunctionStartAt(pc, &start);
    if (!found) return false;
    uint32_t regs[32];
    std::memcpy(regs, RegisterImage, sizeof regs);
    regs[SpRegister] = sp;
    if (pc == start && !IsSharedEpilogue(pc, regs)) {
        *cfa = sp;
        return true;
    }
    PrologueScan s;
    FrameSaves f;
    FindFrameSaves(start, pc, regs, s, f);
    AccessErrorCode = 0;
    *cfa = f.EntrySp;
    return true;
}

bool FrameSlotWritten(uint32_t pc, uint32_t entrySp, uint32_t address, uint32_t size) {
    if (!StackAnalysisOn() || !size || address >= entrySp) return true;
    PendingAccessErrorKept kept;
    const CodeReadAheadScope readAhead;
    uint32_t start = 0;
    const bool found = FunctionStartAt(pc, &start);
    if (!found) return true;
    StackStores stores;
    const bool straight = FollowStackStores(start, pc, entrySp, stores);
    AccessErrorCode = 0;
    return !straight || stores.Cover(address, size);
}

uint32_t FrameCfa() {
    // An outer frame's was found by the walk that chose it.
    if (FrameScopeRegisters) return FrameScopeCallSp;
    uint32_t cfa = 0;
    return FrameCfaAt(RegPc(), RegisterImage[SpRegister], &cfa) ? cfa : 0;
}

uint32_t ReadStackWord(int n) { return ReadTargetWord(Unwinder.FrameSp + 4 * static_cast<uint32_t>(n)); }

void ScanRegisterSaves(uint32_t limit) {
    UnwinderRec& u = Unwinder;
    const CodeReadAheadScope readAhead;
    PrologueScan s;
    ScanPrologue(u.FuncStart, limit, false, s);
    const uint32_t entrySp = u.FrameSp + static_cast<uint32_t>(s.Alloc);
    for (int i = 0; i < s.SaveCount; ++i) {
        const uint32_t slot = entrySp + static_cast<uint32_t>(s.Saves[i].Offset);
        const uint32_t value = ReadTargetWord(slot);
        if (AccessErrorCode) break;
        u.SavedValues[s.Saves[i].Reg] = value;
        u.SavedAddresses[s.Saves[i].Reg] = slot;
    }
    TakeAccessErrorAsEnd();
}

int32_t ScanFrameSize(uint32_t routine, int mode) {
    PrologueScan s;
    ScanRoutine(routine, s);
    if (mode) {
        const uint32_t entrySp = Unwinder.FrameSp + static_cast<uint32_t>(s.Alloc);
        for (int i = 0; i < s.SaveCount; ++i)
            Unwinder.SavedAddresses[s.Saves[i].Reg] = entrySp + static_cast<uint32_t>(s.Saves[i].Offset);
    }
    return s.Alloc;
}

uint32_t FindFrameScope(uint32_t address) {
    PendingAccessErrorKept kept;
    if (TargetRunState & TargetRunning) return 0;
    // Without stack analysis the frame is the current one: the scope of the
    // address itself, with the frame base the caller set.
    FrameScopePc = address;
    FrameScopeEntrySp = 0;
    FrameScopeCallSp = RegisterImage[SpRegister];
    FrameScopeRegisters = nullptr;
    if (!StackAnalysisOn()) return InnermostScopeAt(address);
    if (!FindFunctionAt(address)) return 0;
    const uint32_t wanted = Unwinder.FuncStart;
    Unwinder.EndFlag = 0;
    ResetUnwinder();
    FrameWalkGuard walk;
    for (int frame = 0; frame < FrameScopeLimit; ++frame) {
        const uint32_t before = Unwinder.FramePc, beforeSp = Unwinder.FrameSp;
        if (walk.Revisits(before, beforeSp)) return 0;
        if (!UnwindFrame(UnwindScope)) return 0;
        if (frame >= FrameScopeSkip && Unwinder.FuncStart == wanted) {
            TakeFrameScope(Unwinder.FrameBase, FoundFrameRegisters);
            return InnermostScopeAt(Unwinder.ExaminedPc);
        }
        // No progress ends the walk; a recursive call returns to the same
        // PC as its caller, but from a frame further up the stack.
        if (Unwinder.EndFlag || (Unwinder.FramePc == before && Unwinder.FrameSp == beforeSp)) return 0;
    }
    return 0;
}

bool FramePcAt(uint32_t n, uint32_t* pc) {
    PendingAccessErrorKept kept;
    *pc = RegPc();
    if (n == 0) return true;
    if ((TargetRunState & TargetRunning) || !StackAnalysisOn()) return false;
    bool found = false;
    bool started = false;
    PushAbortPoint();
    SetAbortPoint([&] {
        if (started) return;
        started = true;
        Unwinder.EndFlag = 0;
        ResetUnwinder();
        FrameWalkGuard walk;
        for (uint32_t i = 0; i < n; ++i)
            if (Unwinder.EndFlag || walk.Revisits(Unwinder.FramePc, Unwinder.FrameSp) || !UnwindFrame(UnwindQuiet))
                return;
        if (walk.Revisits(Unwinder.FramePc, Unwinder.FrameSp)) return;
        *pc = GetUnwindPC();
        found = true;
    });
    PopAbortPoint();
    return found;
}

int BuildBacktrace() {
    PendingAccessErrorKept kept;
    BacktraceLineArrayRec& b = BacktraceLineArray;
    b.Count = 0;
    if ((TargetRunState & TargetRunning) || !StackAnalysisOn()) return 0;
    // An abandoned build comes back to this point once: it then ends.
    bool started = false;
    PushAbortPoint();
    SetAbortPoint([&] {
        if (started) return;
        started = true;
        ResetUnwinder();
        Unwinder.EndFlag = 0;
        FrameWalkGuard walk;
        while (b.Count < BacktraceMaxLines) {
            if (walk.Revisits(Unwinder.FramePc, Unwinder.FrameSp)) break;
            char* line = b.Lines[b.Count];
            line[0] = ' ';
            line[1] = 0;
            BeginCapture(line + 1);
            const uint32_t before = Unwinder.FramePc, beforeSp = Unwinder.FrameSp;
            const int r = UnwindFrame(UnwindPrint | UnwindWithOffset);
            const int n = EndCapture();
            line[1 + (n < BacktraceLineSize - 2 ? n : BacktraceLineSize - 2)] = 0;
            if (!r) break;
            ++b.Count;
            // The bad return address the walk ended at, as it is.
            if (Unwinder.BadReturn && b.Count < BacktraceMaxLines) {
                std::snprintf(b.Lines[b.Count++], BacktraceLineSize, " %08lX",
                              static_cast<unsigned long>(Unwinder.FramePc));
                break;
            }
            // A frame that leads back to itself (r31 pointing into it, as
            // after main returned) would repeat to the end of the list.
            if (Unwinder.EndFlag || (Unwinder.FramePc == before && Unwinder.FrameSp == beforeSp)) break;
        }
    });
    PopAbortPoint();
    AccessErrorCode = 0;
    return b.Count;
}

void GetBacktraceLine(char* buffer, int n) {
    if (n < 0 || n >= BacktraceLineArray.Count) {
        buffer[0] = 0;
        return;
    }
    std::memcpy(buffer, BacktraceLineArray.Lines[n], BacktraceLineSize);
}

void FormatStackWindowLine(char* buffer, int n) {
    PendingAccessErrorKept kept;
    CaptureWindowLine(buffer, [&] {
        ResetUnwinder();
        const uint32_t address = Unwinder.FrameSp + 4 * static_cast<uint32_t>(n);
        ScrPrintf(" SP");
        if (n == 0) ScrPrintf("    ");
        else ScrPrintf("+%3x", 4 * n);
        if (StackWindowOptions & 2) ScrPrintf("[%08lX]", address);
        ScrPrintf(" : ");
        const bool running = (TargetRunState & TargetRunning) != 0;
        if (TargetLostFlag) {
            ScrPrintf("????????");
        } else if (running) {
            ScrPrintf("FFFFFFFF");
        } else {
            const uint32_t word = ReadTargetWord(address);
            AccessErrorCode = 0;
            ScrPrintf("%08lX", word);
            if (StackWindowOptions & 1) {
                if (const char* s = SymbolNameAt(word, true)) ScrPrintf(" %s", s);
            }
        }
    });
}

void PadOutputLine() {
    while (TextScreen.CursorColumn < TextScreen.Width - 1) ConsolePutc(' ');
}

int32_t ShortBranchDisp(uint16_t h) {
    const uint32_t d = ((h >> 4) & 7) << 1 | ((h >> 11) & 0x1F) << 4;
    return SignExtend(d, 9);
}

int32_t JumpDisp22(uint16_t first, uint16_t second) {
    return SignExtend((static_cast<uint32_t>(first & 0x3F) << 16) | (second & 0xFFFE), 22);
}

void CmdK() {
    if (!StackAnalysisOn() || SymbolTable.Count == 0) return;
    ConsolePutc('\n');
    const int count = BuildBacktrace();
    const int limit = count < TextScreen.Rows ? count : TextScreen.Rows;
    for (int i = limit - 1; i >= 0; --i) {
        if (CheckBreakKey()) break;
        ConsolePuts(BacktraceLineArray.Lines[i]);
        ConsolePutc('\n');
    }
}

void ResetUnwinderState() {
    Unwinder = UnwinderRec{};
    ResetRecordToZero(BacktraceLineArray);   // (its pages never written stay untouched)
    StackWindowOptions = 0;
    FrameScopeSkip = 0;
}
