// Instruction decoding of the simulator: the opcode tables and the
// predecoded form the interpreter executes.
#ifndef DELVARO_PLATFORM_EMULATOR_SIMDECODE_H
#define DELVARO_PLATFORM_EMULATOR_SIMDECODE_H

#include <cstdint>

// What the interpreter does with an instruction. Operand fields are in the
// predecoded record; one operation per instruction form.
enum class SimOp : uint8_t {
    Undecoded = 0,   // cache slot not filled yet
    Break,           // an execution break sits at this address
    FetchFault,      // the instruction lies in unmapped memory
    Illegal,
    // Format I, register to register
    Mov, Not, Divh, Jmp, SatSubr, SatSub, SatAdd, Mulh, Or, Xor, And, Tst,
    Subr, Sub, Add, Cmp,
    // Format II, imm5
    MovI5, SatAddI5, AddI5, CmpI5, ShrI5, SarI5, ShlI5, MulhI5,
    // Format IV, short loads and stores relative to ep
    SldB, SldH, SldW, SstB, SstH, SstW,
    // Format III
    Bcond,
    // Format VI, imm16
    Addi, Movea, Movhi, Satsubi, Ori, Xori, Andi, Mulhi,
    // Format VII
    LdB, LdH, LdW, StB, StH, StW,
    // Format V
    Jr, Jarl,
    // Format VIII
    Set1, Not1, Clr1, Tst1,
    // Format IX, X
    Setf, Ldsr, Stsr, ShrR, SarR, ShlR, Trap, Halt, Reti, Di, Ei,
    // V850E extensions that the base encodings leave to them
    SldBu, SldHu, LdBu, LdHu, Sxb, Sxh, Zxb, Zxh, MovI32, JrI32, JarlI32, JmpI32,
    Count
};

// One predecoded instruction. r1 and r2 are the register fields of the first
// halfword, r3 that of the second halfword; imm is the operand value already
// extended and scaled; cond the condition code of Bcond and SETF.
struct SimInsn {
    SimOp op;
    uint8_t length;  // bytes: 2, 4 or 6
    uint8_t r1;
    uint8_t r2;
    uint8_t r3;
    uint8_t cond;
    uint16_t raw;    // first halfword, for the trace and the debugger's view
    int32_t imm;
};
static_assert(sizeof(SimInsn) == 12, "predecoded instruction stays compact");

// Decoded instructions of one 4 KB page, one slot per halfword.
struct SimDecodePage {
    SimInsn slot[2048];
};

// Decodes the instruction whose halfwords are h[0..3]; never fails (an
// unknown encoding gives SimOp::Illegal).
void DecodeInstruction(const uint16_t h[4], SimInsn &out);

// Name of an operation, for the call log and test messages.
const char *SimOpName(SimOp op);

#endif
