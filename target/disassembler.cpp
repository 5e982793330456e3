#include "target/disassembler.h"

#include <array>
#include <cstring>
#include <vector>

#include "base/abiregisters.h"
#include "base/output.h"
#include "base/parsestate.h"
#include "base/runstate.h"
#include "proginfo/scopes.h"
#include "proginfo/symbols.h"
#include "target/calllayer.h"
#include "target/memaccess.h"
#include "target/operandcodecs.h"
#include "target/registers.h"

uint16_t CpuOptionWord = CpuOptionE2;
DisasmStateRec DisasmState;
uint32_t DisasmListAddress = 0;

namespace {

constexpr uint16_t Any32Bit = 0xFFFF;
constexpr uint32_t NoDistance = 0xFFFFFFFFu;

char* PutChar(char* out, char* end, char c) {
    if (out < end) *out++ = c;
    return out;
}

char* PutText(char* out, char* end, const char* text) {
    while (*text && out < end) *out++ = *text++;
    return out;
}

int32_t SignExtend(uint32_t value, int bits) {
    const uint32_t sign = 1u << (bits - 1);
    value &= (sign << 1) - 1;
    return static_cast<int32_t>((value ^ sign) - sign);
}

void Reject() { ArgParseState.ErrorFlag = DisasmRejectRow; }

void AppendCondition(int code) {
    DisasmState.Condition = static_cast<uint16_t>(code);
    std::strncat(DisasmState.Mnemonic, ConditionName(code),
                 sizeof DisasmState.Mnemonic - std::strlen(DisasmState.Mnemonic) - 1);
}

// The RegisterImage word of CTBP, from the register table.
int CtbpImageWord() {
    for (const RegisterDesc& r : RegisterTable)
        if (std::strcmp(r.Name, "CTBP") == 0) return r.ImageWord;
    return RegImageSystem + 20;
}

// The fields of the fetched halfwords the extractors read: reg1 is bits 0-4
// and reg2 bits 11-15 of the first halfword, reg3 bits 11-15 of the second.
// An extractor fills the operand values from them, and some change the
// mnemonic, the format or the length.
struct Fields {
    DisasmStateRec& s = DisasmState;
    const uint16_t h1 = s.Words[0], h2 = s.Words[1], h3 = s.Words[2], h4 = s.Words[3];
    const int32_t reg1 = h1 & 0x1F, reg2 = h1 >> 11, reg3 = h2 >> 11;
    int32_t* op = s.Operands;

    // The 22-bit displacement of JR and JARL: bits 0-5 of the first halfword
    // above the second halfword.
    uint32_t disp22() const { return static_cast<uint32_t>(SignExtend(h1 & 0x3F, 6)) * 0x10000u + h2; }
    void threeRegisters() {
        op[0] = reg1;
        op[1] = reg2;
        op[2] = reg3;
        s.Is32Bit = Any32Bit;
    }
    void loadForm() {   // LD.B, LD.BU, LD.H, LD.W, LD.HU: disp16[reg1], reg2
        op[0] = static_cast<int16_t>(h2);
        op[1] = reg1;
        op[2] = reg2;
        // LD.BU keeps the displacement's bit 0 in bit 5 of the first halfword.
        if ((h1 & 0x07E0) == 0x0780) op[0] = (op[0] & ~1) | ((h1 >> 5) & 1);
    }
    void storeForm() {   // ST.B, ST.H, ST.W and the bit operations: reg2, disp16[reg1]
        op[0] = reg2;
        op[1] = static_cast<int16_t>(h2);
        op[2] = reg1;
    }
    void shortLoad() {   // SLD: disp[ep], reg2
        op[0] = h1 & 0x7F;
        op[1] = EpRegister;
        op[2] = reg2;
        if ((h1 & 0x07E0) == 0x0060) op[0] &= 15;   // SLD.BU, SLD.HU: 4-bit displacement
        if (reg2 == 0) Reject();
    }
    void shortStore() {  // SST: reg2, disp[ep]
        op[0] = reg2;
        op[1] = h1 & 0x7F;
        op[2] = EpRegister;
    }
    int32_t list12() const { return static_cast<int32_t>(h2 >> 5 | (h1 & 1) << 11); }
    int32_t imm5() const { return static_cast<int32_t>((h1 >> 1) & 0x1F); }

