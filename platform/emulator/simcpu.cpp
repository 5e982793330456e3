// The interpreter. Instructions are decoded once per address into the
// decode slots of their memory page and executed from there; a write to the
// page marks the overlapping slots undecoded again. Execution breaks live in
// the decoded form as a Break slot, so the common path tests nothing for
// them: only a slot at a break address differs.
#include "platform/emulator/simcpu.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "platform/emulator/hvx.h"
#include "platform/emulator/simlazy.h"
#include "platform/emulator/simmemory.h"
#include "platform/emulator/simtrace.h"
#include "platform/emulator/simwatch.h"

SimCpuRec SimCpu;

void CpuReset() {
    std::memset(SimCpu.r, 0, sizeof SimCpu.r);
    std::memset(SimCpu.sr, 0, sizeof SimCpu.sr);
    SimCpu.pc = 0;
    SimCpu.sr[SrPSW] = PswID;
    SimCpu.halted = false;
    SimCpu.pendingStop = 0;
}

void CpuUpdateHooks() {
    const TraceSettingsRec& s = SimTrace.settings;
    if (SimWatch.dataActive || (SimTrace.recording && (s.dataPoints || !s.dataAll)))
        SimCpu.dataHooks = DataHooksFull;
    else
        SimCpu.dataHooks = SimTrace.recording ? DataHooksQuickTrace : DataHooksNone;
}

bool CpuSetBreak(uint32_t address) {
    if (LazyLogging()) LazyNoteBreak(LazyEntryKind::SetBreak, address);
    SimCpu.breaks.insert(address);
    MemInvalidateDecode(address, 2);
    return true;
}

void CpuRemoveBreak(uint32_t address) {
    if (LazyLogging()) LazyNoteBreak(LazyEntryKind::RemoveBreak, address);
    if (SimCpu.breaks.erase(address)) MemInvalidateDecode(address, 2);
}

void CpuClearBreaks() {
    if (LazyLogging()) LazyNoteBreak(LazyEntryKind::ClearBreaks, 0);
    for (uint32_t a : SimCpu.breaks) MemInvalidateDecode(a, 2);
    SimCpu.breaks.clear();
}

bool CpuGetReg(int32_t number, uint32_t& value) {
    if (number >= 0 && number < 32) value = SimCpu.r[number];
    else if (number == HVX_REG_PC) value = SimCpu.pc;
    else if (number >= HVX_REG_SYS && number < HVX_REG_SYS + 32) value = SimCpu.sr[number - HVX_REG_SYS];
    else return false;
    return true;
}

bool CpuSetReg(int32_t number, uint32_t value) {
    if (number == 0) return true;  // r0 stays zero
    if (number > 0 && number < 32) SimCpu.r[number] = value;
    else if (number == HVX_REG_PC) SimCpu.pc = value & ~1u;
    else if (number >= HVX_REG_SYS && number < HVX_REG_SYS + 32) SimCpu.sr[number - HVX_REG_SYS] = value;
    else return false;
    return true;
}

void CpuReadAllRegs(uint32_t words[45]) {
    static constexpr uint8_t SystemOrder[] = {SrEIPC, SrEIPSW, SrFEPC, SrFEPSW, SrECR, SrPSW,
                                              SrASID, SrCTPC, SrCTPSW, SrDBPC, SrDBPSW, SrCTBP};
    std::memcpy(words, SimCpu.r, sizeof SimCpu.r);
    words[32] = SimCpu.pc;
    for (unsigned i = 0; i < sizeof SystemOrder; ++i) words[33 + i] = SimCpu.sr[SystemOrder[i]];
}

