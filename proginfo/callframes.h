// The compiler's call-frame information (".debug_frame"): for each function
// it covers, at every PC, the canonical frame address (a register plus an
// offset; on this target the stack pointer the function was entered with)
// and the slots, relative to it, where registers of the caller were saved.
// Read with the program's DWARF; asked by the unwinder.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

// What the rules say at one PC.
struct CallFrameRow {
    uint32_t FunctionStart, FunctionEnd;  // the range the rules cover [start, end)
    uint32_t CfaRegister;                 // the CFA is this register's value plus CfaOffset
    int32_t CfaOffset;
    bool CfaByExpression;                 // a rule this reader does not compute
    uint32_t SavedMask;                   // bit n: register n was saved at CFA + SavedOffset[n]
    int32_t SavedOffset[32];
    uint32_t ReturnColumn;                // the register that holds the return address (lp)
};

// The rules of one function: where its instructions are in the section.
struct CallFrameFde {
    uint32_t Start, End;
    uint32_t Cie;                          // offset of its CIE in the section
    uint32_t Instructions, InstructionsEnd;
    bool operator==(const CallFrameFde&) const = default;
};
struct CallFramesRec {
    std::vector<uint8_t> Section;          // the section's bytes, kept for the look-ups
    std::vector<CallFrameFde> Fdes;        // in the order of their start addresses
    bool operator==(const CallFramesRec&) const = default;
};
extern CallFramesRec CallFrames;

// Reads ".debug_frame" from bytes in memory (kept, beside the rules of a
// program loaded before and not reset): 0. A malformed entry
// ends the reading; the rules read before it stay, and the load goes on
// (functions without rules are unwound from their prologues). `copied`
// (when given) hears how many of the bytes have been kept so far, as they
// are copied a piece at a time.
int ReadCallFramesFrom(const uint8_t* data, uint32_t size, const std::function<void(uint32_t)>& copied = {});
// Reads the loaded ELF file's ".debug_frame" (nothing when it has none): 0,
// or a reader result (2 the file ended early, 3 no memory).
int ReadCallFrames();
// The rules at pc: false when no function's rules cover it, or they cannot
// be read.
bool CallFrameRowAt(uint32_t pc, CallFrameRow& row);

// Start-up state: no rules.
void ResetCallFrames();