    // reg1, reg2: register pairs, JMP [reg1], TRAP, LDSR, STSR, shifts by imm5
    void RegisterPair() {
        op[0] = reg1;
        op[1] = reg2;
    }
    void Imm5Register() {   // imm5 sign-extended, reg2
        op[0] = SignExtend(reg1, 5);
        op[1] = reg2;
    }
    void BitRegister() {   // bit operations with the bit number in a register
        op[0] = reg2;
        op[1] = reg1;
    }
    void Branch9() {   // Bcond disp9
        const uint32_t d = static_cast<uint32_t>(h1 >> 11) << 4 | ((h1 >> 4) & 7u) << 1;
        op[0] = static_cast<int32_t>((s.Address + static_cast<uint32_t>(SignExtend(d, 9))) & ~1u);
        s.AddressOperand = 1;
    }
    void Imm16TwoRegisters() {   // imm16, reg1, reg2; MOVEA with reg2 = 0 is the V850E2's MOV imm32
        if ((CpuOptionWord & CpuOptionE2) && (h1 & 0xFFE0) == 0x0620) {
            std::strcpy(s.Mnemonic, "MOV");
            s.Format = 5;
            op[0] = static_cast<int32_t>(static_cast<uint32_t>(h3) << 16 | h2);
            op[1] = reg1;
            s.ExtraWords = 1;
            return;
        }
        if ((h1 & 0x07C0) == 0x0600 || (h1 & 0x07E0) == 0x0660)
            op[0] = static_cast<int16_t>(h2);   // ADDI, MOVEA, SATSUBI
        else
            op[0] = h2;
        op[1] = reg1;
        op[2] = reg2;
    }
    void Jump22() {   // JARL, JR disp22
        op[0] = static_cast<int32_t>((s.Address + disp22()) & ~1u);
        op[1] = reg2;
        s.AddressOperand = 1;
    }
    void BitMemory() {   // bit operations on memory: bit#3, disp16[reg1]
        storeForm();
        op[0] &= 7;
    }
    void ConditionFlag() {   // SETF, SASF: condition in bits 0-3
        op[0] = reg2;
        AppendCondition(h1 & 15);
        if (h2 != 0 && h2 != 0x0200) Reject();
        s.Is32Bit = Any32Bit;
    }
    void LoadHalfOrWord() {   // LD.H, LD.W, LD.HU
        loadForm();
        if (h1 & 0x80) {
            op[0] &= ~1;
        } else if (h2 & 1) {
            s.Mnemonic[3] = 'W';
            op[0] &= ~1;
        }
    }
    void StoreHalfOrWord() {   // ST.H, ST.W
        storeForm();
        if (h2 & 1) {
            s.Mnemonic[3] = 'W';
            op[1] &= ~1;
        }
    }
    void ShortLoadHalfOrWord() {   // SLD.H, SLD.W, SLD.HU: the displacement counts halfwords
        shortLoad();
        op[0] *= 2;
    }
    void ShortStoreHalfOrWord() {   // SST.H, SST.W
        shortStore();
        if (h1 & 0x100) op[1] &= 0x7E;
        op[1] *= 2;
    }
    void CallTable() {   // CALLT imm6
        op[0] = h1 & 0x3F;
        if ((h1 & 0xFFC0) == 0x0200) s.CalltFlag = 1;
    }
    void Dispose() {   // DISPOSE imm5, list12 [, reg1]
        op[0] = imm5();
        op[1] = list12();
        op[2] = h2 & 0x1F;
        if (op[2] != 0) s.Format = 13;
        s.Is32Bit = Any32Bit;
    }
    void OneRegister() {   // SWITCH, SXB, SXH, ZXB, ZXH
        op[0] = reg1;
    }
    void Reg2Reg3() {   // reg2, reg3
        op[0] = reg2;
        op[1] = reg3;
        s.Is32Bit = Any32Bit;
    }
    // ADF, SBF, CMOV cccc, reg1, reg2, reg3; with imm5 CMOV cccc, imm5, reg2, reg3
    void ConditionRegisters(bool imm5) {
        const int code = (h2 >> 1) & 15;
        // ADF and SBF under condition SA are the encodings of the
        // three-register SATADD and SATSUB, which follow in the table.
        if (code == 13 && (s.Row->SecondValue & 0x07C0) == 0x0380) return Reject();
        AppendCondition(code);
        threeRegisters();
        if (imm5) op[0] = SignExtend(static_cast<uint32_t>(op[0]), 5);
    }
    void Imm9ThreeRegisters() {   // MUL, MULU imm9: the high four bits in bits 2-5 of the second halfword
        threeRegisters();
        op[0] |= ((h2 >> 2) & 15) << 5;
        if (h2 & 0x20) op[0] |= ~0xFF;
    }
    void Prepare() {   // PREPARE list12, imm5 [, sp or an immediate loaded into ep]
        op[0] = list12();
        op[1] = imm5();
        switch (h2 & 0x1F) {
        case 3:
            op[2] = SpRegister;
            break;
        case 11:
            op[2] = static_cast<int16_t>(h3);
            s.ExtraWords = 1;
            break;
        case 19:
            op[2] = static_cast<int32_t>(static_cast<uint32_t>(h3) << 16);
            s.ExtraWords = 1;
            break;
        case 27:
            op[2] = static_cast<int32_t>(static_cast<uint32_t>(h4) << 16 | h3);
            s.ExtraWords = 2;
            break;
        default:
            break;
        }
        s.Is32Bit = Any32Bit;
    }
    void MultiplyAccumulate() {   // MAC, MACU reg1, reg2, reg3, reg4
        threeRegisters();
        op[3] = h2 & 0x1F;
    }
    void Jump32() {   // JARL, JR, JMP with a 32-bit displacement (48-bit forms)
        const uint32_t d = static_cast<uint32_t>(h3) << 16 | h2;
        if (s.Format == 19) {
            op[0] = static_cast<int32_t>(d);   // JMP disp32[reg1]: a displacement, not a target
        } else {
            op[0] = static_cast<int32_t>((s.Address + d) & ~1u);
            s.AddressOperand = 1;
        }
        op[1] = reg1;
        s.ExtraWords = 1;
        s.Is32Bit = Any32Bit;
    }
};

}  // namespace