namespace {

// Decodes the instruction at pc into a slot, or marks a fetch from a hole.
void DecodeAt(uint32_t pc, SimInsn& d, bool honourBreaks) {
    if (SimMemory.hasHoles && MemInHole(pc, 2)) {
        d = SimInsn{SimOp::FetchFault, 2, 0, 0, 0, 0, 0, 0};
        return;
    }
    if (honourBreaks && !SimCpu.breaks.empty() && SimCpu.breaks.count(pc)) {
        d = SimInsn{SimOp::Break, 2, 0, 0, 0, 0, 0, 0};
        return;
    }
    uint16_t h[4];
    MemReadRaw(pc, h, sizeof h);
    DecodeInstruction(h, d);
}

SimDecodePage* DecodePageFor(uint32_t pc) {
    SimPage* page = MemPageAlloc(pc);
    if (!page->decode) {
        page->decode = std::make_unique<SimDecodePage>();
        page->writeStamp = 0;  // stores to it look for code to drop
        MemForgetFastWrite(pc);
        for (SimInsn& s : page->decode->slot) s.op = SimOp::Undecoded;
        page->decode->blockAt.fill(-1);
    }
    return page->decode.get();
}

inline uint32_t& Psw() { return SimCpu.sr[SrPSW]; }

template <typename T>
constexpr uint32_t SizeMask() {
    return sizeof(T) >= 4 ? 0xFFFFFFFFu : (1u << (8 * sizeof(T))) - 1;
}

inline void SetFlags(uint32_t result, bool ov, bool cy) {
    uint32_t& psw = Psw();
    psw = (psw & ~(PswZ | PswS | PswOV | PswCY)) | (result == 0 ? PswZ : 0) | ((result >> 31) ? PswS : 0) |
          (ov ? PswOV : 0) | (cy ? PswCY : 0);
}

// Logical results: Z and S from the result, OV cleared, CY kept.
inline void SetLogicFlags(uint32_t result, bool flags = true) {
    if (!flags) return;
    uint32_t& psw = Psw();
    psw = (psw & ~(PswZ | PswS | PswOV)) | (result == 0 ? PswZ : 0) | ((result >> 31) ? PswS : 0);
}

// With flags false (a block where no one sees them), the flags are left as
// they were.
// (The overflow built-ins give the host's own carry and overflow.)
inline uint32_t Add(uint32_t a, uint32_t b, bool flags = true) {
    uint32_t r;
    const bool cy = __builtin_add_overflow(a, b, &r);
    int32_t signedResult;
    const bool ov = __builtin_add_overflow(static_cast<int32_t>(a), static_cast<int32_t>(b), &signedResult);
    if (flags) SetFlags(r, ov, cy);
    return r;
}

inline uint32_t Sub(uint32_t a, uint32_t b, bool flags = true) {  // a - b
    uint32_t r;
    const bool cy = __builtin_sub_overflow(a, b, &r);
    int32_t signedResult;
    const bool ov = __builtin_sub_overflow(static_cast<int32_t>(a), static_cast<int32_t>(b), &signedResult);
    if (flags) SetFlags(r, ov, cy);
    return r;
}

// Saturating forms: on overflow the result is the extreme of the operands'
// sign and SAT is set (it stays set until software clears it).
inline uint32_t Saturate(uint32_t a, uint32_t r, bool ov, bool cy) {
    if (ov) r = (a >> 31) ? 0x80000000u : 0x7FFFFFFFu;
    SetFlags(r, ov, cy);
    if (ov) Psw() |= PswSAT;
    return r;
}

inline uint32_t SatAdd(uint32_t a, uint32_t b) {
    const uint32_t r = a + b;
    return Saturate(a, r, ((~(a ^ b) & (a ^ r)) >> 31) != 0, r < a);
}

inline uint32_t SatSub(uint32_t a, uint32_t b) {  // a - b
    const uint32_t r = a - b;
    return Saturate(a, r, (((a ^ b) & (a ^ r)) >> 31) != 0, a < b);
}

inline uint32_t ShiftLeft(uint32_t v, uint32_t n, bool flags = true) {
    n &= 31;
    const uint32_t r = v << n;
    if (flags) SetFlags(r, false, n != 0 && ((v >> (32 - n)) & 1));
    return r;
}

inline uint32_t ShiftRight(uint32_t v, uint32_t n, bool flags = true) {
    n &= 31;
    const uint32_t r = v >> n;
    if (flags) SetFlags(r, false, n != 0 && ((v >> (n - 1)) & 1));
    return r;
}

inline uint32_t ShiftArith(uint32_t v, uint32_t n, bool flags = true) {
    n &= 31;
    const uint32_t r = static_cast<uint32_t>(static_cast<int32_t>(v) >> n);
    if (flags) SetFlags(r, false, n != 0 && ((v >> (n - 1)) & 1));
    return r;
}

// Condition codes of Bcond, SETF and the others, by the flags they test.
constexpr bool ConditionHolds(uint32_t cond, uint32_t psw) {
    const bool z = psw & PswZ, s = psw & PswS, ov = psw & PswOV, cy = psw & PswCY;
    if (cond == 13) return psw & PswSAT;  // SA; its negation (5) is "always"
    bool t = false;
    switch (cond & 7) {
    case 0: t = ov; break;
    case 1: t = cy; break;
    case 2: t = z; break;
    case 3: t = cy || z; break;
    case 4: t = s; break;
    case 5: t = true; break;
    case 6: t = s != ov; break;
    default: t = (s != ov) || z; break;
    }
    return (cond & 8) ? !t : t;
}

// For each condition, bit f tells whether it holds when the five flag bits
// of the PSW (Z, S, OV, CY, SAT) are f: a test is a shift, not a branch.
constexpr std::array<uint32_t, 16> ConditionTable = [] {
    std::array<uint32_t, 16> table{};
    for (uint32_t cond = 0; cond < 16; ++cond)
        for (uint32_t flags = 0; flags < 32; ++flags)
            if (ConditionHolds(cond, flags)) table[cond] |= 1u << flags;
    return table;
}();

inline bool Condition(uint32_t cond) { return (ConditionTable[cond & 15] >> (Psw() & 31)) & 1; }

inline int32_t Half(uint32_t v) { return static_cast<int16_t>(v & 0xFFFF); }

inline uint32_t Mulh(uint32_t a, uint32_t b) {
    return static_cast<uint32_t>(Half(a) * Half(b));
}

uint32_t RaiseIllegal(uint32_t pc, uint32_t length) {
    SimCpu.sr[SrDBPC] = pc + length;
    SimCpu.sr[SrDBPSW] = Psw();
    Psw() |= PswNP | PswEP | PswID;
    SimCpu.pc = IllegalVector;
    return HVX_BS_ILLEGAL;
}

// A load or store seen by the trace and the access watches; a matching
// access break or event asks for a stop after the instruction.
[[gnu::noinline]] void WatchedDataHook(bool write, uint32_t address, uint32_t value, uint32_t size) {
    if (SimTrace.recording) TraceData(write, address, value, size);
    SimCpu.pendingStop |= WatchData(write, address, value, size);
}

// The trace with its data trace points alone takes the short way, which
// needs no registers saved.
[[gnu::noinline]] void DataHook(bool write, uint32_t address, uint32_t value, uint32_t size) {
    if (SimWatch.dataActive) return WatchedDataHook(write, address, value, size);
    if (SimTrace.recording) TraceRecordData(write, address, value, size);
}

// A load or store seen by the trace or the watches: the record of the
// common trace is written here, anything else goes through the hook.
[[gnu::noinline]] void SeeOtherData(bool write, uint32_t address, uint32_t value, uint32_t size) {
    if (SimCpu.dataHooks == DataHooksQuickTrace) TraceQuickData(write, address, value, size);
    else DataHook(write, address, value, size);
}
[[gnu::always_inline]] inline void SeeData(bool write, uint32_t address, uint32_t value, uint32_t size) {
    if (SimCpu.dataHooks == DataHooksBlockTrace) [[likely]] TraceBlockData(write, address, value, size);
    else SeeOtherData(write, address, value, size);
}

// Blocks that record the trace (Traced) see every access: the hooks are
// the blocks' own trace, or the full hook while access watches are set.
template <bool Traced>
[[gnu::always_inline]] inline void SeeAccess(bool write, uint32_t address, uint32_t value, uint32_t size) {
    if constexpr (Traced) {
        if (SimCpu.dataHooks == DataHooksBlockTrace) [[likely]] TraceBlockData(write, address, value, size);
        else SeeOtherData(write, address, value, size);
    } else {
        if (SimCpu.dataHooks) [[unlikely]] SeeData(write, address, value, size);
    }
}

// What a plain access (below) answers when it did nothing because the
// access needs more than a page's bytes: the instruction runs again with
// every check. (Not a cause bit, nor another stop of the interpreter.)
constexpr uint32_t CpuRedoChecked = 4;
static_assert((CpuRedoChecked & HVX_BS_CAUSE_MASK) == 0 && CpuRedoChecked != CpuStopHalt);

// A plain access: the bytes of an allocated page that no hole or flash
// area touches, seen by nothing but the blocks' own trace (when Traced)
// and, for a store, holding no decoded code, found in the fast pages.
// Anything else answers CpuRedoChecked having changed nothing, so that the
// handlers of the common loads and stores call nothing on their way and
// keep no registers (the checked way enters the page when it qualifies).
template <bool Traced, bool Write, typename T>
[[gnu::always_inline]] inline uint8_t* PlainBytes(uint32_t address) {
    if (SimCpu.dataHooks != (Traced ? DataHooksBlockTrace : DataHooksNone)) return nullptr;
    const uint32_t offset = address & SimPageMask;
    if (offset > SimPageSize - sizeof(T) || (Write && offset < 8)) return nullptr;
    return MemFastBytes(Write ? SimMemory.fastWrite : SimMemory.fastRead, address);
}

// A load or store: 0, or HVX_BS_UNMAPPED for an access to a hole (which
// does nothing); when Plain, CpuRedoChecked for an access that is not.
template <bool Traced = false, bool Plain = false, typename T>
[[gnu::always_inline]] inline uint32_t Load(uint32_t address, T& value) {
    if constexpr (Plain) {
        const uint8_t* bytes = PlainBytes<Traced, false, T>(address);
        if (!bytes) [[unlikely]] return CpuRedoChecked;
        std::memcpy(&value, bytes, sizeof(T));
        if constexpr (Traced) TraceBlockData(false, address, static_cast<uint32_t>(value) & SizeMask<T>(), sizeof(T));
        return 0;
    } else {
        if (!MemLoad(address, value)) return HVX_BS_UNMAPPED;
        SeeAccess<Traced>(false, address, static_cast<uint32_t>(value) & SizeMask<T>(), sizeof(T));
        return 0;
    }
}

template <bool Traced = false, bool Plain = false, typename T>
[[gnu::always_inline]] inline uint32_t Store(uint32_t address, T value) {
    if constexpr (Plain) {
        uint8_t* bytes = PlainBytes<Traced, true, T>(address);
        if (!bytes) [[unlikely]] return CpuRedoChecked;
        std::memcpy(bytes, &value, sizeof(T));
        if constexpr (Traced) TraceBlockData(true, address, static_cast<uint32_t>(value) & SizeMask<T>(), sizeof(T));
        return 0;
    } else {
        if (!MemStore(address, value)) return HVX_BS_UNMAPPED;
        SeeAccess<Traced>(true, address, static_cast<uint32_t>(value) & SizeMask<T>(), sizeof(T));
        return 0;
    }
}

// The flags of the byte and halfword swaps and the bit searches, which take
// Z and CY from parts of the result.
inline void SetPsw(bool z, bool s, bool ov, bool cy) {
    uint32_t& psw = Psw();
    psw = (psw & ~(PswZ | PswS | PswOV | PswCY)) | (z ? PswZ : 0) | (s ? PswS : 0) | (ov ? PswOV : 0) |
          (cy ? PswCY : 0);
}

// SET1, NOT1, CLR1 and TST1 on the byte at an address: Z is the old bit
// inverted.
template <bool Traced>
inline uint32_t BitOperation(SimOp op, uint32_t address, uint32_t bitNumber) {
    uint8_t v;
    if (const uint32_t fault = Load<Traced>(address, v)) return fault;
    const uint8_t bit = static_cast<uint8_t>(1u << (bitNumber & 7));
    uint8_t nv = v;
    if (op == SimOp::Set1 || op == SimOp::Set1R) nv = v | bit;
    else if (op == SimOp::Not1 || op == SimOp::Not1R) nv = v ^ bit;
    else if (op == SimOp::Clr1 || op == SimOp::Clr1R) nv = v & ~bit;
    if (op != SimOp::Tst1 && op != SimOp::Tst1R)
        if (const uint32_t fault = Store<Traced>(address, nv)) return fault;
    Psw() = (Psw() & ~PswZ) | ((v & bit) ? 0 : PswZ);
    return 0;
}

// The three-operand divisions: quotient to reg2, remainder to reg3 (written
// last, so that reg2 = reg3 keeps the remainder); Z and S from the quotient.
// Division by zero sets OV and leaves both registers as they were.
inline void Divide(uint32_t* R, const SimInsn& d, bool isSigned, uint32_t divisor) {
    const uint32_t dividend = R[d.r2];
    uint32_t q, rem;
    bool ov = false;
    if (divisor == 0) {
        SetPsw(false, false, true, (Psw() & PswCY) != 0);
        return;
    }
    if (isSigned) {
        const auto a = static_cast<int32_t>(dividend), b = static_cast<int32_t>(divisor);
        if (a == INT32_MIN && b == -1) {
            q = 0x80000000u;
            rem = 0;
            ov = true;
        } else {
            q = static_cast<uint32_t>(a / b);
            rem = static_cast<uint32_t>(a % b);
        }
    } else {
        q = dividend / divisor;
        rem = dividend % divisor;
    }
    R[d.r2] = q;
    R[d.r3] = rem;
    SetPsw(q == 0, (q >> 31) != 0, ov, (Psw() & PswCY) != 0);
}

// SCH0L, SCH0R, SCH1L, SCH1R: the 1-based position of the first bit of the
// wanted value from the left (MSB) or right (LSB), 0 and Z when there is
// none; CY when it was the last bit searched.
inline uint32_t SearchBit(uint32_t value, bool ones, bool fromLeft) {
    const uint32_t v = ones ? value : ~value;
    if (v == 0) {
        SetPsw(true, false, false, false);
        return 0;
    }
    const uint32_t position = 1 + static_cast<uint32_t>(fromLeft ? __builtin_clz(v) : __builtin_ctz(v));
    SetPsw(false, false, false, position == 32);
    return position;
}

// ADF and SBF: a + b + carry, a - b - borrow, with all four flags.
inline uint32_t AddWithCarry(uint32_t a, uint32_t b, uint32_t c) {
    const uint32_t r = a + b + c;
    const int64_t wide = static_cast<int64_t>(static_cast<int32_t>(a)) + static_cast<int32_t>(b) + c;
    SetPsw(r == 0, (r >> 31) != 0, wide != static_cast<int32_t>(r),
           static_cast<uint64_t>(a) + b + c > 0xFFFFFFFFu);
    return r;
}

inline uint32_t SubWithBorrow(uint32_t a, uint32_t b, uint32_t c) {
    const uint32_t r = a - b - c;
    const int64_t wide = static_cast<int64_t>(static_cast<int32_t>(a)) - static_cast<int32_t>(b) - c;
    SetPsw(r == 0, (r >> 31) != 0, wide != static_cast<int32_t>(r), static_cast<uint64_t>(a) < static_cast<uint64_t>(b) + c);
    return r;
}

// The register list of PREPARE and DISPOSE (bit n: register 20 + n).
inline uint32_t ListOf(const SimInsn& d) { return d.r1 | ((d.r3 & 0x0Fu) << 8); }

// Whether an operation may change the flow of control (or stop the run):
// it ends its block.
constexpr bool EndsBlock(SimOp op) {
    switch (op) {
    case SimOp::Undecoded: case SimOp::Break: case SimOp::FetchFault: case SimOp::Illegal: case SimOp::Count:
    case SimOp::Jmp: case SimOp::Bcond: case SimOp::Jr: case SimOp::Jarl: case SimOp::JrI32: case SimOp::JarlI32:
    case SimOp::JmpI32: case SimOp::Trap: case SimOp::Halt: case SimOp::Reti: case SimOp::Callt: case SimOp::Ctret:
    case SimOp::Dbtrap: case SimOp::Dbret: case SimOp::Switch: case SimOp::Dispose:
        return true;
    default:
        return false;
    }
}

// Whether an operation is an instruction of the program (not a break or a
// fetch fault standing in for one).
constexpr bool RealOp(SimOp op) { return op != SimOp::Break && op != SimOp::FetchFault; }

// Common operations that write no general register.
constexpr bool LeavesRegisters(SimOp op) {
    switch (op) {
    case SimOp::Cmp: case SimOp::CmpI5: case SimOp::Tst: case SimOp::Bcond: case SimOp::SstB: case SimOp::SstH:
    case SimOp::SstW: case SimOp::StB: case SimOp::StH: case SimOp::StW: case SimOp::Jr: case SimOp::Jmp:
    case SimOp::Nop:
        return true;
    default:
        return false;
    }
}

// Operations whose one register result goes to the register of their r2
// field (and that write no other register).
constexpr bool WritesOnlyR2(SimOp op) {
    switch (op) {
    case SimOp::Mov: case SimOp::Not: case SimOp::Divh: case SimOp::SatSubr: case SimOp::SatSub: case SimOp::SatAdd:
    case SimOp::Mulh: case SimOp::Or: case SimOp::Xor: case SimOp::And: case SimOp::Subr: case SimOp::Sub:
    case SimOp::Add: case SimOp::MovI5: case SimOp::SatAddI5: case SimOp::AddI5: case SimOp::ShrI5:
    case SimOp::SarI5: case SimOp::ShlI5: case SimOp::MulhI5: case SimOp::SldB: case SimOp::SldH: case SimOp::SldW:
    case SimOp::SldBu: case SimOp::SldHu: case SimOp::Addi: case SimOp::Movea: case SimOp::Movhi:
    case SimOp::Satsubi: case SimOp::Ori: case SimOp::Xori: case SimOp::Andi: case SimOp::Mulhi: case SimOp::LdB:
    case SimOp::LdH: case SimOp::LdW: case SimOp::LdBu: case SimOp::LdHu: case SimOp::Setf: case SimOp::Stsr:
    case SimOp::ShrR: case SimOp::SarR: case SimOp::ShlR: case SimOp::Sasf: case SimOp::Jarl:
        return true;
    default:
        return false;
    }
}

// Executes one decoded instruction at pc as operation op (its own, d.op).
// Returns 0, CpuStopHalt or the cause bit of a stop; on a stop caused by the
// instruction itself (break, fault) nothing of it is executed. This is the
// one description of every instruction's semantics: the instruction engine
// calls it through Execute, the block engine through the handler table,
// where op is a constant and the switch folds away. In a block (inBlock)
// only the instructions that end blocks write the PC; the block's end or
// stop writes it for the others.
//
// With flags false, an instruction whose only effect on the PSW is setting
// some of Z, S, OV and CY leaves them alone: the block engine runs it so
// where a later instruction of the block sets them again before any could
// see them.
template <bool Traced = false, bool Plain = false>
[[gnu::always_inline]] inline uint32_t ExecuteAs(SimOp op, const SimInsn& d, uint32_t pc, bool inBlock = false,
                                                 bool flags = true, bool keepsR0 = false) {
    uint32_t* R = SimCpu.r;
    uint32_t& psw = Psw();
    uint32_t next = pc + d.length;
    const uint32_t r1 = R[d.r1];
    const uint32_t r2 = R[d.r2];
    const int32_t imm = d.imm;

    switch (op) {
    case SimOp::Undecoded:
    case SimOp::Count:
    case SimOp::Illegal: return RaiseIllegal(pc, d.length);
    case SimOp::Break: return HVX_BS_EXEC_BREAK;
    case SimOp::FetchFault: return HVX_BS_UNMAPPED;

    case SimOp::Mov: R[d.r2] = r1; break;
    case SimOp::Not: R[d.r2] = ~r1; SetLogicFlags(~r1, flags); break;
    case SimOp::Divh: {
        const int32_t divisor = Half(r1);
        const int32_t dividend = static_cast<int32_t>(r2);
        uint32_t q;
        bool ov = false;
        if (divisor == 0) {
            q = r2;  // the quotient is undefined; keep the register
            ov = true;
        } else if (dividend == INT32_MIN && divisor == -1) {
            q = 0x80000000u;
            ov = true;
        } else {
            q = static_cast<uint32_t>(dividend / divisor);
        }
        R[d.r2] = q;
        psw = (psw & ~(PswZ | PswS | PswOV)) | (q == 0 ? PswZ : 0) | ((q >> 31) ? PswS : 0) | (ov ? PswOV : 0);
        break;
    }
    case SimOp::Jmp: next = r1 & ~1u; break;
    case SimOp::SatSubr: R[d.r2] = SatSub(r1, r2); break;
    case SimOp::SatSub: R[d.r2] = SatSub(r2, r1); break;
    case SimOp::SatAdd: R[d.r2] = SatAdd(r2, r1); break;
    case SimOp::Mulh: R[d.r2] = Mulh(r2, r1); break;
    case SimOp::Or: R[d.r2] = r2 | r1; SetLogicFlags(r2 | r1, flags); break;
    case SimOp::Xor: R[d.r2] = r2 ^ r1; SetLogicFlags(r2 ^ r1, flags); break;
    case SimOp::And: R[d.r2] = r2 & r1; SetLogicFlags(r2 & r1, flags); break;
    case SimOp::Tst: SetLogicFlags(r2 & r1, flags); break;
    case SimOp::Subr: R[d.r2] = Sub(r1, r2, flags); break;
    case SimOp::Sub: R[d.r2] = Sub(r2, r1, flags); break;
    case SimOp::Add: R[d.r2] = Add(r2, r1, flags); break;
    case SimOp::Cmp: Sub(r2, r1, flags); break;

    case SimOp::MovI5: R[d.r2] = static_cast<uint32_t>(imm); break;
    case SimOp::SatAddI5: R[d.r2] = SatAdd(r2, static_cast<uint32_t>(imm)); break;
    case SimOp::AddI5: R[d.r2] = Add(r2, static_cast<uint32_t>(imm), flags); break;
    case SimOp::CmpI5: Sub(r2, static_cast<uint32_t>(imm), flags); break;
    case SimOp::ShrI5: R[d.r2] = ShiftRight(r2, imm, flags); break;
    case SimOp::SarI5: R[d.r2] = ShiftArith(r2, imm, flags); break;
    case SimOp::ShlI5: R[d.r2] = ShiftLeft(r2, imm, flags); break;
    case SimOp::MulhI5: R[d.r2] = Mulh(r2, static_cast<uint32_t>(imm)); break;

    case SimOp::SldB: { int8_t v; if (const uint32_t fault = Load<Traced, Plain>(R[30] + imm, v)) return fault; R[d.r2] = static_cast<uint32_t>(v); break; }
    case SimOp::SldH: { int16_t v; if (const uint32_t fault = Load<Traced, Plain>(R[30] + imm, v)) return fault; R[d.r2] = static_cast<uint32_t>(v); break; }
    case SimOp::SldW: { uint32_t v; if (const uint32_t fault = Load<Traced, Plain>(R[30] + imm, v)) return fault; R[d.r2] = v; break; }
    case SimOp::SldBu: { uint8_t v; if (const uint32_t fault = Load<Traced, Plain>(R[30] + imm, v)) return fault; R[d.r2] = v; break; }
    case SimOp::SldHu: { uint16_t v; if (const uint32_t fault = Load<Traced, Plain>(R[30] + imm, v)) return fault; R[d.r2] = v; break; }
    case SimOp::SstB: if (const uint32_t fault = Store<Traced, Plain>(R[30] + imm, static_cast<uint8_t>(r2))) return fault; break;
    case SimOp::SstH: if (const uint32_t fault = Store<Traced, Plain>(R[30] + imm, static_cast<uint16_t>(r2))) return fault; break;
    case SimOp::SstW: if (const uint32_t fault = Store<Traced, Plain>(R[30] + imm, r2)) return fault; break;

    case SimOp::Bcond: if (Condition(d.cond)) next = pc + imm; break;

    case SimOp::Addi: R[d.r2] = Add(r1, static_cast<uint32_t>(imm), flags); break;
    case SimOp::Movea: R[d.r2] = r1 + static_cast<uint32_t>(imm); break;
    case SimOp::Movhi: R[d.r2] = r1 + static_cast<uint32_t>(imm); break;
    case SimOp::Satsubi: R[d.r2] = SatSub(r1, static_cast<uint32_t>(imm)); break;
    case SimOp::Ori: R[d.r2] = r1 | imm; SetLogicFlags(r1 | imm, flags); break;
    case SimOp::Xori: R[d.r2] = r1 ^ imm; SetLogicFlags(r1 ^ imm, flags); break;
    case SimOp::Andi: R[d.r2] = r1 & imm; SetLogicFlags(r1 & imm, flags); break;
    case SimOp::Mulhi: R[d.r2] = Mulh(r1, static_cast<uint32_t>(imm)); break;

    case SimOp::LdB: { int8_t v; if (const uint32_t fault = Load<Traced, Plain>(r1 + imm, v)) return fault; R[d.r2] = static_cast<uint32_t>(v); break; }
    case SimOp::LdH: { int16_t v; if (const uint32_t fault = Load<Traced, Plain>(r1 + imm, v)) return fault; R[d.r2] = static_cast<uint32_t>(v); break; }
    case SimOp::LdW: { uint32_t v; if (const uint32_t fault = Load<Traced, Plain>(r1 + imm, v)) return fault; R[d.r2] = v; break; }
    case SimOp::LdBu: { uint8_t v; if (const uint32_t fault = Load<Traced, Plain>(r1 + imm, v)) return fault; R[d.r2] = v; break; }
    case SimOp::LdHu: { uint16_t v; if (const uint32_t fault = Load<Traced, Plain>(r1 + imm, v)) return fault; R[d.r2] = v; break; }
    case SimOp::StB: if (const uint32_t fault = Store<Traced, Plain>(r1 + imm, static_cast<uint8_t>(r2))) return fault; break;
    case SimOp::StH: if (const uint32_t fault = Store<Traced, Plain>(r1 + imm, static_cast<uint16_t>(r2))) return fault; break;
    case SimOp::StW: if (const uint32_t fault = Store<Traced, Plain>(r1 + imm, r2)) return fault; break;

    case SimOp::Jr: next = pc + imm; break;
    case SimOp::Jarl: R[d.r2] = pc + 4; next = pc + imm; break;

    case SimOp::Set1: case SimOp::Not1: case SimOp::Clr1: case SimOp::Tst1:
        if (const uint32_t stop = BitOperation<Traced>(op, r1 + imm, d.cond)) return stop;
        break;

    case SimOp::Setf: R[d.r2] = Condition(d.cond) ? 1 : 0; break;
    case SimOp::Ldsr: SimCpu.sr[d.r2] = r1; break;    // the system register number is the r2 field
    case SimOp::Stsr: R[d.r2] = SimCpu.sr[d.r1]; break;  // and here the r1 field
    case SimOp::ShrR: R[d.r2] = ShiftRight(r2, r1, flags); break;
    case SimOp::SarR: R[d.r2] = ShiftArith(r2, r1, flags); break;
    case SimOp::ShlR: R[d.r2] = ShiftLeft(r2, r1, flags); break;
    case SimOp::Trap: {
        SimCpu.sr[SrEIPC] = pc + 4;
        SimCpu.sr[SrEIPSW] = psw;
        SimCpu.sr[SrECR] = (SimCpu.sr[SrECR] & 0xFFFF0000u) | (0x40u + static_cast<uint32_t>(imm));
        psw |= PswEP | PswID;
        next = imm < 0x10 ? TrapVectorLow : TrapVectorHigh;
        break;
    }
    case SimOp::Halt:
        SimCpu.pc = next;
        SimCpu.halted = true;
        return CpuStopHalt;
    case SimOp::Reti:
        if (!(psw & PswEP) && (psw & PswNP)) {
            next = SimCpu.sr[SrFEPC];
            psw = SimCpu.sr[SrFEPSW];
        } else {
            next = SimCpu.sr[SrEIPC];
            psw = SimCpu.sr[SrEIPSW];
        }
        next &= ~1u;
        break;
    case SimOp::Di: psw |= PswID; break;
    case SimOp::Ei: psw &= ~PswID; break;

    case SimOp::Sxb: R[d.r1] = static_cast<uint32_t>(static_cast<int8_t>(r1)); break;
    case SimOp::Sxh: R[d.r1] = static_cast<uint32_t>(static_cast<int16_t>(r1)); break;
    case SimOp::Zxb: R[d.r1] = r1 & 0xFF; break;
    case SimOp::Zxh: R[d.r1] = r1 & 0xFFFF; break;
    case SimOp::MovI32: R[d.r1] = static_cast<uint32_t>(imm); break;
    case SimOp::JrI32: next = pc + imm; break;
    case SimOp::JarlI32: R[d.r1] = pc + 6; next = pc + imm; break;
    case SimOp::JmpI32: next = (r1 + imm) & ~1u; break;

    case SimOp::Nop: break;
    case SimOp::Callt: {
        const uint32_t ctbp = SimCpu.sr[SrCTBP];
        uint16_t offset;
        if (const uint32_t fault = Load<Traced>(ctbp + imm, offset)) return fault;
        SimCpu.sr[SrCTPC] = pc + 2;
        SimCpu.sr[SrCTPSW] = psw;
        next = (ctbp + offset) & ~1u;
        break;
    }
    case SimOp::Ctret:
        next = SimCpu.sr[SrCTPC] & ~1u;
        psw = SimCpu.sr[SrCTPSW];
        break;
    case SimOp::Dbtrap:
        SimCpu.sr[SrDBPC] = pc + 2;
        SimCpu.sr[SrDBPSW] = psw;
        psw |= PswNP | PswEP | PswID;
        next = IllegalVector;
        break;
    case SimOp::Dbret:
        next = SimCpu.sr[SrDBPC] & ~1u;
        psw = SimCpu.sr[SrDBPSW];
        break;
    case SimOp::Switch: {
        int16_t entry;
        if (const uint32_t fault = Load<Traced>(pc + 2 + (r1 << 1), entry)) return fault;
        next = pc + 2 + (static_cast<uint32_t>(static_cast<int32_t>(entry)) << 1);
        break;
    }
    case SimOp::Prepare: {
        // Registers go down the stack from r20 upwards, then imm5 words of
        // frame; the ep forms set ep from the new sp or an immediate.
        const uint32_t list = ListOf(d);
        uint32_t sp = R[3];
        for (uint32_t n = 0; n < 12; ++n)
            if (list >> n & 1) {
                sp -= 4;
                if (const uint32_t fault = Store<Traced>(sp, R[20 + n])) return fault;
            }
        sp -= static_cast<uint32_t>(d.cond) << 2;
        R[3] = sp;
        if ((d.r3 >> 4) == PrepareEpSp) R[30] = sp;
        else if ((d.r3 >> 4) == PrepareEpImm) R[30] = static_cast<uint32_t>(imm);
        break;
    }
    case SimOp::Dispose: {
        // The frame is dropped and the registers come back in the opposite
        // order (r31 from the lowest address); a fault changes nothing.
        const uint32_t list = ListOf(d);
        uint32_t sp = R[3] + (static_cast<uint32_t>(d.cond) << 2);
        uint32_t values[12];
        for (int n = 11; n >= 0; --n)
            if (list >> n & 1) {
                if (const uint32_t fault = Load<Traced>(sp, values[n])) return fault;
                sp += 4;
            }
        for (uint32_t n = 0; n < 12; ++n)
            if (list >> n & 1) R[20 + n] = values[n];
        R[3] = sp;
        if (d.r2) next = R[d.r2] & ~1u;
        break;
    }

    case SimOp::Bsw: {
        const uint32_t v = __builtin_bswap32(r2);
        R[d.r3] = v;
        const bool zeroByte = !(v & 0xFF) || !(v & 0xFF00) || !(v & 0xFF0000) || !(v & 0xFF000000u);
        SetPsw(v == 0, (v >> 31) != 0, false, zeroByte);
        break;
    }
    case SimOp::Bsh: {
        const uint32_t v = ((r2 & 0x00FF00FFu) << 8) | ((r2 >> 8) & 0x00FF00FFu);
        R[d.r3] = v;
        SetPsw((v & 0xFFFF) == 0, (v >> 31) != 0, false, !(v & 0xFF) || !(v & 0xFF00));
        break;
    }
    case SimOp::Hsw: {
        const uint32_t v = (r2 << 16) | (r2 >> 16);
        R[d.r3] = v;
        SetPsw(v == 0, (v >> 31) != 0, false, !(v & 0xFFFF) || !(v >> 16));
        break;
    }
    case SimOp::Hsh:
        R[d.r3] = r2;
        SetPsw((r2 & 0xFFFF) == 0, (r2 >> 31) != 0, false, (r2 & 0xFFFF) == 0);
        break;

    // 64-bit products: low word to reg2, then high word to reg3 (so that
    // reg2 = reg3 keeps the high word). The flags do not change.
    case SimOp::Mul: case SimOp::MulI9: {
        const int64_t b = op == SimOp::Mul ? static_cast<int32_t>(r1) : imm;
        const auto p = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(r2)) * b);
        R[d.r2] = static_cast<uint32_t>(p);
        R[d.r3] = static_cast<uint32_t>(p >> 32);
        break;
    }
    case SimOp::Mulu: case SimOp::MuluI9: {
        const uint64_t b = op == SimOp::Mulu ? r1 : static_cast<uint32_t>(imm);
        const uint64_t p = static_cast<uint64_t>(r2) * b;
        R[d.r2] = static_cast<uint32_t>(p);
        R[d.r3] = static_cast<uint32_t>(p >> 32);
        break;
    }
    // MAC, MACU: the pair reg4+1:reg4 := reg2 * reg1 + the pair reg3+1:reg3.
    case SimOp::Mac: case SimOp::Macu: {
        const uint64_t acc = R[d.r3] | (static_cast<uint64_t>(R[d.r3 + 1]) << 32);
        const uint64_t p = op == SimOp::Mac
                               ? static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(r2)) *
                                                       static_cast<int32_t>(r1))
                               : static_cast<uint64_t>(r2) * r1;
        const uint64_t sum = acc + p;
        R[d.cond] = static_cast<uint32_t>(sum);
        R[d.cond + 1] = static_cast<uint32_t>(sum >> 32);
        break;
    }
    case SimOp::Div: Divide(R, d, true, r1); break;
    case SimOp::Divu: Divide(R, d, false, r1); break;
    case SimOp::Divh3: Divide(R, d, true, static_cast<uint32_t>(Half(r1))); break;
    case SimOp::Divhu: Divide(R, d, false, r1 & 0xFFFF); break;

    case SimOp::Sch0l: R[d.r3] = SearchBit(r2, false, true); break;
    case SimOp::Sch0r: R[d.r3] = SearchBit(r2, false, false); break;
    case SimOp::Sch1l: R[d.r3] = SearchBit(r2, true, true); break;
    case SimOp::Sch1r: R[d.r3] = SearchBit(r2, true, false); break;

    case SimOp::Sasf: R[d.r2] = (r2 << 1) | (Condition(d.cond) ? 1 : 0); break;
    case SimOp::Cmov: R[d.r3] = Condition(d.cond) ? r1 : r2; break;
    case SimOp::CmovI5: R[d.r3] = Condition(d.cond) ? static_cast<uint32_t>(imm) : r2; break;
    case SimOp::Adf: R[d.r3] = AddWithCarry(r2, r1, Condition(d.cond) ? 1 : 0); break;
    case SimOp::Sbf: R[d.r3] = SubWithBorrow(r2, r1, Condition(d.cond) ? 1 : 0); break;
    case SimOp::SatAdd3: R[d.r3] = SatAdd(r2, r1); break;
    case SimOp::SatSub3: R[d.r3] = SatSub(r2, r1); break;
    case SimOp::Shl3: R[d.r3] = ShiftLeft(r2, r1, flags); break;
    case SimOp::Shr3: R[d.r3] = ShiftRight(r2, r1, flags); break;
    case SimOp::Sar3: R[d.r3] = ShiftArith(r2, r1, flags); break;

    case SimOp::Set1R: case SimOp::Not1R: case SimOp::Clr1R: case SimOp::Tst1R:
        if (const uint32_t stop = BitOperation<Traced>(op, r1, r2)) return stop;
        break;
    }
    // r0 stays zero (a block skips this after the common instructions that
    // write no register, and with keepsR0 after one that writes another).
    if (!inBlock || !(LeavesRegisters(op) || keepsR0)) R[0] = 0;
    if (!inBlock || EndsBlock(op)) SimCpu.pc = next;
    return 0;
}

