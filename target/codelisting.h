// The code listing commands: U positions the code view on an address in
// disassembly mode (UX lists disassembly with labels and source lines on the
// console), V positions it on a source line, and UPUSH, UPOP and UEND keep a
// small stack of code-view addresses for going back to earlier places.
#pragma once
#include <cstdint>

constexpr int CodeStackSize = 8;

struct CodeListingRec {
    uint32_t Stack[CodeStackSize];   // oldest first
    uint16_t Count;
};
extern CodeListingRec CodeListing;

// Modes of ShowCodeView.
enum ShowCodeMode : int { ShowDisasm = 0, ShowDisasmPushed = 1, ShowSource = 4 };
// Positions the code view from the argument at the parse pointer.
void ShowCodeView(int mode);
// The console listing of UX: [start][,end] at the parse pointer.
void ListDisassembly();

void CmdU();       // U [address] | UX [start][,end]
void CmdV();       // V [file:line | function[+n|-n]]
void CmdUpush();   // UPUSH [address]
void CmdUpop();    // UPOP
void CmdUend();    // UEND

// Start-up state: nothing listed.
void ResetCodeListing();
