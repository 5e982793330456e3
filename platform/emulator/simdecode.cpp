// Opcode tables of the simulator. Each row gives the fixed bits of the first
// and, where it has one, the second halfword, how the operand fields are
// taken, and the operation. The V850E2 table is searched first and the base
// V850 table after it, so that the encodings which the base set leaves
// unused (mostly forms whose destination would be r0) reach the extension
// instructions.
#include "platform/emulator/simdecode.h"

#include <cstddef>

namespace {

// How the operand fields of a row are taken.
enum class Form : uint8_t {
    None,
    RegReg,      // r1, r2
    Imm5S,       // imm = r1 field sign-extended, r2
    Imm5U,       // imm = r1 field, r2 (shift counts)
    Disp7,       // SLD.B/SST.B: bits 0-6
    Disp8,       // SLD.H/SST.H: bits 0-6 times 2
    Disp8W,      // SLD.W/SST.W: bits 1-6 times 4
    Disp4,       // SLD.BU: bits 0-3
    Disp5,       // SLD.HU: bits 0-3 times 2
    Bcond,       // disp9, condition
    Imm16S,      // imm16 sign-extended, r1, r2
    Imm16U,      // imm16 zero-extended
    Imm16Hi,     // imm16 shifted left by 16
    Disp16,      // disp16 sign-extended (byte access)
    Disp16H,     // disp16 with bit 0 cleared (halfword and word access)
    Disp16Bu,    // LD.BU: bit 0 of the displacement is bit 5 of the first halfword
    Disp22,      // JR/JARL
    BitImm,      // bit number in bits 11-13, r1, disp16
    Ext,         // r1, r2, r3, condition in bits 0-3
    Vector,      // TRAP vector in bits 0-4
    Imm32,       // 48-bit forms: imm = third halfword << 16 | second halfword, r1
    Callt,       // imm = table offset (bits 0-5 times 2)
    Cond3,       // r1, r2, r3, condition in bits 1-4 of the second halfword
    CondImm5,    // as Cond3 with imm = r1 field sign-extended
    Imm9S,       // imm9 = bits 2-5 of the second halfword : r1 field, sign-extended
    Imm9U,       // the same, zero-extended
    MacRegs,     // r1, r2, r3 and cond = the even registers of the second halfword
    Prepare,     // register list, imm5, ep form and its immediate
    Dispose,     // register list, imm5, jump register
};

enum : uint8_t { NeedR2 = 1 };  // the row requires a non-zero r2 field

struct OpcodeRow {
    const char* name;
    uint16_t value1, mask1;
    uint16_t value2, mask2;  // mask 0: no test on the second halfword
    Form form;
    SimOp op;
    uint8_t length;
    uint8_t flags;
};

using F = Form;
using O = SimOp;

// The V850E2 extension table, searched first. Order matters: the first row
// that fits wins. The three-register SATADD and SATSUB share their bits with
// ADF and SBF under condition SA, so they come first. DIVQ and DIVQU divide
// as DIV and DIVU do.
constexpr OpcodeRow OpcodeTableE2[] = {
    {"HSH", 0x07E0, 0x07FF, 0x0346, 0x07FF, F::Ext, O::Hsh, 4, 0},
    {"ASSERT", 0x0040, 0xFFFF, 0, 0, F::None, O::Nop, 2, 0},
    {"SATADD", 0x07E0, 0x07E0, 0x03BA, 0x07FF, F::Ext, O::SatAdd3, 4, 0},
    {"SATSUB", 0x07E0, 0x07E0, 0x039A, 0x07FF, F::Ext, O::SatSub3, 4, 0},
    {"ADF", 0x07E0, 0x07E0, 0x03A0, 0x07E1, F::Cond3, O::Adf, 4, 0},
    {"SBF", 0x07E0, 0x07E0, 0x0380, 0x07E1, F::Cond3, O::Sbf, 4, 0},
    {"MAC", 0x07E0, 0x07E0, 0x03C0, 0x0FE1, F::MacRegs, O::Mac, 4, 0},
    {"MACU", 0x07E0, 0x07E0, 0x03E0, 0x0FE1, F::MacRegs, O::Macu, 4, 0},
    {"SCH1L", 0x07E0, 0x07E0, 0x0366, 0x07FF, F::Ext, O::Sch1l, 4, 0},
    {"SCH0L", 0x07E0, 0x07E0, 0x0364, 0x07FF, F::Ext, O::Sch0l, 4, 0},
    {"SCH1R", 0x07E0, 0x07E0, 0x0362, 0x07FF, F::Ext, O::Sch1r, 4, 0},
    {"SCH0R", 0x07E0, 0x07E0, 0x0360, 0x07FF, F::Ext, O::Sch0r, 4, 0},
    {"SHL", 0x07E0, 0x07E0, 0x00C2, 0x07FF, F::Ext, O::Shl3, 4, 0},
    {"SAR", 0x07E0, 0x07E0, 0x00A2, 0x07FF, F::Ext, O::Sar3, 4, 0},
    {"SHR", 0x07E0, 0x07E0, 0x0082, 0x07FF, F::Ext, O::Shr3, 4, 0},
    {"JR", 0x02E0, 0xFFFF, 0, 0, F::Imm32, O::JrI32, 6, 0},
    {"JARL", 0x02E0, 0xFFE0, 0, 0, F::Imm32, O::JarlI32, 6, 0},
    {"JMP", 0x06E0, 0xFFE0, 0, 0, F::Imm32, O::JmpI32, 6, 0},
    {"CALLT", 0x0200, 0xFFC0, 0, 0, F::Callt, O::Callt, 2, 0},
    {"DISPOSE", 0x0640, 0xFFC0, 0x0000, 0x001F, F::Dispose, O::Dispose, 4, 0},
    {"DISPOSE", 0x0640, 0xFFC0, 0, 0, F::Dispose, O::Dispose, 4, 0},
    {"SWITCH", 0x0040, 0xFFE0, 0, 0, F::RegReg, O::Switch, 2, 0},
    {"SXB", 0x00A0, 0xFFE0, 0, 0, F::RegReg, O::Sxb, 2, 0},
    {"SXH", 0x00E0, 0xFFE0, 0, 0, F::RegReg, O::Sxh, 2, 0},
    {"ZXB", 0x0080, 0xFFE0, 0, 0, F::RegReg, O::Zxb, 2, 0},
    {"ZXH", 0x00C0, 0xFFE0, 0, 0, F::RegReg, O::Zxh, 2, 0},
    {"BSH", 0x07E0, 0x07FF, 0x0342, 0x07FF, F::Ext, O::Bsh, 4, 0},
    {"BSW", 0x07E0, 0x07FF, 0x0340, 0x07FF, F::Ext, O::Bsw, 4, 0},
    {"HSW", 0x07E0, 0x07FF, 0x0344, 0x07FF, F::Ext, O::Hsw, 4, 0},
    {"CMOV", 0x07E0, 0x07E0, 0x0320, 0x07E1, F::Cond3, O::Cmov, 4, 0},
    {"CMOV", 0x07E0, 0x07E0, 0x0300, 0x07E1, F::CondImm5, O::CmovI5, 4, 0},
    {"CTRET", 0x07E0, 0xFFFF, 0x0144, 0xFFFF, F::None, O::Ctret, 4, 0},
    {"DBRET", 0x07E0, 0xFFFF, 0x0146, 0xFFFF, F::None, O::Dbret, 4, 0},
    {"DBTRAP", 0xF840, 0xFFFF, 0, 0, F::None, O::Dbtrap, 2, 0},
    {"DIV", 0x07E0, 0x07E0, 0x02C0, 0x07FF, F::Ext, O::Div, 4, 0},
    {"DIVH", 0x07E0, 0x07E0, 0x0280, 0x07FF, F::Ext, O::Divh3, 4, 0},
    {"DIVHU", 0x07E0, 0x07E0, 0x0282, 0x07FF, F::Ext, O::Divhu, 4, 0},
    {"DIVU", 0x07E0, 0x07E0, 0x02C2, 0x07FF, F::Ext, O::Divu, 4, 0},
    {"DIVQ", 0x07E0, 0x07E0, 0x02FC, 0x07FF, F::Ext, O::Div, 4, 0},
    {"DIVQU", 0x07E0, 0x07E0, 0x02FE, 0x07FF, F::Ext, O::Divu, 4, 0},
    {"MUL", 0x07E0, 0x07E0, 0x0220, 0x07FF, F::Ext, O::Mul, 4, 0},
    {"MULU", 0x07E0, 0x07E0, 0x0222, 0x07FF, F::Ext, O::Mulu, 4, 0},
    {"MUL", 0x07E0, 0x07E0, 0x0240, 0x07C3, F::Imm9S, O::MulI9, 4, 0},
    {"MULU", 0x07E0, 0x07E0, 0x0242, 0x07C3, F::Imm9U, O::MuluI9, 4, 0},
    {"SASF", 0x07E0, 0x07E0, 0x0200, 0xFFFF, F::Ext, O::Sasf, 4, 0},
    {"CLR1", 0x07E0, 0x07E0, 0x00E4, 0xFFFF, F::Ext, O::Clr1R, 4, 0},
    {"NOT1", 0x07E0, 0x07E0, 0x00E2, 0xFFFF, F::Ext, O::Not1R, 4, 0},
    {"SET1", 0x07E0, 0x07E0, 0x00E0, 0xFFFF, F::Ext, O::Set1R, 4, 0},
    {"TST1", 0x07E0, 0x07E0, 0x00E6, 0xFFFF, F::Ext, O::Tst1R, 4, 0},
    {"PREPARE", 0x0780, 0xFFC0, 0x0001, 0x001F, F::Prepare, O::Prepare, 4, 0},
    {"PREPARE", 0x0780, 0xFFC0, 0x0003, 0x001F, F::Prepare, O::Prepare, 4, 0},
    {"PREPARE", 0x0780, 0xFFC0, 0x0003, 0x0007, F::Prepare, O::Prepare, 4, 0},
    {"LD.BU", 0x0780, 0x07C0, 0x0001, 0x0001, F::Disp16Bu, O::LdBu, 4, NeedR2},
    {"LD.HU", 0x07E0, 0x07E0, 0x0001, 0x0001, F::Disp16H, O::LdHu, 4, NeedR2},
    {"SLD.BU", 0x0060, 0x07F0, 0, 0, F::Disp4, O::SldBu, 2, NeedR2},
    {"SLD.HU", 0x0070, 0x07F0, 0, 0, F::Disp5, O::SldHu, 2, NeedR2},
    {"MOV", 0x0620, 0xFFE0, 0, 0, F::Imm32, O::MovI32, 6, 0},
};

// The base V850 table.
constexpr OpcodeRow OpcodeTableBase[] = {
    {"MOV", 0x0000, 0x07E0, 0, 0, F::RegReg, O::Mov, 2, 0},
    {"NOT", 0x0020, 0x07E0, 0, 0, F::RegReg, O::Not, 2, 0},
    {"DIVH", 0x0040, 0x07E0, 0, 0, F::RegReg, O::Divh, 2, 0},
    {"JMP", 0x0060, 0xFFE0, 0, 0, F::RegReg, O::Jmp, 2, 0},
    {"SATSUBR", 0x0080, 0x07E0, 0, 0, F::RegReg, O::SatSubr, 2, 0},
    {"SATSUB", 0x00A0, 0x07E0, 0, 0, F::RegReg, O::SatSub, 2, 0},
    {"SATADD", 0x00C0, 0x07E0, 0, 0, F::RegReg, O::SatAdd, 2, 0},
    {"MULH", 0x00E0, 0x07E0, 0, 0, F::RegReg, O::Mulh, 2, 0},
    {"OR", 0x0100, 0x07E0, 0, 0, F::RegReg, O::Or, 2, 0},
    {"XOR", 0x0120, 0x07E0, 0, 0, F::RegReg, O::Xor, 2, 0},
    {"AND", 0x0140, 0x07E0, 0, 0, F::RegReg, O::And, 2, 0},
    {"TST", 0x0160, 0x07E0, 0, 0, F::RegReg, O::Tst, 2, 0},
    {"SUBR", 0x0180, 0x07E0, 0, 0, F::RegReg, O::Subr, 2, 0},
    {"SUB", 0x01A0, 0x07E0, 0, 0, F::RegReg, O::Sub, 2, 0},
    {"ADD", 0x01C0, 0x07E0, 0, 0, F::RegReg, O::Add, 2, 0},
    {"CMP", 0x01E0, 0x07E0, 0, 0, F::RegReg, O::Cmp, 2, 0},
    {"MOV", 0x0200, 0x07E0, 0, 0, F::Imm5S, O::MovI5, 2, 0},
    {"SATADD", 0x0220, 0x07E0, 0, 0, F::Imm5S, O::SatAddI5, 2, 0},
    {"ADD", 0x0240, 0x07E0, 0, 0, F::Imm5S, O::AddI5, 2, 0},
    {"CMP", 0x0260, 0x07E0, 0, 0, F::Imm5S, O::CmpI5, 2, 0},
    {"SHR", 0x0280, 0x07E0, 0, 0, F::Imm5U, O::ShrI5, 2, 0},
    {"SAR", 0x02A0, 0x07E0, 0, 0, F::Imm5U, O::SarI5, 2, 0},
    {"SHL", 0x02C0, 0x07E0, 0, 0, F::Imm5U, O::ShlI5, 2, 0},
    {"MULH", 0x02E0, 0x07E0, 0, 0, F::Imm5S, O::MulhI5, 2, 0},
    {"SLD.B", 0x0300, 0x0780, 0, 0, F::Disp7, O::SldB, 2, 0},
    {"SST.B", 0x0380, 0x0780, 0, 0, F::Disp7, O::SstB, 2, 0},
    {"SLD.H", 0x0400, 0x0780, 0, 0, F::Disp8, O::SldH, 2, 0},
    {"SST.H", 0x0480, 0x0780, 0, 0, F::Disp8, O::SstH, 2, 0},
    {"SLD.W", 0x0500, 0x0781, 0, 0, F::Disp8W, O::SldW, 2, 0},
    {"SST.W", 0x0501, 0x0781, 0, 0, F::Disp8W, O::SstW, 2, 0},
    {"Bcond", 0x0580, 0x0780, 0, 0, F::Bcond, O::Bcond, 2, 0},
    {"ADDI", 0x0600, 0x07E0, 0, 0, F::Imm16S, O::Addi, 4, 0},
    {"MOVEA", 0x0620, 0x07E0, 0, 0, F::Imm16S, O::Movea, 4, 0},
    {"MOVHI", 0x0640, 0x07E0, 0, 0, F::Imm16Hi, O::Movhi, 4, 0},
    {"SATSUBI", 0x0660, 0x07E0, 0, 0, F::Imm16S, O::Satsubi, 4, 0},
    {"ORI", 0x0680, 0x07E0, 0, 0, F::Imm16U, O::Ori, 4, 0},
    {"XORI", 0x06A0, 0x07E0, 0, 0, F::Imm16U, O::Xori, 4, 0},
    {"ANDI", 0x06C0, 0x07E0, 0, 0, F::Imm16U, O::Andi, 4, 0},
    {"MULHI", 0x06E0, 0x07E0, 0, 0, F::Imm16S, O::Mulhi, 4, 0},
    {"LD.B", 0x0700, 0x07E0, 0, 0, F::Disp16, O::LdB, 4, 0},
    {"LD.H", 0x0720, 0x07E0, 0x0000, 0x0001, F::Disp16H, O::LdH, 4, 0},
    {"LD.W", 0x0720, 0x07E0, 0x0001, 0x0001, F::Disp16H, O::LdW, 4, 0},
    {"ST.B", 0x0740, 0x07E0, 0, 0, F::Disp16, O::StB, 4, 0},
    {"ST.H", 0x0760, 0x07E0, 0x0000, 0x0001, F::Disp16H, O::StH, 4, 0},
    {"ST.W", 0x0760, 0x07E0, 0x0001, 0x0001, F::Disp16H, O::StW, 4, 0},
    {"JR", 0x0780, 0xFFC0, 0x0000, 0x0001, F::Disp22, O::Jr, 4, 0},
    {"JARL", 0x0780, 0x07C0, 0x0000, 0x0001, F::Disp22, O::Jarl, 4, 0},
    {"SET1", 0x07C0, 0xC7E0, 0, 0, F::BitImm, O::Set1, 4, 0},
    {"NOT1", 0x47C0, 0xC7E0, 0, 0, F::BitImm, O::Not1, 4, 0},
    {"CLR1", 0x87C0, 0xC7E0, 0, 0, F::BitImm, O::Clr1, 4, 0},
    {"TST1", 0xC7C0, 0xC7E0, 0, 0, F::BitImm, O::Tst1, 4, 0},
    {"SETF", 0x07E0, 0x07F0, 0x0000, 0xFFFF, F::Ext, O::Setf, 4, 0},
    {"LDSR", 0x07E0, 0x07E0, 0x0020, 0xFFFF, F::Ext, O::Ldsr, 4, 0},
    {"STSR", 0x07E0, 0x07E0, 0x0040, 0xFFFF, F::Ext, O::Stsr, 4, 0},
    {"SHR", 0x07E0, 0x07E0, 0x0080, 0xFFFF, F::Ext, O::ShrR, 4, 0},
    {"SAR", 0x07E0, 0x07E0, 0x00A0, 0xFFFF, F::Ext, O::SarR, 4, 0},
    {"SHL", 0x07E0, 0x07E0, 0x00C0, 0xFFFF, F::Ext, O::ShlR, 4, 0},
    {"TRAP", 0x07E0, 0xFFE0, 0x0100, 0xFFFF, F::Vector, O::Trap, 4, 0},
    {"HALT", 0x07E0, 0xFFFF, 0x0120, 0xFFFF, F::None, O::Halt, 4, 0},
    {"RETI", 0x07E0, 0xFFFF, 0x0140, 0xFFFF, F::None, O::Reti, 4, 0},
    {"DI", 0x07E0, 0xFFFF, 0x0160, 0xFFFF, F::None, O::Di, 4, 0},
    {"EI", 0x87E0, 0xFFFF, 0x0160, 0xFFFF, F::None, O::Ei, 4, 0},
};

constexpr int32_t SignExtend(uint32_t value, int bits) {
    const uint32_t m = 1u << (bits - 1);
    value &= (bits == 32) ? 0xFFFFFFFFu : ((1u << bits) - 1);
    return static_cast<int32_t>((value ^ m) - m);
}

bool RowMatches(const OpcodeRow& row, const uint16_t h[4]) {
    if ((h[0] & row.mask1) != (row.value1 & row.mask1)) return false;
    if (row.mask2 != 0 && (h[1] & row.mask2) != (row.value2 & row.mask2)) return false;
    if ((row.flags & NeedR2) && (h[0] >> 11) == 0) return false;
    return true;
}

// The register list of PREPARE and DISPOSE as a mask with bit n for register
// 20 + n. The encoding scatters the twelve registers over the second halfword
// and bit 0 of the first (that one is r30).
uint32_t RegisterList(uint16_t h0, uint16_t h1) {
    struct ListBit {
        uint8_t bit;  // in the second halfword
        uint8_t reg;
    };
    static constexpr ListBit Bits[] = {{11, 20}, {10, 21}, {9, 22}, {8, 23}, {15, 24}, {14, 25},
                                       {13, 26}, {12, 27}, {7, 28},  {6, 29},  {5, 31}};
    uint32_t list = (h0 & 1) ? 1u << (30 - 20) : 0;
    for (const ListBit& b : Bits)
        if ((h1 >> b.bit) & 1) list |= 1u << (b.reg - 20);
    return list;
}

void TakeOperands(const OpcodeRow& row, const uint16_t h[4], SimInsn& d) {
    const uint16_t h0 = h[0], h1 = h[1];
    d.r1 = h0 & 0x1F;
    d.r2 = h0 >> 11;
    d.r3 = h1 >> 11;
    d.cond = h0 & 0x0F;
    d.imm = 0;
    switch (row.form) {
    case F::None: case F::RegReg: case F::Ext: break;
    case F::Imm5S: d.imm = SignExtend(h0, 5); break;
    case F::Imm5U: d.imm = h0 & 0x1F; break;
    case F::Disp7: d.imm = h0 & 0x7F; break;
    case F::Disp8: d.imm = (h0 & 0x7F) << 1; break;
    case F::Disp8W: d.imm = (h0 & 0x7E) << 1; break;
    case F::Disp4: d.imm = h0 & 0x0F; break;
    case F::Disp5: d.imm = (h0 & 0x0F) << 1; break;
    case F::Bcond:
        d.imm = SignExtend(((h0 >> 11) << 4) | (((h0 >> 4) & 7) << 1), 9);
        break;
    case F::Imm16S: d.imm = SignExtend(h1, 16); break;
    case F::Imm16U: d.imm = h1; break;
    case F::Imm16Hi: d.imm = static_cast<int32_t>(static_cast<uint32_t>(h1) << 16); break;
    case F::Disp16: d.imm = SignExtend(h1, 16); break;
    case F::Disp16H: d.imm = SignExtend(h1 & 0xFFFE, 16); break;
    case F::Disp16Bu: d.imm = SignExtend((h1 & 0xFFFE) | ((h0 >> 5) & 1), 16); break;
    case F::Disp22: d.imm = SignExtend((static_cast<uint32_t>(h0 & 0x3F) << 16) | h1, 22); break;
    case F::BitImm:
        d.cond = (h0 >> 11) & 7;  // the bit number
        d.imm = SignExtend(h1, 16);
        break;
    case F::Vector: d.imm = h0 & 0x1F; break;
    case F::Imm32:
        d.imm = static_cast<int32_t>((static_cast<uint32_t>(h[2]) << 16) | h1);
        break;
    case F::Callt: d.imm = (h0 & 0x3F) << 1; break;
    case F::Cond3: d.cond = (h1 >> 1) & 0x0F; break;
    case F::CondImm5:
        d.cond = (h1 >> 1) & 0x0F;
        d.imm = SignExtend(h0, 5);
        break;
    case F::Imm9S: d.imm = SignExtend((((h1 >> 2) & 0x0F) << 5) | (h0 & 0x1F), 9); break;
    case F::Imm9U: d.imm = static_cast<int32_t>((((h1 >> 2) & 0x0F) << 5) | (h0 & 0x1F)); break;
    case F::MacRegs:
        d.r3 = (h1 >> 11) & 0x1E;
        d.cond = h1 & 0x1E;
        break;
    case F::Prepare: case F::Dispose: {
        const uint32_t list = RegisterList(h0, h1);
        d.r1 = static_cast<uint8_t>(list & 0xFF);
        d.r3 = static_cast<uint8_t>(list >> 8);
        d.cond = (h0 >> 1) & 0x1F;
        if (row.form == F::Dispose) {
            d.r2 = h1 & 0x1F;
            break;
        }
        d.r2 = 0;
        if ((h1 & 0x1F) == 0x01) break;  // no ep form
        switch ((h1 >> 3) & 3) {
        case 0: d.r3 |= PrepareEpSp << 4; break;
        case 1: d.r3 |= PrepareEpImm << 4; d.imm = SignExtend(h[2], 16); d.length = 6; break;
        case 2:
            d.r3 |= PrepareEpImm << 4;
            d.imm = static_cast<int32_t>(static_cast<uint32_t>(h[2]) << 16);
            d.length = 6;
            break;
        default:
            d.r3 |= PrepareEpImm << 4;
            d.imm = static_cast<int32_t>((static_cast<uint32_t>(h[3]) << 16) | h[2]);
            d.length = 8;
            break;
        }
        break;
    }
    }
}

template <std::size_t N>
const OpcodeRow* FindRow(const OpcodeRow (&table)[N], const uint16_t h[4]) {
    for (const OpcodeRow& row : table)
        if (RowMatches(row, h)) return &row;
    return nullptr;
}

constexpr const char* OpNames[] = {
    "undecoded", "break", "fetch-fault", "illegal",
    "mov", "not", "divh", "jmp", "satsubr", "satsub", "satadd", "mulh", "or", "xor", "and", "tst",
    "subr", "sub", "add", "cmp",
    "mov-imm5", "satadd-imm5", "add-imm5", "cmp-imm5", "shr-imm5", "sar-imm5", "shl-imm5", "mulh-imm5",
    "sld.b", "sld.h", "sld.w", "sst.b", "sst.h", "sst.w",
    "bcond",
    "addi", "movea", "movhi", "satsubi", "ori", "xori", "andi", "mulhi",
    "ld.b", "ld.h", "ld.w", "st.b", "st.h", "st.w",
    "jr", "jarl",
    "set1", "not1", "clr1", "tst1",
    "setf", "ldsr", "stsr", "shr", "sar", "shl", "trap", "halt", "reti", "di", "ei",
    "sld.bu", "sld.hu", "ld.bu", "ld.hu", "sxb", "sxh", "zxb", "zxh", "mov-imm32", "jr-disp32",
    "jarl-disp32", "jmp-disp32",
    "nop", "callt", "ctret", "dbtrap", "dbret", "switch", "prepare", "dispose",
    "bsh", "bsw", "hsw", "hsh", "mul", "mulu", "mul-imm9", "mulu-imm9", "mac", "macu",
    "div", "divu", "divh3", "divhu", "sch0l", "sch0r", "sch1l", "sch1r",
    "sasf", "cmov", "cmov-imm5", "adf", "sbf", "satadd3", "satsub3", "shl3", "shr3", "sar3",
    "set1-reg", "not1-reg", "clr1-reg", "tst1-reg",
};
static_assert(sizeof(OpNames) / sizeof(OpNames[0]) == static_cast<std::size_t>(SimOp::Count),
              "one name per operation");

}  // namespace

void DecodeInstruction(const uint16_t h[4], SimInsn& out) {
    const OpcodeRow* row = FindRow(OpcodeTableE2, h);
    if (!row) row = FindRow(OpcodeTableBase, h);
    out.raw = h[0];
    if (!row) {
        // Unknown encodings of the 32-bit formats (bits 9 and 10 set) are
        // 4 bytes long; everything else is a halfword.
        out.op = SimOp::Illegal;
        out.length = ((h[0] & 0x0600) == 0x0600) ? 4 : 2;
        out.r1 = out.r2 = out.r3 = out.cond = 0;
        out.imm = 0;
        return;
    }
    out.length = row->length;
    TakeOperands(*row, h, out);  // may lengthen PREPARE
    out.op = row->op;
}

const char* SimOpName(SimOp op) {
    const auto i = static_cast<std::size_t>(op);
    return i < static_cast<std::size_t>(SimOp::Count) ? OpNames[i] : "?";
}