inline uint32_t Execute(const SimInsn& d, uint32_t pc) { return ExecuteAs(d.op, d, pc); }

constexpr uint32_t ArithmeticFlags = PswZ | PswS | PswOV | PswCY;

// The flags an operation sets when that is all it does to the PSW (it
// neither reads them nor can stop the run); 0 for the others.
constexpr uint32_t FlagsSetBy(SimOp op) {
    switch (op) {
    case SimOp::Add: case SimOp::Sub: case SimOp::Subr: case SimOp::Cmp: case SimOp::AddI5: case SimOp::CmpI5:
    case SimOp::Addi: case SimOp::ShrI5: case SimOp::SarI5: case SimOp::ShlI5: case SimOp::ShrR: case SimOp::SarR:
    case SimOp::ShlR: case SimOp::Shl3: case SimOp::Shr3: case SimOp::Sar3:
        return ArithmeticFlags;
    case SimOp::Not: case SimOp::Or: case SimOp::Xor: case SimOp::And: case SimOp::Tst: case SimOp::Ori:
    case SimOp::Xori: case SimOp::Andi:
        return PswZ | PswS | PswOV;  // CY stays
    default:
        return 0;
    }
}

// Operations that neither touch the PSW nor can stop the run.
constexpr bool LeavesFlags(SimOp op) {
    switch (op) {
    case SimOp::Mov: case SimOp::MovI5: case SimOp::Movea: case SimOp::Movhi: case SimOp::Mulh: case SimOp::MulhI5:
    case SimOp::Mulhi: case SimOp::Sxb: case SimOp::Sxh: case SimOp::Zxb: case SimOp::Zxh: case SimOp::MovI32:
    case SimOp::Nop: case SimOp::Mul: case SimOp::Mulu: case SimOp::MulI9: case SimOp::MuluI9: case SimOp::Mac:
    case SimOp::Macu:
        return true;
    default:
        return false;
    }
}

