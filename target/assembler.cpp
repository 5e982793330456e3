/*
 * Turns a line of assembly text into halfwords, and runs the interactive command that writes them
 * to target memory. AssembleLine splits off the mnemonic, ParseOperands turns the rest into token
 * kinds and values, and the kinds select an operand format. SearchRows then tries the opcode rows
 * with that name and format, and the row's encoder fills in the operand fields. The steps share
 * DisasmState, AssemblerState and ArgParseState, so they must run in this order and cannot be
 * nested. Failures travel in ArgParseState.ErrorFlag, which has to be cleared before a step that
 * tests it.
 */
#include "target/assembler.h"

#include <cstring>
#include <string>

#include "base/abiregisters.h"
#include "base/coroutine.h"
#include "base/interpreterstate.h"
#include "base/output.h"
#include "base/report.h"
#include "core/argparse.h"
#include "core/codeview.h"
#include "core/interpreter.h"
#include "proginfo/evaluator.h"
#include "proginfo/symbols.h"
#include "target/disassembler.h"
#include "target/memaccess.h"
#include "target/memcommands.h"
#include "target/operandcodecs.h"
#include "target/registers.h"
#include "target/targetinit.h"

// Holds the token kinds of the latest operand list and the address where the next A command
// without an argument goes on.
AssemblerStateRec AssemblerState;