// The extractors of target/operandcodecs.h.
void ExtractNoOperands() {}
void ExtractRegisterPair() { Fields().RegisterPair(); }
void ExtractImm5Register() { Fields().Imm5Register(); }
void ExtractBitRegister() { Fields().BitRegister(); }
void ExtractBranch9() { Fields().Branch9(); }
void ExtractImm16TwoRegisters() { Fields().Imm16TwoRegisters(); }
void ExtractJump22() { Fields().Jump22(); }
void ExtractLoad() { Fields().loadForm(); }
void ExtractStore() { Fields().storeForm(); }
void ExtractBitMemory() { Fields().BitMemory(); }
void ExtractConditionFlag() { Fields().ConditionFlag(); }
void ExtractLoadHalfOrWord() { Fields().LoadHalfOrWord(); }
void ExtractStoreHalfOrWord() { Fields().StoreHalfOrWord(); }
void ExtractShortLoad() { Fields().shortLoad(); }
void ExtractShortStore() { Fields().shortStore(); }
void ExtractShortLoadHalfOrWord() { Fields().ShortLoadHalfOrWord(); }
void ExtractShortStoreHalfOrWord() { Fields().ShortStoreHalfOrWord(); }
void ExtractCallTable() { Fields().CallTable(); }
void ExtractDispose() { Fields().Dispose(); }
void ExtractOneRegister() { Fields().OneRegister(); }
void ExtractReg2Reg3() { Fields().Reg2Reg3(); }
void ExtractConditionRegisters() { Fields().ConditionRegisters(false); }
void ExtractConditionImm5() { Fields().ConditionRegisters(true); }
void ExtractThreeRegisters() { Fields().threeRegisters(); }
void ExtractImm9ThreeRegisters() { Fields().Imm9ThreeRegisters(); }
void ExtractPrepare() { Fields().Prepare(); }
void ExtractMultiplyAccumulate() { Fields().MultiplyAccumulate(); }
void ExtractJump32() { Fields().Jump32(); }