// Whether an operation writes memory (and so may change code, its own
// block's included).
constexpr bool WritesMemory(SimOp op) {
    switch (op) {
    case SimOp::SstB: case SimOp::SstH: case SimOp::SstW: case SimOp::StB: case SimOp::StH: case SimOp::StW:
    case SimOp::Set1: case SimOp::Not1: case SimOp::Clr1: case SimOp::Set1R: case SimOp::Not1R: case SimOp::Clr1R:
    case SimOp::Prepare:
        return true;
    default:
        return false;
    }
}

// Whether an operation reads or writes data memory (and so may meet an
// access break or event, which stops the run after it).
constexpr bool AccessesMemory(SimOp op) {
    switch (op) {
    case SimOp::SldB: case SimOp::SldH: case SimOp::SldW: case SimOp::SldBu: case SimOp::SldHu: case SimOp::LdB:
    case SimOp::LdH: case SimOp::LdW: case SimOp::LdBu: case SimOp::LdHu: case SimOp::Tst1: case SimOp::Tst1R:
    case SimOp::Callt: case SimOp::Switch: case SimOp::Dispose:
        return true;
    default:
        return WritesMemory(op);
    }
}

// Stops of the block engine besides the causes: a store changed code, so
// the block ends after the store and the rest is decoded again; a data
// access asked for a stop (SimCpu.pendingStop), which comes after its
// instruction.
constexpr uint32_t CpuStopCodeChanged = 2;
constexpr uint32_t CpuStopWatched = 3;