namespace {

// Is32Bit is tested here only for being non-zero, so this value simply marks an instruction with a
// second halfword.
constexpr uint16_t Any32Bit = 0xFFFF;

// These characters continue a name. MatchToken uses this to refuse a register name that is only
// the start of a longer word.
bool IsIdentChar(int c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '\'';
}
// The terminating zero is not a blank, so loops that skip blanks stop at the end of the text.
bool IsBlank(int c) { return c > 0 && c <= ' '; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// The operand token table, tried in order after the register aliases.
struct TokenRow {
    // MatchToken lowers the typed character but not the pattern, so an upper-case letter here
    // would never match.
    const char* Pattern;   // lower case; "r" and "#" take a register number or a number after them
    OperandKind Kind;
    int32_t Value;
};
// Tells MatchToken what must follow the pattern: nothing more, a register number, or a number
// expression.
enum TokenForm : uint8_t { FormText, FormRegisterNumber, FormHashNumber, FormNumber };
struct TokenTableRow {
    TokenRow Row;
    TokenForm Form;
};
// The order matters. The empty pattern at the end matches any text and hands it to the number
// reader, so a row placed after it would be reached only when no number can be read. A word that
// fails as a register still gets its chance there as a symbol.
constexpr TokenTableRow OperandTokenTable[] = {
    {{",", OpComma, 0}, FormText},          {{"[", OpOpen, 0}, FormText},
    {{"]", OpClose, 0}, FormText},          {{"zero", OpRegister, 0}, FormText},
    {{"hp", OpRegister, 2}, FormText},      {{"sp", OpRegister, 3}, FormText},
    {{"gp", OpRegister, 4}, FormText},      {{"tp", OpRegister, 5}, FormText},
    {{"fp", OpRegister, 29}, FormText},     {{"lp", OpRegister, 31}, FormText},
    {{"eipc", OpSystemRegister, 0}, FormText},  {{"eipsw", OpSystemRegister, 1}, FormText},
    {{"fepc", OpSystemRegister, 2}, FormText},  {{"fepsw", OpSystemRegister, 3}, FormText},
    {{"ecr", OpSystemRegister, 4}, FormText},   {{"psw", OpSystemRegister, 5}, FormText},
    {{"ctpc", OpSystemRegister, 16}, FormText}, {{"ctpsw", OpSystemRegister, 17}, FormText},
    {{"dbpc", OpSystemRegister, 18}, FormText}, {{"dbpsw", OpSystemRegister, 19}, FormText},
    {{"ctbp", OpSystemRegister, 20}, FormText}, {{"dir", OpSystemRegister, 21}, FormText},
    {{"r", OpRegister, 0}, FormRegisterNumber}, {{"#", OpNumber, 0}, FormHashNumber},
    {{"", OpNumber, 0}, FormNumber},
};

// After these a name may follow directly, as in "[sp", so MatchToken skips its end-of-word test
// for them.
bool IsPunctuation(const char* pattern) { return pattern[0] && !IsIdentChar(pattern[0]) && pattern[0] != '#'; }

// A number: the text up to ",", a blank or control character, or "[",
// evaluated in the current radix (symbols allowed). Null when it fails.
const char* ReadNumberToken(const char* p, int32_t& value) {
    // In "8[sp]" the text ends at the bracket, so 8 is evaluated and "[" is left for the next
    // token.
    const char* end = p;
    while (*end && *end != ',' && *end != '[' && !IsBlank(static_cast<unsigned char>(*end))) ++end;
    if (end == p) return nullptr;
    const std::string text(p, end);
    const char* q = text.c_str();
    ArgParseState.ErrorFlag = 0;
    const uint32_t v = EvalNumber(&q);
    // The evaluator must use up the whole text. The flag is cleared because a failure here only
    // means that this table row does not fit.
    if (ArgParseState.ErrorFlag || *q != 0) {
        ArgParseState.ErrorFlag = 0;
        return nullptr;
    }
    value = static_cast<int32_t>(v);
    return end;
}

// One token at p: its kind and value; the position after it, or null.
const char* MatchToken(const char* p, OperandKind& kind, int32_t& value) {
    // 65535 means no alias. A found alias is taken as two characters long.
    const uint16_t alias = ParseRegisterAlias(p);
    if (alias != 65535) {
        kind = OpRegister;
        value = alias;
        return p + 2;
    }
    for (const TokenTableRow& t : OperandTokenTable) {
        const char* q = p;
        const char* pattern = t.Row.Pattern;
        while (*pattern && Lower(*q) == *pattern) ++q, ++pattern;
        if (*pattern) continue;
        switch (t.Form) {
        case FormText:
            // Keeps "sp" from matching the start of a symbol such as "spare", which then falls
            // through to the number row.
            if (!IsPunctuation(t.Row.Pattern) && IsIdentChar(static_cast<unsigned char>(*q))) continue;
            kind = t.Row.Kind;
            value = t.Row.Value;
            return q;
        case FormRegisterNumber: {
            ArgParseState.ErrorFlag = 0;
            const int n = ParseRegisterNumber(q);
            const bool failed = ArgParseState.ErrorFlag != 0;
            ArgParseState.ErrorFlag = 0;
            // "r32" reads as register 3 with "2" left over, so it is refused here and may still be
            // a symbol. "r15" uses up both digits and is taken.
            if (failed || IsIdentChar(static_cast<unsigned char>(*q))) continue;
            kind = OpRegister;
            value = n;
            return q;
        }
        case FormHashNumber:
        case FormNumber:
            if (const char* end = ReadNumberToken(q, value)) {
                kind = OpNumber;
                return end;
            }
            continue;
        }
    }
    return nullptr;
}

// --- encoding ------------------------------------------------------------------------------

void RangeError() { ArgParseState.ErrorFlag = AsmRangeError; }
// The two errors steer SearchRows differently: a rejected row sends it on to the next row, while a
// range error ends the search of that table. A later call overwrites an earlier one.
void RejectRow() { ArgParseState.ErrorFlag = AsmRejectRow; }
bool FitsSigned16(int32_t v) { return v >= -32768 && v <= 32767; }
bool FitsDisp22(int32_t d) { return d >= -0x200000 && d < 0x200000; }

// The register fields are the low five bits and bits 11-15 of a halfword. The setters clear the
// field first and mask the value, so signed immediates can be stored through them too: -1 becomes
// 31.
void SetReg1(int32_t v) { DisasmState.Words[0] = static_cast<uint16_t>((DisasmState.Words[0] & ~0x1Fu) | (v & 0x1F)); }
void SetReg2(int32_t v) {
    DisasmState.Words[0] = static_cast<uint16_t>((DisasmState.Words[0] & 0x07FFu) | (v & 0x1F) << 11);
}
void SetSecondReg(int32_t v) {
    DisasmState.Words[1] = static_cast<uint16_t>((DisasmState.Words[1] & 0x07FFu) | (v & 0x1F) << 11);
}
bool RowIs(const char* name) { return std::strcmp(DisasmState.Row->Mnemonic, name) == 0; }

// Branch displacement from the instruction address; an odd target cannot be
// encoded (the low bit is not stored).
int32_t Displacement(int32_t target) {
    // Subtracting as unsigned lets the difference wrap around the address space without signed
    // overflow.
    const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(target) - DisasmState.Address);
    if (d & 1) RangeError();
    return d;
}

// The upper six bits of the displacement go into the first halfword, the rest into the second. For
// -2 these are 0x3F and 0xFFFE. EncodeJump22 passes register 0, EncodeJumpAndLink22 the second
// operand.
void EncodeDisp22(int32_t reg2) {
    DisasmStateRec& s = DisasmState;
    const int32_t d = Displacement(s.Operands[0]);
    if (!FitsDisp22(d)) RangeError();
    s.Words[0] = static_cast<uint16_t>((s.Words[0] & ~0x3Fu) | ((d >> 16) & 0x3F));
    s.Words[1] = static_cast<uint16_t>(d & 0xFFFE);
    SetReg2(reg2);
    s.Is32Bit = Any32Bit;
}

void EncodeDisp32(int32_t reg1) {
    DisasmStateRec& s = DisasmState;
    const int32_t* op = s.Operands;
    uint32_t d = static_cast<uint32_t>(op[0]);
    // Format 19 stores its first operand unchanged; the others store the distance from the
    // instruction's address.
    if (s.Format != 19) {
        const int32_t rel = Displacement(op[0]);
        if (FitsDisp22(rel)) return RejectRow();   // the shorter form of the base table
        d = static_cast<uint32_t>(rel) & ~1u;
    }
    SetReg1(reg1);
    // The low halfword comes first, then the high one. With ExtraWords at 1 the instruction is six
    // bytes long.
    s.Words[1] = static_cast<uint16_t>(d);
    s.Words[2] = static_cast<uint16_t>(d >> 16);
    s.ExtraWords = 1;
    s.Is32Bit = Any32Bit;
}

// LD.B, LD.BU, LD.H, LD.W, LD.HU: disp16[reg1], reg2.
void EncodeLoad(bool halfwordAligned) {
    DisasmStateRec& s = DisasmState;
    const int32_t* op = s.Operands;
    // A range error does not stop the encoder; the fields are still filled, but SearchRows sees
    // the flag and does not report success.
    if (!FitsSigned16(op[0]) || (halfwordAligned && (op[0] & 1))) RangeError();
    // LD.BU keeps displacement bit 0 in bit 5 of the first halfword, because bit 0 of the second
    // belongs to the opcode. Displacement 5 sets 0x20 here and stores 4 below.
    if (RowIs("LD.BU") && (op[0] & 1)) s.Words[0] |= 0x20;
    SetReg1(op[1]);
    SetReg2(op[2]);
    s.Words[1] = static_cast<uint16_t>(s.Words[1] | (RowIs("LD.BU") ? op[0] & ~1 : op[0]));
    s.Is32Bit = Any32Bit;
}

// ST.B, ST.H, ST.W: reg2, disp16[reg1].
void EncodeStore(bool halfwordAligned) {
    DisasmStateRec& s = DisasmState;
    const int32_t* op = s.Operands;
    if (!FitsSigned16(op[1]) || (halfwordAligned && (op[1] & 1))) RangeError();
    SetReg2(op[0]);
    SetReg1(op[2]);
    // Unlike a load, a store replaces the second halfword completely, so SetWordBit has to run
    // after it.
    s.Words[1] = static_cast<uint16_t>(op[1]);
    s.Is32Bit = Any32Bit;
}

void SetWordBit() {
    // Bit 0 tells the word form from the halfword form. It is free because the callers have
    // already demanded an even displacement.
    if (DisasmState.Row->Mnemonic[3] == 'W') DisasmState.Words[1] |= 1;
}

// SLD: disp[ep], reg2 with the displacement in units (already scaled).
void EncodeShortLoad(int32_t units) {
    DisasmStateRec& s = DisasmState;
    const int32_t* op = s.Operands;
    const bool fourBits = (s.Row->Value & 0x07E0) == 0x0060;   // SLD.BU, SLD.HU
    // r0 as the destination is the encoding of other instructions.
    if (op[1] != EpRegister || units < 0 || units >= (fourBits ? 16 : 128) || op[2] == 0) return RejectRow();
    SetReg2(op[2]);
    s.Words[0] = static_cast<uint16_t>(s.Words[0] | units);
}

// SST: reg2, disp[ep].
void EncodeShortStore(int32_t units) {
    DisasmStateRec& s = DisasmState;
    const int32_t* op = s.Operands;
    // The base register is the third operand of a store but the second of a load, hence the
    // different index.
    if (op[2] != EpRegister || units < 0 || units >= 128) return RejectRow();
    SetReg2(op[0]);
    s.Words[0] = static_cast<uint16_t>(s.Words[0] | units);
}

// The displacement of SLD.H/W, SST.H/W in halfwords; a word form (bit 8)
// needs a multiple of 4.
int32_t ScaledDisplacement(int32_t value) {
    const int32_t unit = (DisasmState.Words[0] & 0x100) ? 4 : 2;
    // Displacement 12 of a word form gives 6, displacement 6 of a halfword form gives 3. For words
    // the result is even, so bit 0 of the opcode stays as the row has it.
    if (value % unit != 0) RangeError();
    return value / 2;
}

// ADF, SBF, CMOV, SATADD, ...: reg1, reg2, reg3 with the condition in bits 1-4.
void PutThreeRegisters() {
    DisasmStateRec& s = DisasmState;
    const int32_t* op = s.Operands;
    SetReg1(op[0]);
    SetReg2(op[1]);
    // The condition is ORed in, so forms without one must set it to 0 first, as ThreeRegisters and
    // Imm9ThreeRegisters do.
    s.Words[1] = static_cast<uint16_t>(s.Words[1] | (s.Condition & 15) << 1);
    SetSecondReg(op[2]);
    s.Is32Bit = Any32Bit;
}

// The list12 and imm5 fields of PREPARE and DISPOSE.
void EncodeListAndImm5(int32_t list12, int32_t imm5) {
    DisasmStateRec& s = DisasmState;
    if (list12 < 0 || list12 >= 4096 || imm5 < 0 || imm5 >= 32) RangeError();
    s.Words[0] = static_cast<uint16_t>(s.Words[0] | (imm5 & 0x1F) << 1 | ((list12 >> 11) & 1));
    // Bits 0-10 of the list land in bits 5-15 here; bit 11 falls off in the cast and is stored in
    // bit 0 of the first halfword instead.
    s.Words[1] = static_cast<uint16_t>(s.Words[1] | (list12 << 5));
    s.Is32Bit = Any32Bit;
}

// MOV with an immediate beyond imm5: MOVEA, the 48-bit MOV or MOVHI/MOVEA.
void EncodeWideMove() {
    DisasmStateRec& s = DisasmState;
    const int32_t value = s.Operands[0], reg = s.Operands[1] & 0x1F;
    const uint16_t low = static_cast<uint16_t>(value), high = static_cast<uint16_t>(static_cast<uint32_t>(value) >> 16);
    s.Is32Bit = Any32Bit;
    // MOVEA adds a sign-extended 16-bit value to register 0, which covers -32768 to 32767 in four
    // bytes. 100 into r10 gives 0x5620, 0x0064.
    if (FitsSigned16(value)) {
        s.Words[0] = static_cast<uint16_t>(reg << 11 | 0x0620);
        s.Words[1] = low;
    } else if (CpuOptionWord & CpuOptionE2) {
        s.Words[0] = static_cast<uint16_t>(0x0620 | reg);
        s.Words[1] = low;
        s.Words[2] = high;
        s.ExtraWords = 1;
    } else {
        s.Words[0] = static_cast<uint16_t>(reg << 11 | 0x0640);
        // The MOVEA that follows sign-extends its halfword, so a low half with bit 15 set
        // subtracts 0x10000; adding one to the high half makes up for it. For 0x12348000 the
        // halves are 0x1235 and 0x8000, and 0x12350000 - 0x8000 gives the value back.
        s.Words[1] = static_cast<uint16_t>(high + ((value & 0x8000) ? 1 : 0));
        // With a zero low half MOVHI alone is enough, and the instruction stays at four bytes.
        if (low != 0) {
            s.Words[2] = static_cast<uint16_t>(reg << 11 | 0x0620 | reg);
            s.Words[3] = low;
            s.ExtraWords = 2;
        }
    }
}

// The operand values an encoder reads; it fills the halfwords of the row.
struct Encoding {
    // Both members refer to the shared DisasmState, so a temporary Encoding is enough and what it
    // writes outlasts it.
    DisasmStateRec& s = DisasmState;
    const int32_t* op = s.Operands;

