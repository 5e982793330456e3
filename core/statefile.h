// The state file "DLVV850E2T.DAT" in the working directory: what the user
// typed, kept across runs of the program and across resets of the
// program-information store (whose pages hold the strings).
//
// Layout, integers little-endian:
//   0     u16   history write index
//   2     u16   history oldest index
//   4     u16   history non-empty flag
//   6     700   history ring bytes 0..699
//   706   700   history ring bytes 700..1399
//   1406  ...   42 strings, each ended by a zero byte (an unset one is the zero
//               byte alone): the 10 function-key command strings, then the 32
//               DEF text macros in table order
//
// A file too short for the history, a strings area that is empty or ends
// before the 42nd string, or history indices outside the ring are treated as
// no file: the history and the function-key strings are cleared.
#pragma once
#include <cstdint>
#include <vector>

#include "proginfo/symstore.h"

constexpr char StateFileName[] = "DLVV850E2T.DAT";
constexpr char MemoFileName[] = "Memo.DV";
constexpr int FunctionKeyCount = 10;
constexpr int DefMacroCount = 32;
constexpr int StateStringCount = FunctionKeyCount + DefMacroCount;
constexpr uint32_t StateHeaderSize = 706;     // three words and ring bytes 0..699
constexpr uint32_t StateRingTailSize = 700;   // ring bytes 700..1399
constexpr uint32_t StateStringsOffset = StateHeaderSize + StateRingTailSize;
constexpr uint32_t StateStringsMax = 4096;    // the strings area read back
constexpr uint32_t StateFileMinSize = 1400;   // anything shorter is deleted

struct StateFileRec {
    // The DEF command's text macros ("name text"), kept in the store; 0 unset.
    NameHandle DefMacros[DefMacroCount];
    // The function-key texts this unit stored (FunctionKeyStrings points at
    // them), so that a reset of the store can forget them.
    const char* StoredKeyTexts[FunctionKeyCount];
    // The reason of the last failed save, reported (cut to its room); empty
    // after a save that succeeded.
    char ReportedFailure[128];
};
extern StateFileRec StateFile;

// Start-up and after a reset of the store: removes the new files of writes
// cut off by a kill (state file and memo), makes sure the memo file exists
// (else the memo is read-only), then takes the history, the function-key
// strings and the DEF macros from the state file.
void LoadStateFile();
// The store is being reset: the function-key texts and DEF handles kept in
// it are forgotten (the state file brings them back after a load).
void ForgetStoredStateStrings();
// At the end of the program and before a reset of the store: writes the state
// file (a new file renamed over the old one when complete). A failure is
// reported in a box naming the file and the reason, once for saves that
// fail alike; the old file stays. A name that stands for a device is refused.
void SaveStateFile();

// The file's image as SaveStateFile writes it; TakeStateImage takes an image
// as LoadStateFile does (false when it was treated as damaged).
std::vector<uint8_t> BuildStateImage();
bool TakeStateImage(const uint8_t* data, uint32_t size);

// Sets function key `index` (0..9) to a copy of `text` kept in the store;
// null or "" unsets it. Returns false when the store is full (the key is then unset).
bool SetFunctionKeyString(int index, const char* text);

// Start-up state: nothing read from a state file.
void ResetStateFile();