namespace {

// Runs the extractor of the handler; a number without one rejects the row.
void ExtractOperands(int handler) {
    const OperandCodec* codec = OperandCodecOf(handler);
    if (codec) codec->Extract();
    else Reject();
}

// The rows of a table that can fit a first halfword, in table order, by
// the halfword's bits 10 to 5 (the opcode field of most formats): a row
// whose mask and value there disagree with the bits cannot fit it.
struct OpcodeBuckets {
    std::array<std::vector<const OpcodeEntry*>, 64> Rows;
    explicit OpcodeBuckets(const OpcodeEntry* table) {
        for (uint16_t key = 0; key < 64; ++key) {
            const uint16_t bits = static_cast<uint16_t>(key << 5);
            for (const OpcodeEntry* row = table; row->Mask; ++row)
                if ((bits & row->Mask & 0x07E0) == (row->Value & row->Mask & 0x07E0)) Rows[key].push_back(row);
        }
    }
};

const std::vector<const OpcodeEntry*>& RowsFor(const OpcodeEntry* table, uint16_t first) {
    static const OpcodeBuckets e2(OpcodeTableE2), base(OpcodeTableBase);
    return (table == OpcodeTableE2 ? e2 : base).Rows[(first >> 5) & 63];
}

// Tries the rows of one table; true when one matched.
bool SearchTable(const OpcodeEntry* table) {
    DisasmStateRec& s = DisasmState;
    ArgParseState.ErrorFlag = 0;
    for (const OpcodeEntry* row : RowsFor(table, s.Words[0])) {
        ArgParseState.ErrorFlag = 0;
        if (!OpcodeRowFits(*row, s.Words[0], s.Words[1])) continue;
        s.Is32Bit = row->SecondValue;
        s.AddressOperand = 0;
        s.Format = row->Format;
        s.Row = row;
        s.Condition = 0;
        std::memset(s.Operands, 0, sizeof s.Operands);
        std::memset(s.Mnemonic, 0, sizeof s.Mnemonic);
        std::memcpy(s.Mnemonic, row->Mnemonic, sizeof row->Mnemonic);
        ExtractOperands(row->Handler);
        if (ArgParseState.ErrorFlag != DisasmRejectRow) return true;
    }
    return false;
}

// A number operand: signed hexadecimal, a CALLT target read from the table
// at CTBP, and the symbol of an address.
char* FormatNumberOperand(char* out, char* end, int32_t value) {
    const DisasmStateRec& s = DisasmState;
    bool isAddress = s.AddressOperand != 0;
    uint32_t shown = static_cast<uint32_t>(value);
    if (value < 0 && !isAddress) {
        out = PutChar(out, end, '-');
        shown = 0u - shown;
    }
    char digits[12];
    FormatHexNoZeros(digits, shown);
    out = PutText(out, end, digits);
    uint32_t address = static_cast<uint32_t>(value);
    if (s.CalltFlag && !(TargetRunState & TargetRunning)) {
        // The table entry is an offset from CTBP. A table that cannot be read
        // leaves the operand as the index and no error behind.
        const uint32_t ctbp = RegisterImage[CtbpImageWord()];
        const uint16_t before = AccessErrorCode;
        AccessErrorCode = 0;
        const uint16_t entry = ReadTargetHalf(ctbp + 2 * static_cast<uint32_t>(value));
        const bool failed = AccessErrorCode != 0;
        AccessErrorCode = before;
        if (!failed) {
            address = ctbp + entry;
            FormatHexNoZeros(digits, address);
            out = PutText(out, end, " ; ");
            out = PutText(out, end, digits);
            isAddress = true;
        }
    }
    if (isAddress) out = AppendSymbolOffset(out, end, address, false);
    return out;
}

// Locals are looked up only for an instruction inside a function: the
// searches of the scope table fall back on the last function found.
bool InsideFunction(uint32_t address) { return FindScopeByAddress(0, ScopeFunction, address) != 0; }

void ClearInstruction() {
    DisasmState.Is32Bit = 0;
    DisasmState.ExtraWords = 0;
    DisasmState.Row = nullptr;
}

}  // namespace

void MatchOpcode() {
    DisasmStateRec& s = DisasmState;
    s.ExtraWords = 0;
    s.CalltFlag = 0;
    if ((CpuOptionWord & CpuOptionE2) && SearchTable(OpcodeTableE2)) return;
    if (SearchTable(OpcodeTableBase)) return;
    ClearInstruction();
    ArgParseState.ErrorFlag = DisasmNoMatch;
}