    void RegisterPair() {
        SetReg1(op[0]);
        SetReg2(op[1]);
    }
    void OneRegister() { SetReg1(op[0]); }
    void Imm5Register() {
        if (op[0] >= -16 && op[0] < 16) {
            SetReg1(op[0]);
            SetReg2(op[1]);
        } else if (RowIs("MOV")) {
            EncodeWideMove();
        } else {
            RangeError();
            SetReg1(op[0]);
            SetReg2(op[1]);
        }
    }
    void TrapVector() {
        if (op[0] < 0 || op[0] >= 32) RangeError();
        SetReg1(op[0]);
    }
    void BitRegister() {
        SetReg2(op[0]);
        SetReg1(op[1]);
    }
    void Branch9() {   // Bcond disp9
        const int32_t d = Displacement(op[0]);
        if (d < -256 || d >= 256) RangeError();
        // Displacement bits 1-3 go to bits 4-6 and bits 4-8 to bits 11-15. A distance of 18 sets
        // 0x0010 and 0x0800.
        s.Words[0] = static_cast<uint16_t>(s.Words[0] | ((d >> 1) & 7) << 4 | ((d >> 4) & 0x1F) << 11);
    }
    void Imm16TwoRegisters() {   // imm16, reg1, reg2: signed or unsigned 16 bits
        // The range covers both readings of 16 bits: -1 and 65535 are stored as the same 0xFFFF.
        if (op[0] < -32768 || op[0] > 65535) RangeError();
        s.Words[1] = static_cast<uint16_t>(op[0]);
        SetReg1(op[1]);
        SetReg2(op[2]);
        s.Is32Bit = Any32Bit;
    }
    void BitMemory() {   // bit#3, disp16[reg1]: the bit number in bits 11-13
        if (op[0] < 0 || op[0] > 7) RangeError();
        if (!FitsSigned16(op[1])) RangeError();
        s.Words[0] = static_cast<uint16_t>(s.Words[0] | (op[0] & 7) << 11);
        SetReg1(op[2]);
        s.Words[1] = static_cast<uint16_t>(op[1]);
        s.Is32Bit = Any32Bit;
    }
    void ConditionFlag() {   // SETF, SASF
        SetReg2(op[0]);
        s.Words[0] = static_cast<uint16_t>(s.Words[0] | (s.Condition & 15));
        s.Is32Bit = Any32Bit;
    }
    void ShortLoadHalfOrWord() {
        const int32_t units = ScaledDisplacement(op[0]);
        // Without this return EncodeShortLoad could replace the range error of a misaligned
        // displacement with a rejected row.
        if (ArgParseState.ErrorFlag) return;
        EncodeShortLoad(units);
    }
    void ShortStoreHalfOrWord() {
        const int32_t units = ScaledDisplacement(op[1]);
        if (ArgParseState.ErrorFlag) return;
        EncodeShortStore(units);
    }
    void ShiftImm5() {   // shift by imm5
        if (op[0] < 0 || op[0] >= 32) RangeError();
        SetReg1(op[0]);
        SetReg2(op[1]);
    }
    void CallTable() {
        if (op[0] < 0 || op[0] >= 64) RangeError();
        s.Words[0] = static_cast<uint16_t>(s.Words[0] | (op[0] & 0x3F));
    }
    void Dispose() {   // DISPOSE imm5, list12 [, reg1]
        // DISPOSE is written with imm5 first and PREPARE with the list first, so the arguments are
        // swapped between the two.
        EncodeListAndImm5(op[1], op[0]);
        if (s.Format == 13) s.Words[1] = static_cast<uint16_t>((s.Words[1] & ~0x1Fu) | (op[2] & 0x1F));
    }
    void Reg2Reg3() {
        SetReg2(op[0]);
        SetSecondReg(op[1]);
        s.Is32Bit = Any32Bit;
    }
    void ConditionImm5() {   // CMOV imm5
        if (op[0] < -16 || op[0] >= 16) RangeError();
        PutThreeRegisters();
    }
    void ThreeRegisters() {
        s.Condition = 0;
        PutThreeRegisters();
    }
    void Imm9ThreeRegisters() {   // MUL, MULU imm9
        if (op[0] < -256 || op[0] >= 256) RangeError();
        s.Condition = 0;
        PutThreeRegisters();
        // The low five bits of the immediate are already in the reg1 field; bits 5-8 go to bits
        // 2-5 here. For 100 the field holds 4, and 100 >> 3 masked with 0x3C gives 12.
        s.Words[1] = static_cast<uint16_t>(s.Words[1] | ((op[0] >> 3) & 0x3C));
    }
    void Prepare() {   // PREPARE list12, imm5 [, sp or an immediate for ep]
        EncodeListAndImm5(op[0], op[1]);
        if (s.Format == 13 && op[2] != SpRegister) RangeError();
        if (s.Format == 17) {
            const uint32_t v = static_cast<uint32_t>(op[2]);
            // Picks the shortest form for the ep value and records it in bits 3-4: a signed 16-bit
            // value, an upper half with zeros below it, or both halves with the low one first.
            // 0x12340000 needs one extra halfword, 0x1234, and sets 16.
            if (FitsSigned16(op[2])) {
                s.Words[2] = static_cast<uint16_t>(v);
                s.Words[1] |= 8;
                s.ExtraWords = 1;
            } else if ((v & 0xFFFF) == 0) {
                s.Words[2] = static_cast<uint16_t>(v >> 16);
                s.Words[1] |= 16;
                s.ExtraWords = 1;
            } else {
                s.Words[2] = static_cast<uint16_t>(v);
                s.Words[3] = static_cast<uint16_t>(v >> 16);
                s.Words[1] |= 24;
                s.ExtraWords = 2;
            }
        }
    }
    void MultiplyAccumulate() {   // MAC, MACU: reg3 and reg4 name register pairs (even numbers)
        if ((op[2] & 1) || (op[3] & 1)) RangeError();
        SetReg1(op[0]);
        SetReg2(op[1]);
        s.Words[1] = static_cast<uint16_t>(s.Words[1] | (op[3] & 0x1F));
        SetSecondReg(op[2]);
        s.Is32Bit = Any32Bit;
    }
};

}  // namespace

