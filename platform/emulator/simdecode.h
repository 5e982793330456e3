// Instruction decoding of the simulator: the opcode tables and the
// predecoded form the interpreter executes.
#ifndef DELVARO_PLATFORM_EMULATOR_SIMDECODE_H
#define DELVARO_PLATFORM_EMULATOR_SIMDECODE_H

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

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
    // V850E/V850E2 instructions of their own
    Nop, Callt, Ctret, Dbtrap, Dbret, Switch, Prepare, Dispose,
    Bsh, Bsw, Hsw, Hsh, Mul, Mulu, MulI9, MuluI9, Mac, Macu,
    Div, Divu, Divh3, Divhu, Sch0l, Sch0r, Sch1l, Sch1r,
    Sasf, Cmov, CmovI5, Adf, Sbf, SatAdd3, SatSub3, Shl3, Shr3, Sar3,
    Set1R, Not1R, Clr1R, Tst1R,
    Count
};

// One predecoded instruction. r1 and r2 are the register fields of the first
// halfword, r3 that of the second halfword; imm is the operand value already
// extended and scaled; cond the condition code of Bcond, SETF, SASF, CMOV,
// ADF and SBF (the bit number of the bit operations, the fourth register of
// MAC and MACU).
//
// PREPARE and DISPOSE pack their operands: the register list as a mask with
// bit n for register 20 + n, its low 8 bits in r1 and its high 4 bits in the
// low nibble of r3; cond holds imm5 (words of stack frame); PREPARE keeps the
// ep form (0 none, 1 sp, 2 immediate) in bits 4-5 of r3 and the immediate in
// imm; DISPOSE keeps its jump register in r2 (0: no jump).
struct SimInsn {
    SimOp op;
    uint8_t length;  // bytes: 2, 4, 6 or 8
    uint8_t r1;
    uint8_t r2;
    uint8_t r3;
    uint8_t cond;
    uint16_t raw;    // first halfword, for the trace and the debugger's view
    int32_t imm;
};
static_assert(sizeof(SimInsn) == 12, "predecoded instruction stays compact");

// The ep forms of PREPARE (bits 4-5 of r3).
enum : uint8_t { PrepareEpNone = 0, PrepareEpSp = 1, PrepareEpImm = 2 };

// One operation of a block. The operations of a block run threaded: each
// handler executes its instruction (the semantics with the operation fixed,
// reached through a table instead of a switch) and goes on to the next
// operation itself; a block's last operation, or the terminator after it,
// ends the chain. step executes the operation alone and leaves the PC after
// it, for the runs that look at each instruction (the trace's uncommon
// settings). traced is run with the instruction's fetch recorded in the
// trace (a change of any of the 8 bytes of its image drops the block).
// step takes the instruction's address as its second argument; run and
// traced find it in the fetch image and take the instructions that the
// blocks entered after this one may still take.
struct SimBlockOp;
using SimHandler = uint32_t (*)(const SimBlockOp* op, uint32_t arg);

// An instruction's fetch record in the trace but for its time and frame:
// its address, the 8 bytes there, the record's kind and the instruction's
// length (the layout of the trace record from its address on). A block
// keeps it ready, so that recording a fetch is a copy.
struct SimFetchImage {
    uint32_t address;
    uint32_t code[2];
    uint8_t type;
    uint8_t length;
    uint8_t channel;
    uint8_t reserved;
};

struct SimBlockOp {
    SimHandler run;
    SimHandler traced;
    SimHandler step;
    SimInsn insn;
    SimFetchImage fetch;
    uint32_t index = 0;  // its place in its block
};

// A run of instructions that execute one after the other: it ends with the
// first that may change the flow (a branch, a jump, a trap, HALT, ...),
// before an execution break, at the end of its page or after MaxBlockOps.
// A break, a fetch fault or an illegal instruction is a block of its own.
constexpr uint32_t MaxBlockOps = 64;
struct SimBlock {
    uint32_t first;   // byte offset of its first instruction in the page
    uint32_t end;     // byte offset after its last instruction (may pass the page end)
    bool valid;       // cleared when memory under it changes
    uint32_t count;   // instructions: the operations before the terminator
    std::vector<SimBlockOp> ops;
    // The block that ran after this one last time, found again without a
    // look-up while it is still valid; and the one before that when it
    // started elsewhere (a branch goes on to one of two). Freeing blocks
    // forgets every block's links.
    SimBlock* next = nullptr;
    uint32_t nextPc = 1;  // odd: none yet
    SimBlock* other = nullptr;
    uint32_t otherPc = 1;
    // Where the trace keeps the fetch images of its operations, and the
    // generation of the trace's images that holds them (0: none).
    uint32_t traceImages = 0;
    uint32_t traceImagesGeneration = 0;
    // Whether an execution access break or event may stop at one of its
    // instructions, as worked out for the watch settings of watchEpoch.
    bool execWatched = false;
    uint64_t watchEpoch = ~0ull;  // none yet
};

// Decoded instructions of one 4 KB page, one slot per halfword, and the
// blocks that start in it.
struct SimDecodePage {
    SimInsn slot[2048];
    std::array<int32_t, 2048> blockAt;   // index into blocks of the block at a halfword, -1 none
    std::deque<SimBlock> blocks;         // a deque: adding a block moves none
};

// Decodes the instruction whose halfwords are h[0..3]; never fails (an
// unknown encoding gives SimOp::Illegal).
void DecodeInstruction(const uint16_t h[4], SimInsn& out);

// Name of an operation, for the call log and test messages.
const char* SimOpName(SimOp op);

#endif
