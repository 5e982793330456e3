// The general-register numbers the V850 calling convention gives a role:
// the one home of these numbers for the assembler, the disassembler, the
// unwinder, stepping and the local lists.
#pragma once

constexpr int SpRegister = 3;              // r3, sp
constexpr int GpRegister = 4;              // r4, gp
constexpr int TpRegister = 5;              // r5, tp
constexpr int FirstArgumentRegister = 6;   // r6..r9 carry the first four arguments
constexpr int ArgumentRegisters = 4;
constexpr int FpRegister = 29;             // r29, the frame pointer
constexpr int EpRegister = 30;             // r30, ep
constexpr int LinkRegister = 31;           // r31, lp