// The encoders of target/operandcodecs.h.
void EncodeNoOperands() {}
// These plain functions are what the codec table can point to; each works on the row and operands
// that SearchRows and ParseOperands have left in DisasmState.
void EncodeRegisterPair() { Encoding().RegisterPair(); }
void EncodeOneRegister() { Encoding().OneRegister(); }
void EncodeImm5Register() { Encoding().Imm5Register(); }
void EncodeTrapVector() { Encoding().TrapVector(); }
void EncodeBitRegister() { Encoding().BitRegister(); }
void EncodeBranch9() { Encoding().Branch9(); }
void EncodeImm16TwoRegisters() { Encoding().Imm16TwoRegisters(); }
void EncodeJumpAndLink22() { EncodeDisp22(DisasmState.Operands[1]); }
void EncodeJump22() { EncodeDisp22(0); }
void EncodeLoadByte() { EncodeLoad(false); }
void EncodeStoreByte() { EncodeStore(false); }
void EncodeBitMemory() { Encoding().BitMemory(); }
void EncodeConditionFlag() { Encoding().ConditionFlag(); }
void EncodeLoadHalfOrWord() {
    EncodeLoad(true);
    SetWordBit();
}
void EncodeStoreHalfOrWord() {
    EncodeStore(true);
    SetWordBit();
}
void EncodeShortLoadByte() { EncodeShortLoad(DisasmState.Operands[0]); }
void EncodeShortStoreByte() { EncodeShortStore(DisasmState.Operands[1]); }
void EncodeShortLoadHalfOrWord() { Encoding().ShortLoadHalfOrWord(); }
void EncodeShortStoreHalfOrWord() { Encoding().ShortStoreHalfOrWord(); }
void EncodeShiftImm5() { Encoding().ShiftImm5(); }
void EncodeCallTable() { Encoding().CallTable(); }
void EncodeDispose() { Encoding().Dispose(); }
void EncodeReg2Reg3() { Encoding().Reg2Reg3(); }
void EncodeConditionRegisters() { PutThreeRegisters(); }
void EncodeConditionImm5() { Encoding().ConditionImm5(); }
void EncodeThreeRegisters() { Encoding().ThreeRegisters(); }
void EncodeImm9ThreeRegisters() { Encoding().Imm9ThreeRegisters(); }
void EncodePrepare() { Encoding().Prepare(); }
void EncodeMultiplyAccumulate() { Encoding().MultiplyAccumulate(); }
void EncodeJumpAndLink32() { EncodeDisp32(DisasmState.Operands[1]); }
void EncodeJump32() { EncodeDisp32(0); }

