// The interpreter. Instructions are decoded once per address into the
// decode slots of their memory page and executed from there; a write to the
// page marks the overlapping slots undecoded again. Execution breaks live in
// the decoded form as a Break slot, so the common path tests nothing for
// them: only a slot at a break address differs.
#include "platform/emulator/simcpu.h"

#include <cstring>

#include "platform/emulator/hvx.h"
#include "platform/emulator/simmemory.h"
#include "platform/emulator/simtrace.h"

SimCpuRec SimCpu;

void CpuReset() {
    std::memset(SimCpu.r, 0, sizeof SimCpu.r);
    std::memset(SimCpu.sr, 0, sizeof SimCpu.sr);
    SimCpu.pc = 0;
    SimCpu.sr[SrPSW] = PswID;
    SimCpu.halted = false;
}

bool CpuSetBreak(uint32_t address) {
    SimCpu.breaks.insert(address);
    MemInvalidateDecode(address, 2);
    return true;
}

void CpuRemoveBreak(uint32_t address) {
    if (SimCpu.breaks.erase(address)) MemInvalidateDecode(address, 2);
}

void CpuClearBreaks() {
    for (uint32_t a : SimCpu.breaks) MemInvalidateDecode(a, 2);
    SimCpu.breaks.clear();
}

bool CpuGetReg(int32_t number, uint32_t &value) {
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
void DecodeAt(uint32_t pc, SimInsn &d, bool honourBreaks) {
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

SimDecodePage *DecodePageFor(uint32_t pc) {
    SimPage *page = MemPageAlloc(pc);
    if (!page->decode) {
        page->decode = std::make_unique<SimDecodePage>();
        for (SimInsn &s : page->decode->slot) s.op = SimOp::Undecoded;
    }
    return page->decode.get();
}

inline uint32_t &Psw() { return SimCpu.sr[SrPSW]; }

inline void SetFlags(uint32_t result, bool ov, bool cy) {
    uint32_t &psw = Psw();
    psw = (psw & ~(PswZ | PswS | PswOV | PswCY)) | (result == 0 ? PswZ : 0) | ((result >> 31) ? PswS : 0) |
          (ov ? PswOV : 0) | (cy ? PswCY : 0);
}

// Logical results: Z and S from the result, OV cleared, CY kept.
inline void SetLogicFlags(uint32_t result) {
    uint32_t &psw = Psw();
    psw = (psw & ~(PswZ | PswS | PswOV)) | (result == 0 ? PswZ : 0) | ((result >> 31) ? PswS : 0);
}

inline uint32_t Add(uint32_t a, uint32_t b) {
    const uint32_t r = a + b;
    SetFlags(r, ((~(a ^ b) & (a ^ r)) >> 31) != 0, r < a);
    return r;
}

inline uint32_t Sub(uint32_t a, uint32_t b) {  // a - b
    const uint32_t r = a - b;
    SetFlags(r, (((a ^ b) & (a ^ r)) >> 31) != 0, a < b);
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

inline uint32_t ShiftLeft(uint32_t v, uint32_t n) {
    n &= 31;
    const uint32_t r = v << n;
    SetFlags(r, false, n != 0 && ((v >> (32 - n)) & 1));
    return r;
}

inline uint32_t ShiftRight(uint32_t v, uint32_t n) {
    n &= 31;
    const uint32_t r = v >> n;
    SetFlags(r, false, n != 0 && ((v >> (n - 1)) & 1));
    return r;
}

inline uint32_t ShiftArith(uint32_t v, uint32_t n) {
    n &= 31;
    const uint32_t r = static_cast<uint32_t>(static_cast<int32_t>(v) >> n);
    SetFlags(r, false, n != 0 && ((v >> (n - 1)) & 1));
    return r;
}

// Condition codes of Bcond and SETF.
inline bool Condition(uint32_t cond) {
    const uint32_t psw = Psw();
    const bool z = psw & PswZ, s = psw & PswS, ov = psw & PswOV, cy = psw & PswCY;
    bool t;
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
    if (cond == 13) return psw & PswSAT;  // SA; its negation (5) is "always"
    return (cond & 8) ? !t : t;
}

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

template <typename T>
inline bool Load(uint32_t address, T &value) {
    if (!MemLoad(address, value)) return false;
    if (SimTrace.recording) TraceRecordData(false, address, static_cast<uint32_t>(value), sizeof(T));
    return true;
}

template <typename T>
inline bool Store(uint32_t address, T value) {
    if (!MemStore(address, value)) return false;
    if (SimTrace.recording) TraceRecordData(true, address, static_cast<uint32_t>(value), sizeof(T));
    return true;
}

// Executes one decoded instruction at pc. Returns 0, CpuStopHalt or the
// cause bit of a stop; on a stop caused by the instruction itself (break,
// fault) nothing of it is executed.
inline uint32_t Execute(const SimInsn &d, uint32_t pc) {
    uint32_t *R = SimCpu.r;
    uint32_t &psw = Psw();
    uint32_t next = pc + d.length;
    const uint32_t r1 = R[d.r1];
    const uint32_t r2 = R[d.r2];
    const int32_t imm = d.imm;

    switch (d.op) {
    case SimOp::Undecoded:
    case SimOp::Count:
    case SimOp::Illegal: return RaiseIllegal(pc, d.length);
    case SimOp::Break: return HVX_BS_EXEC_BREAK;
    case SimOp::FetchFault: return HVX_BS_UNMAPPED;

    case SimOp::Mov: R[d.r2] = r1; break;
    case SimOp::Not: R[d.r2] = ~r1; SetLogicFlags(~r1); break;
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
    case SimOp::Or: R[d.r2] = r2 | r1; SetLogicFlags(r2 | r1); break;
    case SimOp::Xor: R[d.r2] = r2 ^ r1; SetLogicFlags(r2 ^ r1); break;
    case SimOp::And: R[d.r2] = r2 & r1; SetLogicFlags(r2 & r1); break;
    case SimOp::Tst: SetLogicFlags(r2 & r1); break;
    case SimOp::Subr: R[d.r2] = Sub(r1, r2); break;
    case SimOp::Sub: R[d.r2] = Sub(r2, r1); break;
    case SimOp::Add: R[d.r2] = Add(r2, r1); break;
    case SimOp::Cmp: Sub(r2, r1); break;

    case SimOp::MovI5: R[d.r2] = static_cast<uint32_t>(imm); break;
    case SimOp::SatAddI5: R[d.r2] = SatAdd(r2, static_cast<uint32_t>(imm)); break;
    case SimOp::AddI5: R[d.r2] = Add(r2, static_cast<uint32_t>(imm)); break;
    case SimOp::CmpI5: Sub(r2, static_cast<uint32_t>(imm)); break;
    case SimOp::ShrI5: R[d.r2] = ShiftRight(r2, imm); break;
    case SimOp::SarI5: R[d.r2] = ShiftArith(r2, imm); break;
    case SimOp::ShlI5: R[d.r2] = ShiftLeft(r2, imm); break;
    case SimOp::MulhI5: R[d.r2] = Mulh(r2, static_cast<uint32_t>(imm)); break;

    case SimOp::SldB: { int8_t v; if (!Load(R[30] + imm, v)) return HVX_BS_UNMAPPED; R[d.r2] = static_cast<uint32_t>(v); break; }
    case SimOp::SldH: { int16_t v; if (!Load(R[30] + imm, v)) return HVX_BS_UNMAPPED; R[d.r2] = static_cast<uint32_t>(v); break; }
    case SimOp::SldW: { uint32_t v; if (!Load(R[30] + imm, v)) return HVX_BS_UNMAPPED; R[d.r2] = v; break; }
    case SimOp::SldBu: { uint8_t v; if (!Load(R[30] + imm, v)) return HVX_BS_UNMAPPED; R[d.r2] = v; break; }
    case SimOp::SldHu: { uint16_t v; if (!Load(R[30] + imm, v)) return HVX_BS_UNMAPPED; R[d.r2] = v; break; }
    case SimOp::SstB: if (!Store(R[30] + imm, static_cast<uint8_t>(r2))) return HVX_BS_UNMAPPED; break;
    case SimOp::SstH: if (!Store(R[30] + imm, static_cast<uint16_t>(r2))) return HVX_BS_UNMAPPED; break;
    case SimOp::SstW: if (!Store(R[30] + imm, r2)) return HVX_BS_UNMAPPED; break;

    case SimOp::Bcond: if (Condition(d.cond)) next = pc + imm; break;

    case SimOp::Addi: R[d.r2] = Add(r1, static_cast<uint32_t>(imm)); break;
    case SimOp::Movea: R[d.r2] = r1 + static_cast<uint32_t>(imm); break;
    case SimOp::Movhi: R[d.r2] = r1 + static_cast<uint32_t>(imm); break;
    case SimOp::Satsubi: R[d.r2] = SatSub(r1, static_cast<uint32_t>(imm)); break;
    case SimOp::Ori: R[d.r2] = r1 | imm; SetLogicFlags(r1 | imm); break;
    case SimOp::Xori: R[d.r2] = r1 ^ imm; SetLogicFlags(r1 ^ imm); break;
    case SimOp::Andi: R[d.r2] = r1 & imm; SetLogicFlags(r1 & imm); break;
    case SimOp::Mulhi: R[d.r2] = Mulh(r1, static_cast<uint32_t>(imm)); break;

    case SimOp::LdB: { int8_t v; if (!Load(r1 + imm, v)) return HVX_BS_UNMAPPED; R[d.r2] = static_cast<uint32_t>(v); break; }
    case SimOp::LdH: { int16_t v; if (!Load(r1 + imm, v)) return HVX_BS_UNMAPPED; R[d.r2] = static_cast<uint32_t>(v); break; }
    case SimOp::LdW: { uint32_t v; if (!Load(r1 + imm, v)) return HVX_BS_UNMAPPED; R[d.r2] = v; break; }
    case SimOp::LdBu: { uint8_t v; if (!Load(r1 + imm, v)) return HVX_BS_UNMAPPED; R[d.r2] = v; break; }
    case SimOp::LdHu: { uint16_t v; if (!Load(r1 + imm, v)) return HVX_BS_UNMAPPED; R[d.r2] = v; break; }
    case SimOp::StB: if (!Store(r1 + imm, static_cast<uint8_t>(r2))) return HVX_BS_UNMAPPED; break;
    case SimOp::StH: if (!Store(r1 + imm, static_cast<uint16_t>(r2))) return HVX_BS_UNMAPPED; break;
    case SimOp::StW: if (!Store(r1 + imm, r2)) return HVX_BS_UNMAPPED; break;

    case SimOp::Jr: next = pc + imm; break;
    case SimOp::Jarl: R[d.r2] = pc + 4; next = pc + imm; break;

    case SimOp::Set1: case SimOp::Not1: case SimOp::Clr1: case SimOp::Tst1: {
        const uint32_t address = r1 + imm;
        uint8_t v;
        if (!Load(address, v)) return HVX_BS_UNMAPPED;
        const uint8_t bit = static_cast<uint8_t>(1u << d.cond);
        uint8_t nv = v;
        if (d.op == SimOp::Set1) nv = v | bit;
        else if (d.op == SimOp::Not1) nv = v ^ bit;
        else if (d.op == SimOp::Clr1) nv = v & ~bit;
        if (d.op != SimOp::Tst1 && !Store(address, nv)) return HVX_BS_UNMAPPED;
        psw = (psw & ~PswZ) | ((v & bit) ? 0 : PswZ);
        break;
    }

    case SimOp::Setf: R[d.r2] = Condition(d.cond) ? 1 : 0; break;
    case SimOp::Ldsr: SimCpu.sr[d.r2] = r1; break;    // the system register number is the r2 field
    case SimOp::Stsr: R[d.r2] = SimCpu.sr[d.r1]; break;  // and here the r1 field
    case SimOp::ShrR: R[d.r2] = ShiftRight(r2, r1); break;
    case SimOp::SarR: R[d.r2] = ShiftArith(r2, r1); break;
    case SimOp::ShlR: R[d.r2] = ShiftLeft(r2, r1); break;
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
    }
    R[0] = 0;
    SimCpu.pc = next;
    return 0;
}

}  // namespace

CpuRunResult CpuRun(uint64_t budget, bool ignoreFirstBreak) {
    CpuRunResult result{0, 0};
    if (budget == 0 || SimCpu.halted) return result;

    if (ignoreFirstBreak) {
        // The instruction where the run starts executes without its break.
        SimInsn d;
        const uint32_t pc = SimCpu.pc;
        DecodeAt(pc, d, false);
        if (SimTrace.recording) TraceRecordFetch(pc, d);
        const uint32_t stop = Execute(d, pc);
        if (stop != HVX_BS_UNMAPPED) ++result.executed;
        if (stop) {
            result.stop = stop;
            SimCpu.cycles += result.executed;
            return result;
        }
    }

    SimDecodePage *page = nullptr;
    uint32_t pageBase = 1;  // no page is based at an odd address
    uint64_t n = result.executed;
    uint32_t stop = 0;
    while (n < budget) {
        const uint32_t pc = SimCpu.pc;
        if ((pc & ~SimPageMask) != pageBase) {
            page = DecodePageFor(pc);
            pageBase = pc & ~SimPageMask;
        }
        SimInsn &d = page->slot[(pc & SimPageMask) >> 1];
        if (d.op == SimOp::Undecoded) DecodeAt(pc, d, true);
        if (SimTrace.recording && d.op != SimOp::Break) TraceRecordFetch(pc, d);
        stop = Execute(d, pc);
        if (stop) {
            // An illegal instruction and HALT complete; a break or a fault
            // leaves the instruction unexecuted.
            if (stop == HVX_BS_ILLEGAL || stop == CpuStopHalt) ++n;
            break;
        }
        ++n;
    }
    result.executed = n;
    result.stop = stop;
    SimCpu.cycles += n;
    return result;
}