// The operation where the running block stopped (its handler returned a
// stop, CpuStopCodeChanged or CpuStopWatched).
const SimBlockOp* StoppedAt = nullptr;

// Blocks go on to the block that followed them last time straight from
// their last handler, without going back to the dispatcher, while the
// budget allows and for at most MaxChainedInstructions (this bounds the
// stack where the compiler does not turn the handlers' calls into jumps).
#ifdef __OPTIMIZE__
constexpr uint64_t MaxChainedInstructions = 4096;
#else
constexpr uint64_t MaxChainedInstructions = 256;
#endif
// Where a run of chained blocks ended: the instructions that blocks entered
// from there on could have taken (while the blocks run, the handlers pass
// this on as their second argument, where a step handler takes the PC), and
// the block running.
struct ChainedRunRec {
    uint64_t left;
    SimBlock* block;
};
ChainedRunRec ChainedRun;
static_assert(MaxChainedInstructions <= UINT32_MAX && TraceBlockRunInstructions <= UINT32_MAX);

// The block after the running one, entered when it is known, still valid
// and fits the budget (and, while the trace records, has its fetch images
// kept by the trace); else back to the dispatcher.
template <bool Traced>
[[gnu::always_inline]] inline uint32_t NextBlock(uint32_t pc, uint32_t left) {
    ChainedRunRec& run = ChainedRun;
    SimBlock* block = run.block;
    SimBlock* next;
    // (nextPc and otherPc are odd while there is no such block.)
    if (block->nextPc == pc) [[likely]] {
        next = block->next;
    } else if (block->otherPc == pc) {
        next = block->other;
    } else {
        run.left = left;
        return 0;
    }
    if (!next->valid || next->count > left ||
        (Traced && next->traceImagesGeneration != SimTrace.imagesGeneration)) [[unlikely]] {
        run.left = left;
        return 0;
    }
    left -= next->count;
    run.block = next;
    const SimBlockOp* first = next->ops.data();
    if constexpr (Traced) {
        TraceBlockDone(block->count);
        TraceBlockEnter(next->traceImages, next->count);
        return first->traced(first, left);
    }
    return first->run(first, left);
}