namespace {

// Runs the encoder of the handler; a number without one rejects the row.
void Encode(int handler) {
    // The same codec table is looked up by the handler number stored in the opcode row.
    const OperandCodec* codec = OperandCodecOf(handler);
    if (codec) codec->Encode();
    else RejectRow();
}

// The rows that take a condition name after their mnemonic. ADF and SBF are
// spelled with one as well, as the disassembler shows them.
bool TakesCondition(const OpcodeEntry& row) {
    return std::strcmp(row.Mnemonic, "CMOV") == 0 || std::strcmp(row.Mnemonic, "SASF") == 0 ||
           std::strcmp(row.Mnemonic, "SETF") == 0 || std::strcmp(row.Mnemonic, "ADF") == 0 ||
           std::strcmp(row.Mnemonic, "SBF") == 0;
}

// 0 encoded, 1 a row fitted but its values did not, -1 no row.
int SearchRows(const OpcodeEntry* table, const char* mnemonic) {
    DisasmStateRec& s = DisasmState;
    // The table ends at a row with a zero mask.
    for (const OpcodeEntry* row = table; row->Mask; ++row) {
        if (row->Format != s.Format) continue;
        const char* rest = MatchWordPrefix(row->Mnemonic, mnemonic);
        if (!rest) continue;
        int condition = 0;
        // Text left after the row's name must be a condition: "cmovnz" against CMOV leaves "nz".
        // For a row that takes none, the longer word is another mnemonic.
        if (*rest) {
            if (!TakesCondition(*row)) continue;
            condition = FindConditionCode(rest);
            if (condition < 0) continue;
        }
        // Everything an encoder may OR into is set afresh for each row, so bits from a rejected
        // row do not leak into the next try.
        s.Words[0] = row->Value;
        s.Words[1] = static_cast<uint16_t>(row->SecondValue & row->SecondMask);
        s.Words[2] = s.Words[3] = 0;
        s.ExtraWords = 0;
        // Rows with a fixed second halfword are four bytes long even if their encoder does
        // nothing. Encoders whose second halfword may start as zero set the mark themselves.
        s.Is32Bit = row->SecondValue;
        s.Condition = static_cast<uint16_t>(condition);
        s.Row = row;
        std::memset(s.Mnemonic, 0, sizeof s.Mnemonic);
        std::memcpy(s.Mnemonic, row->Mnemonic, sizeof row->Mnemonic);
        ArgParseState.ErrorFlag = 0;
        Encode(row->Handler);
        // Only a rejection goes on to later rows; a range error ends the search with 1.
        if (ArgParseState.ErrorFlag == AsmRejectRow) continue;
        return ArgParseState.ErrorFlag ? 1 : 0;
    }
    return -1;
}

}  // namespace

