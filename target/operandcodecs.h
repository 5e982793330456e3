// The operand handlers of the instruction tables (target/opcodes.h) with the
// two halves of each side by side: the disassembler's field extractor, which
// turns the halfwords in DisasmState into operand values, and the line
// assembler's encoder, which turns the operand values back into halfwords.
// Both work on DisasmState (target/disassembler.h) and report through
// ArgParseState.ErrorFlag. A handler enters OperandCodecs with both or not
// at all.
#pragma once
#include <array>
#include <cstddef>

#include "target/opcodes.h"

using OperandStep = void (*)();

struct OperandCodec {
    OperandHandler Handler;
    OperandStep Extract;   // target/disassembler.cpp
    OperandStep Encode;    // target/assembler.cpp
};

void ExtractNoOperands();
void ExtractRegisterPair();
void ExtractImm5Register();
void ExtractBitRegister();
void ExtractBranch9();
void ExtractImm16TwoRegisters();
void ExtractJump22();
void ExtractLoad();
void ExtractStore();
void ExtractBitMemory();
void ExtractConditionFlag();
void ExtractLoadHalfOrWord();
void ExtractStoreHalfOrWord();
void ExtractShortLoad();
void ExtractShortStore();
void ExtractShortLoadHalfOrWord();
void ExtractShortStoreHalfOrWord();
void ExtractCallTable();
void ExtractDispose();
void ExtractOneRegister();
void ExtractReg2Reg3();
void ExtractConditionRegisters();
void ExtractConditionImm5();
void ExtractThreeRegisters();
void ExtractImm9ThreeRegisters();
void ExtractPrepare();
void ExtractMultiplyAccumulate();
void ExtractJump32();

void EncodeNoOperands();
void EncodeRegisterPair();
void EncodeOneRegister();
void EncodeImm5Register();
void EncodeTrapVector();
void EncodeBitRegister();
void EncodeBranch9();
void EncodeImm16TwoRegisters();
void EncodeJumpAndLink22();
void EncodeJump22();
void EncodeLoadByte();
void EncodeStoreByte();
void EncodeBitMemory();
void EncodeConditionFlag();
void EncodeLoadHalfOrWord();
void EncodeStoreHalfOrWord();
void EncodeShortLoadByte();
void EncodeShortStoreByte();
void EncodeShortLoadHalfOrWord();
void EncodeShortStoreHalfOrWord();
void EncodeShiftImm5();
void EncodeCallTable();
void EncodeDispose();
void EncodeReg2Reg3();
void EncodeConditionRegisters();
void EncodeConditionImm5();
void EncodeThreeRegisters();
void EncodeImm9ThreeRegisters();
void EncodePrepare();
void EncodeMultiplyAccumulate();
void EncodeJumpAndLink32();
void EncodeJump32();

// Indexed by handler number; row 0 is no handler.
inline constexpr std::array<OperandCodec, OperandHandlerLimit> OperandCodecs = {{
    {},
    {OhNoOperands, ExtractNoOperands, EncodeNoOperands},
    {OhRegisterPair, ExtractRegisterPair, EncodeRegisterPair},
    {OhJumpRegister, ExtractRegisterPair, EncodeOneRegister},
    {OhImm5Register, ExtractImm5Register, EncodeImm5Register},
    {OhTrapVector, ExtractRegisterPair, EncodeTrapVector},
    {OhBitRegister, ExtractBitRegister, EncodeBitRegister},
    {OhSystemRegister, ExtractRegisterPair, EncodeRegisterPair},
    {OhBranch9, ExtractBranch9, EncodeBranch9},
    {OhImm16TwoRegisters, ExtractImm16TwoRegisters, EncodeImm16TwoRegisters},
    {OhJumpAndLink22, ExtractJump22, EncodeJumpAndLink22},
    {OhLoadByte, ExtractLoad, EncodeLoadByte},
    {OhStoreByte, ExtractStore, EncodeStoreByte},
    {OhBitMemory, ExtractBitMemory, EncodeBitMemory},
    {OhConditionFlag, ExtractConditionFlag, EncodeConditionFlag},
    {OhJump22, ExtractJump22, EncodeJump22},
    {OhLoadHalfOrWord, ExtractLoadHalfOrWord, EncodeLoadHalfOrWord},
    {OhStoreHalfOrWord, ExtractStoreHalfOrWord, EncodeStoreHalfOrWord},
    {OhShortLoadByte, ExtractShortLoad, EncodeShortLoadByte},
    {OhShortStoreByte, ExtractShortStore, EncodeShortStoreByte},
    {OhShortLoadHalfOrWord, ExtractShortLoadHalfOrWord, EncodeShortLoadHalfOrWord},
    {OhShortStoreHalfOrWord, ExtractShortStoreHalfOrWord, EncodeShortStoreHalfOrWord},
    {OhShiftImm5, ExtractRegisterPair, EncodeShiftImm5},
    {OhCallTable, ExtractCallTable, EncodeCallTable},
    {OhDispose, ExtractDispose, EncodeDispose},
    {OhOneRegister, ExtractOneRegister, EncodeOneRegister},
    {OhReg2Reg3, ExtractReg2Reg3, EncodeReg2Reg3},
    {OhConditionRegisters, ExtractConditionRegisters, EncodeConditionRegisters},
    {OhConditionImm5, ExtractConditionImm5, EncodeConditionImm5},
    {OhThreeRegisters, ExtractThreeRegisters, EncodeThreeRegisters},
    {OhImm9ThreeRegisters, ExtractImm9ThreeRegisters, EncodeImm9ThreeRegisters},
    {OhPrepare, ExtractPrepare, EncodePrepare},
    {OhNoOperandsSpare, ExtractNoOperands, EncodeNoOperands},
    {OhMultiplyAccumulate, ExtractMultiplyAccumulate, EncodeMultiplyAccumulate},
    {OhJumpAndLink32, ExtractJump32, EncodeJumpAndLink32},
    {OhJump32, ExtractJump32, EncodeJump32},
}};

// Every handler number sits at its own index. (That each row has both its
// halves is checked by the tests: a compiler instrumenting function
// addresses cannot compare them to null while compiling.)
constexpr bool OperandCodecsInOrder() {
    for (int i = 1; i < OperandHandlerLimit; ++i)
        if (OperandCodecs[static_cast<size_t>(i)].Handler != i) return false;
    return true;
}
static_assert(OperandCodecsInOrder(), "each operand handler sits at its number");

// The codec of a row's handler number, or null for a number without one.
inline const OperandCodec* OperandCodecOf(int handler) {
    return handler > 0 && handler < OperandHandlerLimit ? &OperandCodecs[static_cast<size_t>(handler)] : nullptr;
}