[[gnu::noinline]] uint32_t StopInBlock(const SimBlockOp* op, uint32_t pc, uint32_t stop, uint32_t left) {
    StoppedAt = op;
    ChainedRun.left = left;
    // An illegal instruction and HALT leave the PC where they go; a fault
    // leaves it at the instruction.
    if (stop != HVX_BS_ILLEGAL && stop != CpuStopHalt) SimCpu.pc = pc;
    return stop;
}

[[gnu::noinline]] uint32_t CodeChangedInBlock(const SimBlockOp* op, uint32_t pc, uint32_t left) {
    StoppedAt = op;
    ChainedRun.left = left;
    SimMemory.codeChanged = false;
    SimCpu.pc = pc + op->insn.length;
    return CpuStopCodeChanged;
}

// An operation whose data access asked for a stop has completed; one that
// ends its block has written the PC already.
[[gnu::noinline]] uint32_t WatchedInBlock(const SimBlockOp* op, uint32_t pc, bool endsBlock, uint32_t left) {
    StoppedAt = op;
    ChainedRun.left = left;
    SimMemory.codeChanged = false;
    if (!endsBlock) SimCpu.pc = pc + op->insn.length;
    return CpuStopWatched;
}

// The loads and stores of one access, which a plain access serves (the
// others may have changed something before they meet what a plain access
// cannot do).
constexpr bool PlainAccessOp(SimOp op) {
    switch (op) {
    case SimOp::SldB: case SimOp::SldH: case SimOp::SldW: case SimOp::SldBu: case SimOp::SldHu: case SimOp::SstB:
    case SimOp::SstH: case SimOp::SstW: case SimOp::LdB: case SimOp::LdH: case SimOp::LdW: case SimOp::LdBu:
    case SimOp::LdHu: case SimOp::StB: case SimOp::StH: case SimOp::StW:
        return true;
    default:
        return false;
    }
}

template <SimOp Op, bool Flags, bool Traced, bool Plain, bool KeepsR0 = false>
[[gnu::always_inline]] inline uint32_t RunChained(const SimBlockOp* op, uint32_t pc);

// The address that a plain access operation reaches.
template <SimOp Op>
uint32_t PlainAccessAddress(const SimInsn& d) {
    switch (Op) {
    case SimOp::SldB: case SimOp::SldH: case SimOp::SldW: case SimOp::SldBu: case SimOp::SldHu: case SimOp::SstB:
    case SimOp::SstH: case SimOp::SstW:
        return SimCpu.r[30] + static_cast<uint32_t>(d.imm);
    default:
        return SimCpu.r[d.r1] + static_cast<uint32_t>(d.imm);
    }
}

// An operation whose plain access could not be served, again with every
// check (out of line: the plain handler calls nothing but in its tail).
// Its page goes into the fast pages when it qualifies, for the next time.
template <SimOp Op, bool Flags, bool Traced, bool KeepsR0>
[[gnu::noinline]] uint32_t ChainChecked(const SimBlockOp* op, uint32_t left) {
    if (SimCpu.dataHooks == (Traced ? DataHooksBlockTrace : DataHooksNone))
        MemNoteFastPage(PlainAccessAddress<Op>(op->insn), WritesMemory(Op));
    return RunChained<Op, Flags, Traced, false, KeepsR0>(op, left);
}

// Executes an operation (without its flags when Flags is false; recording
// its fetch in the trace when Traced; its access plain when Plain), then
// the next one. Its address is that of its fetch image; left is what
// blocks entered from here on may take (ChainedRunRec).
template <SimOp Op, bool Flags, bool Traced, bool Plain, bool KeepsR0>
[[gnu::always_inline]] inline uint32_t RunChained(const SimBlockOp* op, uint32_t left) {
    const uint32_t pc = op->fetch.address;
    // The trace needs the time stamp of an instruction only for its data
    // records; a block's count of instructions gives the rest.
    if constexpr (Traced && AccessesMemory(Op))
        TraceBlockAt(op->index);
    if (const uint32_t stop = ExecuteAs<Traced, Plain>(Op, op->insn, pc, true, Flags, KeepsR0)) [[unlikely]] {
        if constexpr (Plain)
            if (stop == CpuRedoChecked) return ChainChecked<Op, Flags, Traced, KeepsR0>(op, left);
        return StopInBlock(op, pc, stop, left);
    }
    // (A plain access meets no watch and changes no code.)
    if constexpr (AccessesMemory(Op) && !Plain)
        if (SimCpu.pendingStop) [[unlikely]] return WatchedInBlock(op, pc, EndsBlock(Op), left);
    if constexpr (WritesMemory(Op) && !Plain)
        if (SimMemory.codeChanged) [[unlikely]] return CodeChangedInBlock(op, pc, left);
    if constexpr (EndsBlock(Op)) return NextBlock<Traced>(SimCpu.pc, left);
    else if constexpr (Traced) return op[1].traced(op + 1, left);
    else return op[1].run(op + 1, left);
}

// The chained handler of an operation (with KeepsR0, for one that writes
// no register but that of its r2 field, which is not r0).
template <SimOp Op, bool Flags, bool Traced, bool KeepsR0 = false>
uint32_t Chain(const SimBlockOp* op, uint32_t left) {
    return RunChained<Op, Flags, Traced, PlainAccessOp(Op), KeepsR0>(op, left);
}

// The handler of an operation on its own.
template <SimOp Op>
uint32_t Step(const SimBlockOp* op, uint32_t pc) {
    return ExecuteAs(Op, op->insn, pc);
}

// After a block's last instruction when it does not end the block itself
// (its fetch address is the block's end).
template <bool Traced>
uint32_t EndOfBlock(const SimBlockOp* op, uint32_t left) {
    const uint32_t pc = op->fetch.address;
    SimCpu.pc = pc;
    return NextBlock<Traced>(pc, left);
}