// Flipping bit 4 and subtracting 16 extends the sign without a branch: 31 becomes 15 - 16 = -1,
// and 5 becomes 21 - 16 = 5.
int32_t SignExtend5(uint32_t value) { return static_cast<int32_t>(((value & 0x1F) ^ 0x10) - 0x10); }

char HexDigitOf(int value) { return "0123456789ABCDEF"[value & 15]; }

// Reads a decimal register number and moves text past it; after a failure text is unchanged and
// ErrorFlag is set. The second digit is taken only if the number stays at 31 or below, so "32"
// gives 3 with "2" left for the caller to judge.
int ParseRegisterNumber(const char*& text) {
    const char* p = text;
    if (!IsDigit(*p)) {
        ArgParseState.ErrorFlag = 1;
        return 0;
    }
    int n = *p++ - '0';
    if (IsDigit(*p) && n >= 1 && n <= 3) {
        const int two = n * 10 + (*p - '0');
        if (two <= 31) {
            n = two;
            ++p;
        }
    }
    text = p;
    return n;
}

int FindConditionCode(const char* text) {
    // Without the E2 option there are no condition names, so mnemonics that carry one are not
    // found.
    if (!(CpuOptionWord & CpuOptionE2) || !text[0]) return -1;
    const char first = static_cast<char>(text[0] >= 'a' && text[0] <= 'z' ? text[0] - 32 : text[0]);
    const char c2 = text[1];
    const bool secondAbsent = c2 == 0 || c2 == ' ' || c2 == '\t' || c2 == ',';
    // A one-letter condition has a zero as its second character in the table, so an absent second
    // letter is turned into zero to compare equal.
    const char second = secondAbsent ? 0 : static_cast<char>(c2 >= 'a' && c2 <= 'z' ? c2 - 32 : c2);
    for (const ConditionRow& row : ConditionTable)
        if (row.Name[0] == first && row.Name[1] == second) return row.Code;
    return -1;
}

void ParseOperandList(const char* text) {
    AssemblerStateRec& a = AssemblerState;
    // The kinds are cleared to the end because ParseOperands compares the full fixed length, not
    // only the tokens read.
    std::memset(a.Kinds, 0, sizeof a.Kinds);
    a.OperandCount = 0;
    std::memset(DisasmState.Operands, 0, sizeof DisasmState.Operands);
    ArgParseState.ErrorFlag = 0;
    const char* p = text;
    int count = 0;
    for (;;) {
        while (IsBlank(static_cast<unsigned char>(*p))) ++p;
        if (!*p) break;
        OperandKind kind = OpEnd;
        int32_t value = 0;
        const char* next = count < AsmMaxTokens ? MatchToken(p, kind, value) : nullptr;
        if (!next) {
            ArgParseState.ErrorFlag = 1;
            return;
        }
        // Kinds receives every token, Operands only those with a value. "8[sp], r10" gives six
        // kinds but the values 8, 3 and 10, which EncodeLoad then reads as displacement, base and
        // destination.
        a.Kinds[count++] = kind;
        if (kind == OpRegister || kind == OpSystemRegister || kind == OpNumber)
            DisasmState.Operands[a.OperandCount++] = value;
        p = next;
    }
}

void ParseOperands(const char* text) {
    ParseOperandList(text);
    if (ArgParseState.ErrorFlag) return;
    // Format 0 means no operands and is set by AssembleLine, so the search starts at 1.
    for (int f = 1; f < OperandFormats; ++f) {
        if (std::memcmp(OperandFormatTable[f], AssemblerState.Kinds, MaxOperandKinds) == 0) {
            DisasmState.Format = static_cast<uint16_t>(f);
            return;
        }
    }
    ArgParseState.ErrorFlag = 1;
}

