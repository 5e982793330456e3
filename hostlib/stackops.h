// What the stack, backtrace, break and register windows ask of the engine
// beside the operations of every window (engineops.h) and the named reads
// (enginereads.h): the call chain's frames and their source places, the
// break list's room, and the register window's layout and edits.
#pragma once
#include <cstdint>
#include <string>

// --- The backtrace window ---------------------------------------------------
// The call chain unwound anew from the current frame: its frame count.
uint32_t BuildCallChain();
// The PC of frame n (0 the current one); the current PC when the chain ends
// before it.
uint32_t FramePcOf(uint32_t n);
// "file.c:line" of the source line that holds `pc` (the file without its
// folders); empty when no line holds it.
std::string SourcePlaceOf(uint32_t pc);
// The local window shows the variables of frame n.
void ShowLocalsOfFrame(uint32_t n);

// --- The break window ---------------------------------------------------------
// The break window's line count word (bit 15 a flag, the count below).
uint16_t BreakListCountWord();
// The hardware break lines at the end of the break list.
constexpr uint32_t BreakListHardwareLines = 6;
// Every execution break point slot is taken: no other can be set.
bool BreakPointsFull();

// --- The register window ------------------------------------------------------
// The register rows the window can show (the CPU registers, the PC the last
// of the general ones, the system registers after it).
constexpr int RegisterWindowRows = 43;
constexpr int RegisterPcRow = 32;
constexpr int RegisterFirstSystemRow = 33;
// A group heading line that the layout does not show.
constexpr uint16_t NoRegisterGroupLine = 65535;
// The register window's option bits (kept with the project's window options).
constexpr uint16_t RegisterOptionDecimal = 0x0001, RegisterOptionMemoryWord = 0x0002, RegisterOptionSymbol = 0x0004,
                   RegisterOptionSystemGroup = 0x0100, RegisterOptionFloatGroup = 0x0200,
                   RegisterOptionExtGroup = 0x0400, RegisterOption64Bit = 0x1000;
// Lays the lines out again for the register options: the line count.
int LayoutRegisterLines();
// The edits of a register line: its dialog, or a new value in place.
enum class RegisterEdit : uint8_t { Dialog, Zero, Increment, Decrement };
// The register of line `line` is edited: the registers written (0: none).
int EditRegisterLine(RegisterEdit edit, int line);