template <bool Flags, bool Traced, size_t... I>
constexpr std::array<SimHandler, sizeof...(I)> MakeChained(std::index_sequence<I...>) {
    return {&Chain<static_cast<SimOp>(I), Flags, Traced>...};
}
template <bool Flags, size_t... I>
constexpr std::array<SimHandler, sizeof...(I)> MakeKeepingR0(std::index_sequence<I...>) {
    return {(WritesOnlyR2(static_cast<SimOp>(I)) ? &Chain<static_cast<SimOp>(I), Flags, false, true>
                                                  : &Chain<static_cast<SimOp>(I), Flags, false>)...};
}
template <size_t... I>
constexpr std::array<SimHandler, sizeof...(I)> MakeSteps(std::index_sequence<I...>) {
    return {&Step<static_cast<SimOp>(I)>...};
}

// The handlers of each operation: chained, chained without flags, both
// when r0 needs no reset, the first two with the trace, and on its own.
using AllOps = std::make_index_sequence<static_cast<size_t>(SimOp::Count)>;
constexpr auto ChainedHandlers = MakeChained<true, false>(AllOps());
constexpr auto QuietHandlers = MakeChained<false, false>(AllOps());
constexpr auto KeepingR0Handlers = MakeKeepingR0<true>(AllOps());
constexpr auto QuietKeepingR0Handlers = MakeKeepingR0<false>(AllOps());
constexpr auto TracedHandlers = MakeChained<true, true>(AllOps());
constexpr auto QuietTracedHandlers = MakeChained<false, true>(AllOps());
constexpr auto StepHandlers = MakeSteps(AllOps());

}  // namespace

namespace {

// One instruction with the checks that stay off the common path: execution
// access breaks and events (unless testWatch is false, as for the first
// instruction of a run), the trace, and the stops that its data accesses ask
// for. Adds 1 to executed when the instruction completed.
uint32_t ExecuteChecked(const SimInsn& d, uint32_t pc, bool testWatch, uint64_t& executed) {
    const bool real = RealOp(d.op);
    if (real && testWatch && SimWatch.execActive)
        if (const uint32_t cause = WatchExec(pc)) return cause;
    if (real && SimTrace.recording) {
        const uint32_t cause = TraceRecordFetch(pc, d, SimCpu.cycles + executed);
        if (!SimTrace.recording) CpuUpdateHooks();  // a stop condition or a full trace ended it
        if (cause) return cause;
    }
    uint32_t stop = Execute(d, pc);
    if (stop == 0 || stop == HVX_BS_ILLEGAL || stop == CpuStopHalt) ++executed;
    if (stop == 0 && SimCpu.pendingStop) stop = SimCpu.pendingStop;
    SimCpu.pendingStop = 0;
    return stop;
}

}  // namespace

