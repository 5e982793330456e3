// Target system calls: a program on the target uses the debugger's console
// and host files through an entry routine at which the debugger keeps an
// execution break. At a stop there with 0xFE in bits 8..15 of r1, the call in
// bits 0..7 of r1 is served with the argument in r2, the result goes into r2
// and run control resumes the target at once.
//
// File names from the target are taken relative to the debugger's working
// directory and may not leave it: absolute names, drive names and ".." are
// refused, and so is a name that reaches outside through a symbolic link.
#pragma once
#include <cstdint>

// SysCallEntry (the entry address, 0 = off) lives in the call layer.

constexpr int SysCallFileSlots = 16;
constexpr uint32_t SysCallFreeSlot = 0xFFFFFFFF;
constexpr int SysCallBufferSize = 4096;

struct SysCallStateRec {
    uint32_t Handles[SysCallFileSlots];   // host file handles, SysCallFreeSlot when free
    int32_t OpenCount;
    uint8_t Buffer[SysCallBufferSize];    // names and the data of read and write
};
extern SysCallStateRec SysCallState;

enum SysCallCode : int {
    SysPutChar = 0, SysGetChar = 1, SysPuts = 2, SysCreate = 3, SysOpen = 4,
    SysClose = 5, SysRead = 6, SysWrite = 7, SysLseek = 8,
};

// At a stop: serves a call at the entry. Returns 1 when the target is to be
// resumed at once, 0 when the stop is to be reported.
int SysCallService();
// Create, open, close, read, write and lseek with the argument block at
// `block` (three words); the result for r2.
uint32_t SysCallFileService(int call, uint32_t block);
// Closes every open file and frees all slots.
void SysCallCloseAll();

// SYSC [address | OFF]
void CmdSysc();

// Start-up state: every slot free.
void ResetSysCalls();