void FindAndEncode(const char* mnemonic) {
    if (CpuOptionWord & CpuOptionE2) {
        // A range error in the E2 table is not final: the flag is cleared and the base table gets
        // its turn, whose result counts.
        if (SearchRows(OpcodeTableE2, mnemonic) == 0) return;
        ArgParseState.ErrorFlag = 0;
    }
    // A row that fitted but could not hold the values has left its range error in the flag; only a
    // missing row needs the flag set here.
    if (SearchRows(OpcodeTableBase, mnemonic) < 0) ArgParseState.ErrorFlag = 1;
}

// Assembles one instruction for the address in DisasmState and returns its length in bytes, or 0
// on failure. The caller sets the address first, because branches are encoded relative to it; on
// success it is moved past the instruction.
int AssembleLine(const char* text) {
    DisasmStateRec& s = DisasmState;
    ArgParseState.ErrorFlag = 0;
    s.ExtraWords = 0;
    s.Words[0] = s.Words[1] = s.Words[2] = s.Words[3] = 0;
    s.Is32Bit = 0;
    while (IsBlank(static_cast<unsigned char>(*text))) ++text;
    char mnemonic[32];
    int n = 0;
    while (static_cast<unsigned char>(*text) > ' ') {
        // Leaves room for the terminating zero, so a mnemonic has at most 31 characters.
        if (n >= static_cast<int>(sizeof mnemonic) - 1) {
            ArgParseState.ErrorFlag = 1;
            return 0;
        }
        mnemonic[n++] = Lower(*text++);
    }
    mnemonic[n] = 0;
    if (n == 0) {
        ArgParseState.ErrorFlag = 1;
        return 0;
    }
    while (IsBlank(static_cast<unsigned char>(*text))) ++text;
    if (!*text) {
        std::memset(AssemblerState.Kinds, 0, sizeof AssemblerState.Kinds);
        std::memset(s.Operands, 0, sizeof s.Operands);
        s.Format = 0;
    } else {
        ParseOperands(text);
        if (ArgParseState.ErrorFlag) return 0;
    }
    FindAndEncode(mnemonic);
    if (ArgParseState.ErrorFlag) return 0;
    // A plain instruction has 2 bytes, one with a second halfword 4, and extra halfwords add 2
    // each: the 48-bit MOV has 6.
    const int length = 2 + (s.Is32Bit ? 2 : 0) + 2 * s.ExtraWords;
    s.Address += static_cast<uint32_t>(length);
    return length;
}

// --- the A command ------------------------------------------------------------------------