char* FormatOperands(char* out, char* end) {
    const DisasmStateRec& s = DisasmState;
    if (s.Format == 0 || s.Format >= OperandFormats) return out;
    int next = 0;
    int32_t number = 0;            // the last number, the displacement before "["
    bool haveNumber = false;
    bool inBrackets = false;
    int32_t baseRegister = -1;     // the register inside "[" "]"
    int inside = -1;               // InsideFunction(s.Address), once asked
    char text[16];
    for (const uint8_t kind : OperandFormatTable[s.Format]) {
        if (kind == OpEnd || next >= DisasmOperandCount) break;
        switch (kind) {
        case OpRegister: {
            const int32_t r = s.Operands[next++];
            FormatRegisterName(text, r);
            out = PutText(out, end, text);
            if (inBrackets) baseRegister = r;
            if (inside < 0) inside = InsideFunction(s.Address) ? 1 : 0;
            if (inside)
                if (const char* name = LocalNameAt(s.Address, static_cast<uint32_t>(r), r))
                    out = AppendSymbolName(out, end, name);
            break;
        }
        case OpSystemRegister:
            out = PutText(out, end, SystemRegisterName(s.Operands[next++]));
            break;
        case OpNumber:
            number = s.Operands[next++];
            haveNumber = true;
            out = FormatNumberOperand(out, end, number);
            break;
        case OpPlainNumber:
            FormatHexNoZeros(text, static_cast<uint32_t>(s.Operands[next++]));
            out = PutText(out, end, text);
            break;
        case OpComma:
            out = PutChar(out, end, ',');
            break;
        case OpOpen:
            out = PutChar(out, end, '[');
            inBrackets = true;
            break;
        case OpClose:
            out = PutChar(out, end, ']');
            inBrackets = false;
            // A gp-relative operand names the data it reaches.
            if (baseRegister == GpRegister && haveNumber) {
                const uint32_t address =
                    static_cast<uint32_t>(static_cast<int16_t>(number)) + RegisterImage[GpRegister];
                out = AppendSymbolOffset(out, end, address, true);
            }
            break;
        default:
            break;
        }
    }
    return out;
}

int DisassembleInstruction(uint32_t address, char* text) {
    DisasmStateRec& s = DisasmState;
    s.Address = address;
    const uint16_t callerError = ArgParseState.ErrorFlag;
    MatchOpcode();
    const bool matched = ArgParseState.ErrorFlag == 0;
    ArgParseState.ErrorFlag = callerError;
    if (!matched) {
        std::strcpy(text, "????");
        return 1;
    }
    char* end = text + DisasmTextSize - 1;
    char* out = PutText(text, end, s.Mnemonic);
    while (out < text + 8) *out++ = ' ';
    out = FormatOperands(out, end);
    *out = 0;
    return s.Is32Bit ? 2 + s.ExtraWords : 1;
}

void FetchInstructionWords(uint32_t address) {
    DisasmStateRec& s = DisasmState;
    const uint16_t before = AccessErrorCode;
    if (ReadCodeHalves(address, s.Words, 4)) {
        s.ReadableWords = 4;
        AccessErrorCode = before;
        return;
    }
    AccessErrorCode = 0;
    s.ReadableWords = 0;
    s.Words[0] = ReadTargetHalf(address);
    if (!AccessErrorCode) s.ReadableWords = 1;
    for (uint16_t i = 1; i < 4; ++i) {
        s.Words[i] = TargetLostFlag ? 0 : ReadTargetHalf(address + 2u * i);
        if (!TargetLostFlag && !AccessErrorCode && s.ReadableWords == i) s.ReadableWords = i + 1;
    }
    if (before) AccessErrorCode = before;
}

int DisassembleAtAddress(uint32_t address, char* text) {
    DisasmStateRec& s = DisasmState;
    const uint16_t before = AccessErrorCode;
    FetchInstructionWords(address);
    int length = 0;
    // Only the halfwords of the instruction itself must be readable: the
    // fetch reads ahead, which fails at the end of an accessible range.
    if (!TargetLostFlag && !before && s.ReadableWords > 0) {
        length = DisassembleInstruction(address, text);
        if (length > s.ReadableWords) length = 0;
    }
    AccessErrorCode = 0;
    if (length == 0) {
        ClearInstruction();
        s.Address = address;
        std::strcpy(text, "???");
        return 1;
    }
    return length;
}