namespace {

// Instruction by instruction: each instruction is found in its page's decode
// slots and executed with every check. Counts what completes into n.
uint32_t RunInstructions(uint64_t budget, uint64_t& n) {
    uint32_t stop = 0;
    SimDecodePage* page = nullptr;
    uint32_t pageBase = 1;  // no page is based at an odd address
    while (!stop && n < budget) {
        const uint32_t pc = SimCpu.pc;
        if ((pc & ~SimPageMask) != pageBase) {
            page = DecodePageFor(pc);
            pageBase = pc & ~SimPageMask;
        }
        SimInsn& d = page->slot[(pc & SimPageMask) >> 1];
        if (d.op == SimOp::Undecoded) DecodeAt(pc, d, true);
        if (SimTrace.recording || SimWatch.execActive) {
            stop = ExecuteChecked(d, pc, true, n);
            continue;
        }
        stop = Execute(d, pc);
        if (stop) {
            // An illegal instruction and HALT complete; a break or a fault
            // leaves the instruction unexecuted.
            if (stop == HVX_BS_ILLEGAL || stop == CpuStopHalt) ++n;
            break;
        }
        ++n;
        if (SimCpu.pendingStop) {
            stop = SimCpu.pendingStop;
            SimCpu.pendingStop = 0;
        }
    }
    return stop;
}

// An operation that stands alone in its block: nothing of it executes
// (a break, a fault) or it raises an exception.
constexpr bool AloneInBlock(SimOp op) {
    return !RealOp(op) || op == SimOp::Illegal || op == SimOp::Undecoded;
}

// After blocks were freed: no block links to any other (they link again as
// they run).
void ForgetBlockLinks() {
    for (const auto& dir : SimMemory.dirs) {
        if (!dir) continue;
        for (const auto& page : dir->pages)
            if (page && page->decode)
                for (SimBlock& b : page->decode->blocks) {
                    b.next = b.other = nullptr;
                    b.nextPc = b.otherPc = 1;
                }
    }
}

// The block that starts at pc, built from the decode slots when missing.
SimBlock& BlockAt(SimDecodePage& page, uint32_t pc) {
    const uint32_t offset = pc & SimPageMask;
    if (const int32_t index = page.blockAt[offset >> 1]; index >= 0) return page.blocks[index];
    // Dropped blocks are kept while they may still run; they are swept only
    // here, between blocks, when there are many.
    if (page.blocks.size() >= 1024) {
        page.blocks.clear();
        page.blockAt.fill(-1);
        ++SimMemory.blockEpoch;
        ForgetBlockLinks();
    }
    SimBlock block{offset, offset, true, 0, {}};
    uint32_t at = pc;
    for (;;) {
        SimInsn& d = page.slot[(at & SimPageMask) >> 1];
        if (d.op == SimOp::Undecoded) DecodeAt(at, d, true);
        // A break, a fault or an illegal instruction after others starts a
        // block of its own.
        if (AloneInBlock(d.op) && !block.ops.empty()) break;
        const auto index = static_cast<size_t>(d.op);
        SimBlockOp op{ChainedHandlers[index], TracedHandlers[index], StepHandlers[index], d, {}};
        op.fetch = SimFetchImage{at, {0, 0}, TraceFrameOpcode, d.length, TraceNoChannel, 0};
        op.index = static_cast<uint32_t>(block.ops.size());
        MemReadRaw(at, op.fetch.code, sizeof op.fetch.code);
        block.ops.push_back(op);
        block.end += d.length;
        at += d.length;
        if (EndsBlock(d.op) || block.ops.size() >= MaxBlockOps || (at & ~SimPageMask) != (pc & ~SimPageMask)) break;
    }
    block.count = static_cast<uint32_t>(block.ops.size());
    // Flags that a later instruction of the block sets again before any
    // instruction could read them, or a stop could show them, need not be
    // set: the instruction runs through its handler without flags.
    uint32_t live = ArithmeticFlags;
    for (uint32_t i = block.count; i-- > 0;) {
        SimBlockOp& op = block.ops[i];
        if (const uint32_t set = FlagsSetBy(op.insn.op)) {
            if (!(set & live)) {
                op.run = QuietHandlers[static_cast<size_t>(op.insn.op)];
                op.traced = QuietTracedHandlers[static_cast<size_t>(op.insn.op)];
            }
            live &= ~set;
        } else if (!LeavesFlags(op.insn.op)) {
            live = ArithmeticFlags;
        }
        // An instruction that writes a register other than r0 and no other
        // leaves r0 zero as it was.
        if (WritesOnlyR2(op.insn.op) && op.insn.r2 != 0) {
            const auto index = static_cast<size_t>(op.insn.op);
            op.run = op.run == QuietHandlers[index] ? QuietKeepingR0Handlers[index] : KeepingR0Handlers[index];
        }
    }
    block.ops.push_back(SimBlockOp{EndOfBlock<false>, EndOfBlock<true>, EndOfBlock<false>, SimInsn{}, {}});
    block.ops.back().fetch.address = at;
    page.blocks.push_back(std::move(block));
    page.blockAt[offset >> 1] = static_cast<int32_t>(page.blocks.size() - 1);
    return page.blocks.back();
}

// Has the trace keep the fetch images of a block, for its block records;
// false for a block whose operation records no fetch (a break, a fault)
// and once the trace keeps all the images it may.
bool KeepTraceImages(SimBlock& block) {
    SimTraceRec& t = SimTrace;
    if (block.traceImagesGeneration == t.imagesGeneration) return true;
    if (!RealOp(block.ops[0].insn.op) || t.images.size() + block.count > TraceImageLimit) return false;
    block.traceImages = static_cast<uint32_t>(t.images.size());
    for (uint32_t i = 0; i < block.count; ++i) t.images.push_back(block.ops[i].fetch);
    block.traceImagesGeneration = t.imagesGeneration;
    return true;
}

// Records the fetch of an operation while the trace records (as the
// instruction engine does before each instruction); a stop cause or 0.
inline uint32_t TraceOp(const SimBlockOp& op, uint64_t n) {
    if (!SimTrace.recording || !RealOp(op.insn.op)) return 0;
    const uint32_t cause = TraceRecordFetch(op.fetch.address, op.insn, SimCpu.cycles + n, op.fetch.code);
    if (!SimTrace.recording) CpuUpdateHooks();  // a stop condition or a full trace ended it
    return cause;
}

// Whether an execution access break or event may stop at an instruction of
// the block that starts at pc; worked out again when the watches change.
bool ExecWatched(SimBlock& block, uint32_t pc) {
    if (block.watchEpoch != SimWatch.epoch) {
        block.watchEpoch = SimWatch.epoch;
        block.execWatched = false;
        for (uint32_t i = 0; i < block.count && !block.execWatched; ++i) {
            block.execWatched = RealOp(block.ops[i].insn.op) && WatchExecMayMatch(pc);
            pc += block.ops[i].insn.length;
        }
    }
    return block.execWatched;
}

// The operations of one block, one after the other, with the instruction
// engine's checks around each: the execution access breaks and events
// (with watchExec), the fetch recorded while the trace records (with
// settings other than the common case's), and the stop that a data access
// asks for after its instruction. Returns a stop cause, or 0 when the block
// ran to its end (or to a store into its own code).
uint32_t RunCheckedBlock(const SimBlock& block, uint32_t at, uint64_t& n, bool watchExec) {
    const uint32_t count = block.count;
    for (uint32_t i = 0; i < count; ++i) {
        const SimBlockOp& op = block.ops[i];
        uint32_t cause = watchExec && RealOp(op.insn.op) ? WatchExec(at) : 0;
        if (!cause) cause = TraceOp(op, n + i);
        if (cause) {
            n += i;
            return cause;
        }
        if (const uint32_t stop = op.step(&op, at)) {
            // An illegal instruction and HALT complete; a break or a fault
            // leaves the instruction unexecuted.
            n += i + (stop == HVX_BS_ILLEGAL || stop == CpuStopHalt ? 1 : 0);
            return stop;
        }
        if (const uint32_t watched = SimCpu.pendingStop) {
            SimCpu.pendingStop = 0;
            n += i + 1;
            return watched;
        }
        // A store into the block's own code ends it here; the rest is
        // decoded again from memory.
        if (!block.valid) {
            n += i + 1;
            return 0;
        }
        at += op.insn.length;
    }
    n += count;
    return 0;
}

// The operations of a block through their chained handlers, and the blocks
// that they go on to. Counts what completes into n.
template <bool Traced>
uint32_t RunChainedBlocks(SimBlock*& block, uint64_t budget, uint64_t& n, uint64_t limit) {
    // The trace looks at its ring before the run only: the run must not
    // write more than it leaves room for.
    if constexpr (Traced) limit = std::min(limit, TraceBlockRunInstructions);
    const uint64_t start = std::min(budget - n, std::max<uint64_t>(limit, block->count));
    ChainedRun.block = block;
    const auto left = static_cast<uint32_t>(start - block->count);
    const SimBlockOp* first = block->ops.data();
    uint32_t stop;
    if constexpr (Traced) {
        TraceBlocksBegin(SimCpu.cycles + n);
        // An access the trace alone sees takes the blocks' short way.
        if (SimCpu.dataHooks == DataHooksQuickTrace) SimCpu.dataHooks = DataHooksBlockTrace;
        TraceBlockEnter(block->traceImages, block->count);
        stop = first->traced(first, left);
        // The running block started all its instructions, or those up to
        // the one that stopped it (a break or a fault alone in its block
        // started none).
        const SimBlock& running = *ChainedRun.block;
        uint32_t started = running.count;
        if (stop) started = static_cast<uint32_t>(StoppedAt - running.ops.data()) + (RealOp(StoppedAt->insn.op) ? 1 : 0);
        TraceBlocksEnd(started);
        if (SimCpu.dataHooks == DataHooksBlockTrace) SimCpu.dataHooks = DataHooksQuickTrace;
    } else {
        stop = first->run(first, left);
    }
    block = ChainedRun.block;
    n += start - ChainedRun.left;
    if (stop == 0) return 0;
    // The block where it stopped completed up to the operation that
    // stopped it. An illegal instruction, HALT and a store that changed
    // code complete; a break or a fault leaves the instruction unexecuted.
    const auto i = static_cast<uint64_t>(StoppedAt - block->ops.data());
    n = n - block->count + i;
    if (stop == CpuStopCodeChanged) {
        ++n;
        stop = 0;
    } else if (stop == CpuStopWatched) {
        ++n;
        stop = SimCpu.pendingStop;
        SimCpu.pendingStop = 0;
    } else if (stop == HVX_BS_ILLEGAL || stop == CpuStopHalt) {
        ++n;
    }
    return stop;
}

// Block by block: the operations of a block run one after the other through
// their handlers, with the break and budget tests made once per block; a
// block that does not fit the budget runs instruction by instruction. A
// data access that an access break or event watches stops the run after its
// instruction from within the handlers. While execution access breaks or
// events are set, each block comes back here, and one where they may stop
// runs its operations one at a time with their tests.
uint32_t RunBlocks(uint64_t budget, uint64_t& n) {
    SimDecodePage* page = nullptr;
    uint32_t pageBase = 1;
    SimBlock* block = nullptr;
    SimMemory.codeChanged = false;
    // The engine tests see every block, and so do the execution watches: no
    // block chains to the next.
    const bool execWatches = SimWatch.execActive;
    const uint64_t limit = SimCpu.blockHook || execWatches ? 0 : MaxChainedInstructions;
    while (n < budget) {
        const uint32_t pc = SimCpu.pc;
        // Blocks chain to the block that followed them last time, or the
        // time before.
        SimBlock* next = nullptr;
        if (block && block->nextPc == pc && block->next->valid) {
            next = block->next;
        } else if (block && block->otherPc == pc && block->other->valid) {
            next = block->other;
        } else {
            if ((pc & ~SimPageMask) != pageBase) {
                page = DecodePageFor(pc);
                pageBase = pc & ~SimPageMask;
            }
            const uint64_t epoch = SimMemory.blockEpoch;
            next = &BlockAt(*page, pc);
            if (block && epoch == SimMemory.blockEpoch) {   // no block was freed meanwhile
                block->other = block->next;
                block->otherPc = block->nextPc;
                block->next = next;
                block->nextPc = pc;
            }
        }
        block = next;
        if (budget - n < block->count) return RunInstructions(budget, n);
        uint32_t stop;
        const bool watchExec = execWatches && ExecWatched(*block, pc);
        if (watchExec) stop = RunCheckedBlock(*block, pc, n, true);
        else if (!SimTrace.recording) stop = RunChainedBlocks<false>(block, budget, n, limit);
        else if (TraceQuick() && KeepTraceImages(*block)) stop = RunChainedBlocks<true>(block, budget, n, limit);
        else stop = RunCheckedBlock(*block, pc, n, false);
        if (stop) return stop;
        if (SimCpu.blockHook) SimCpu.blockHook(n);
    }
    return 0;
}

// The instruction where a run starts, executed without its break test.
uint32_t RunFirstIgnoringBreak(uint64_t& n) {
    SimInsn d;
    const uint32_t pc = SimCpu.pc;
    DecodeAt(pc, d, false);
    return ExecuteChecked(d, pc, false, n);
}

// A run with the engine given: the first instruction without its break
// when asked, then the engine up to the budget or a stop.
CpuRunResult RunWith(uint32_t (*engine)(uint64_t budget, uint64_t& n), uint64_t budget, bool ignoreFirstBreak) {
    if (budget == 0 || SimCpu.halted) return CpuRunResult{0, 0};
    CpuUpdateHooks();
    SimCpu.pendingStop = 0;
    uint64_t n = 0;
    uint32_t stop = ignoreFirstBreak ? RunFirstIgnoringBreak(n) : 0;
    if (!stop) stop = engine(budget, n);
    SimCpu.cycles += n;
    return CpuRunResult{n, stop};
}

}  // namespace

CpuRunResult CpuRun(uint64_t budget, bool ignoreFirstBreak) {
    if (LazyEligible(budget)) return LazyRun(budget, ignoreFirstBreak);
    LazySettle();
    return RunWith(RunBlocks, budget, ignoreFirstBreak);
}

CpuRunResult CpuRunEager(uint64_t budget, bool ignoreFirstBreak) {
    return RunWith(RunBlocks, budget, ignoreFirstBreak);
}

CpuRunResult CpuRunInstructions(uint64_t budget, bool ignoreFirstBreak) {
    LazySettle();
    return RunWith(RunInstructions, budget, ignoreFirstBreak);
}