namespace {

bool FromFileOrMacro() { return InterpreterState.CommandFileHandle != 0 || InterpreterState.MacroDepth != 0; }

// An address argument at the parse pointer: 0 with the address, else 1 after
// the error was reported.
int ReadAsmAddress(uint32_t& address) {
    ArgParseState.ErrorFlag = 0;
    const uint32_t value = ParseAddress();
    // Instructions start at even addresses, so an odd one is refused. After a failure the caller's
    // address is unchanged.
    if (ArgParseState.ErrorFlag || (value & 1)) {
        ReportError(MsgBadAddress);
        return 1;
    }
    if (CommandRunState == RunStateCommand && !IsAccessibleAddress(value)) {
        AccessErrorCode = 0;
        ConsolePutc('\n');
        ReportError(MsgBusError);
        return 1;
    }
    address = value;
    return 0;
}

// Cuts a comment ("--", "#", ";", "*" or "//" at the start or after a blank)
// together with the blanks before it, and trailing blanks.
void CutComment(std::string& line) {
    for (size_t i = 0; i < line.size(); ++i) {
        // A mark in the middle of a word does not start a comment, so the one in "r1,#5" stays.
        if (i > 0 && !IsBlank(static_cast<unsigned char>(line[i - 1]))) continue;
        const char c = line[i];
        const char next = i + 1 < line.size() ? line[i + 1] : 0;
        if (c == '#' || c == ';' || c == '*' || (c == '-' && next == '-') || (c == '/' && next == '/')) {
            line.resize(i);
            break;
        }
    }
    while (!line.empty() && IsBlank(static_cast<unsigned char>(line.back()))) line.pop_back();
}

// The line is "name:" or "name = expression": defines the symbol. 1 when the
// line was one of these (handled), 0 otherwise.
int LabelOrAssignment(const std::string& line, uint32_t address) {
    size_t n = 0;
    while (n < line.size() && (IsIdentChar(static_cast<unsigned char>(line[n])) || line[n] == '.' ||
                               line[n] == '$' || line[n] == '@' || line[n] == '?'))
        ++n;
    if (n == 0) return 0;
    const std::string name = line.substr(0, n);
    size_t p = n;
    uint32_t value = address;
    // The colon must be the last character, so a label stands on a line of its own.
    if (p + 1 == line.size() && line[p] == ':') {
        // a label at the current address
    } else {
        while (p < line.size() && IsBlank(static_cast<unsigned char>(line[p]))) ++p;
        // An ordinary instruction ends up here: in "add r1, r2" the first word is followed by "r",
        // not "=", and the line goes on to the assembler.
        if (p >= line.size() || line[p] != '=') return 0;
        const std::string expression = line.substr(p + 1);
        ArgParseState.Ptr = expression.c_str();
        ArgParseState.ErrorFlag = 0;
        value = ParseValue();
        if (ArgParseState.ErrorFlag || *SkipBlanks()) {
            ArgParseState.ErrorFlag = 0;
            ConsolePuts("\n?");
            // The bad assignment counts as handled, so it is not tried again as an instruction.
            return 1;
        }
    }
    // Removing the old symbol first makes a repeated definition replace it.
    RemoveSymbol(name.c_str());
    if (DefineSymbol(name.c_str(), value, 0)) AbortCommand(MsgDebugInfoFull);
    return 1;
}

// The word (case-insensitive) at the start of the line, followed by a blank.
const char* Keyword(const std::string& line, const char* word) {
    const char* rest = MatchWordPrefix(word, line.c_str());
    // Demands a blank after the word, so "DWX" is not taken for DW; a keyword without an argument
    // is not recognised either.
    return rest && IsBlank(static_cast<unsigned char>(*rest)) ? rest : nullptr;
}

// "\r", the address and the halfwords as they read back.
void PrintWritten(uint32_t address, int halfwords) {
    ConsolePutc('\r');
    PrintAddress(address);
    for (int i = 0; i < halfwords; ++i) ScrPrintf("%04x ", ReadTargetHalf(address + 2u * i));
}

// DW / DD: a list of halfwords or words written with verification. Returns
// the address after them; the address itself after an error.
uint32_t StoreAsmValues(uint32_t address, const char* list, int size) {
    ArgParseState.Ptr = list;
    ArgParseState.ErrorFlag = 0;
    // StoreValueList takes the size of its elements from Width, so it has to be set before the
    // call.
    ArgParseState.Width = size == 2 ? 'W' : 'D';
    SkipBlanks();
    const uint32_t next = StoreValueList(address);
    if (ArgParseState.ErrorFlag || next == address) {
        ArgParseState.ErrorFlag = 0;
        AccessErrorCode = 0;
        return address;
    }
    // Shows the first value only, one halfword for DW and two for DD, however long the list is.
    PrintWritten(address, size / 2);
    return next;
}

// Writes the assembled instruction; false after a verification failure.
bool WriteInstruction(uint32_t address) {
    const DisasmStateRec& s = DisasmState;
    ArgParseState.ErrorFlag = 0;
    int halfwords = 1;
    WriteTargetHalfVerified(address, s.Words[0]);
    if (s.Is32Bit) {
        WriteTargetHalfVerified(address + 2, s.Words[1]);
        halfwords = 2;
        // Extra halfwords are written only inside this branch; the encoders that set ExtraWords
        // also set Is32Bit.
        for (int i = 0; i < s.ExtraWords; ++i) {
            WriteTargetHalfVerified(address + 4 + 2u * i, s.Words[2 + i]);
            ++halfwords;
        }
    }
    TargetMemoryChanged();
    // The outcome is saved before the flags are cleared, and they are cleared before PrintWritten
    // reads the target again.
    const bool failed = ArgParseState.ErrorFlag != 0 || AccessErrorCode != 0;
    ArgParseState.ErrorFlag = 0;
    AccessErrorCode = 0;
    PrintWritten(address, halfwords);
    return !failed;
}

}  // namespace

// Prompts with an address, reads a line and handles it as a label, assignment, ORG, DW, DD or
// instruction, until the input ends. NextAddress follows each advance, so a later A without an
// argument continues there.
void CmdA() {
    uint32_t address = AssemblerState.NextAddress;
    SkipBlanks();
    if (*ArgParseState.Ptr) {
        if (ReadAsmAddress(address)) return;
    }
    AssemblerState.NextAddress = address;
    for (;;) {
        if (!FromFileOrMacro()) RedrawCodeView();
        ConsolePutc('\n');
        PrintAddress(address);
        ConsolePuts("\t\t\t");
        ReadCommandInput();
        SkipBlanks();
        if (IsInputEnd()) {
            if (!(InterpreterState.CommandFileHandle != 0 && InterpreterState.MacroDepth != 0)) RedrawCodeView();
            return;
        }
        std::string line = ArgParseState.Ptr;
        CutComment(line);
        if (line.empty()) continue;
        if (LabelOrAssignment(line, address)) continue;

        // "/1000" is short for "ORG 1000". A line that starts with "//" cannot arrive here, since
        // CutComment has already emptied it.
        if (const char* rest = line[0] == '/' ? line.c_str() + 1 : Keyword(line, "ORG")) {
            ArgParseState.Ptr = rest;
            SkipBlanks();
            uint32_t to = address;
            if (ReadAsmAddress(to) == 0) address = to;
            AssemblerState.NextAddress = address;
            continue;
        }
        const char* dw = Keyword(line, "DW");
        const char* dd = dw ? nullptr : Keyword(line, "DD");
        if (dw || dd) {
            address = StoreAsmValues(address, dw ? dw : dd, dw ? 2 : 4);
            AssemblerState.NextAddress = address;
            continue;
        }

        // Set again for each line, since AssembleLine moves it and the current address may have
        // changed through ORG or data.
        DisasmState.Address = address;
        const int length = AssembleLine(line.c_str());
        if (length == 0) {
            ArgParseState.ErrorFlag = 0;
            ConsolePuts("\n?");
            continue;
        }
        if (!WriteInstruction(address)) {
            // A failed write ends the command with NextAddress still at this instruction, so the
            // next A starts by repeating it.
            ReportError(MsgVerifyError);
            return;
        }
        address += static_cast<uint32_t>(length);
        AssemblerState.NextAddress = address;
    }
}

void ResetAssembler() { AssemblerState = AssemblerStateRec{}; }