int FormatDisassemblyLine(int mode, char* buffer) {
    const DisasmStateRec& s = DisasmState;
    uint32_t address = DisasmListAddress;
    char text[DisasmTextSize];
    const int length = DisassembleAtAddress(address, text);
    char* p = FormatHex16(buffer, static_cast<uint16_t>(address >> 16));
    p = FormatHex16(p, static_cast<uint16_t>(address));
    *p++ = ' ';
    p = FormatHex16(p, s.Words[0]);
    address += 2;
    if (s.Is32Bit) {
        p = FormatHex16(p, s.Words[1]);
        address += 2;
    } else {
        p = PutText(p, buffer + DisasmLineSize - 1, "    ");
    }
    p = PutText(p, buffer + DisasmLineSize - 1, length >= 3 ? "..  " : "    ");
    if (length >= 3) address += 2u * static_cast<uint32_t>(length - 2);
    p = PutText(p, buffer + DisasmLineSize - 1, text);
    *p = 0;
    DisasmListAddress = address;
    if (mode == 0) ConsolePuts(buffer);
    return length;
}

int PrintSymbolLabel(uint32_t address, int flag) {
    ConsolePutc('\n');
    const char* name = SymbolNameAt(address, false);
    if (!name) return 0;
    ConsolePuts(name);
    ConsolePutc(':');
    return 1;
}

char* AppendSymbolName(char* out, char* end, const char* name) {
    out = PutChar(out, end, ' ');
    const size_t length = std::strlen(name);
    if (length < OperandNameMax) {
        out = PutText(out, end, name);
    } else {
        for (int i = 0; i < OperandNameMax - 1; ++i) out = PutChar(out, end, name[i]);
        out = PutChar(out, end, static_cast<char>(0xFE));
    }
    return PutChar(out, end, ' ');
}

char* AppendSymbolOffset(char* out, char* end, uint32_t address, bool offsetAllowed) {
    const uint32_t at = DisasmState.Address;
    uint32_t global = 0, staticEntry = 0, local = 0;
    uint32_t dGlobal = NoDistance, dStatic = NoDistance, dLocal = NoDistance;
    if (const uint32_t pos = SymbolIndexAt(address)) {
        global = pos;
        dGlobal = address - SymbolByAddrIndex(pos - 1)->Value;
    }
    if ((staticEntry = NearestStaticInFunction(at, address)) != 0)
        dStatic = address - static_cast<uint32_t>(ScopeRecord(staticEntry - 1)->Where);
    if (InsideFunction(at) && (local = FindLocalForOperand(at, address, OperandAbsolute)) != 0)
        dLocal = address - static_cast<uint32_t>(ScopeRecord(local - 1)->Where);

    enum { None, Global, Static, Local } winner = None;
    uint32_t distance = NoDistance;
    if (dStatic < dGlobal) {
        winner = dLocal < dStatic ? Local : Static;
        distance = dLocal < dStatic ? dLocal : dStatic;
    } else if (dLocal < dGlobal) {
        winner = Local;
        distance = dLocal;
    } else if (global) {
        winner = Global;
        distance = dGlobal;
    }
    if (winner == None || (!offsetAllowed && distance != 0)) return out;
    const int32_t offset = static_cast<int32_t>(distance);
    const char* text = nullptr;
    switch (winner) {
    case Global: text = FormatSymbolRef(SymbolByAddrIndex(global - 1)->Name, offset, false, 0); break;
    case Static: text = FormatSymbolRef(ScopeRecord(staticEntry - 1)->Name, offset, false, 0); break;
    case Local: text = LocalNameAt(at, address, OperandAbsolute); break;
    case None: break;
    }
    return text ? AppendSymbolName(out, end, text) : out;
}

char* FormatHex16(char* out, uint16_t value) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) *out++ = Digits[(value >> shift) & 15];
    *out = 0;
    return out;
}

char* FormatHexNoZeros(char* out, uint32_t value) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    int shift = 28;
    while (shift > 0 && ((value >> shift) & 15) == 0) shift -= 4;
    for (; shift >= 0; shift -= 4) *out++ = Digits[(value >> shift) & 15];
    *out = 0;
    return out;
}

char* FormatRegisterName(char* out, int number) {
    *out++ = 'r';
    if (number >= 10) *out++ = static_cast<char>('0' + number / 10 % 10);
    *out++ = static_cast<char>('0' + number % 10);
    *out = 0;
    return out;
}

void ResetDisassembler() {
    CpuOptionWord = CpuOptionE2;
    DisasmState = DisasmStateRec{};
    DisasmListAddress = 0;
}
