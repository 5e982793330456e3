// A tool-integration plug-in for the tests: it keeps the callback table it is
// given, records the state changes it is told about and, at each of them,
// asks the core through the table whether the target runs (and, when the test
// asks for it, reads and writes target memory). Built twice: as
// libtipprobe.so, and with TIPPROBE_REFUSE as libtipprobe_refuse.so, whose
// TipInit refuses.
#include <cstdint>

#include "core/plugin.h"

namespace {

constexpr int MaxNotes = 64;
const TipCallbackTableRec* Table = nullptr;
uint32_t Notes[MaxNotes];
uint16_t RunningAtNote[MaxNotes];
int NoteCount = 0;
int* ExitCounter = nullptr;
uint32_t ReadAddress = 0;         // read 4 bytes there at each note when not 0
uint32_t ReadResults[MaxNotes];
uint32_t WriteAddress = 0;        // write 4 bytes there at each note when not 0
uint32_t WriteResults[MaxNotes];

}  // namespace

extern "C" {

int32_t TipInit(uint32_t, uint32_t, const TipCallbackTableRec* table) {
#ifdef TIPPROBE_REFUSE
    (void)table;
    return 1;
#else
    Table = table;
    NoteCount = 0;
    return 0;
#endif
}

int32_t TipExit() {
    if (ExitCounter) ++*ExitCounter;
    Table = nullptr;
    return 0;
}

int32_t TipGetImpLvl() { return 1; }

int32_t TipNtcStsChg(uint32_t code) {
    if (NoteCount >= MaxNotes) return 0;
    uint16_t running = 0xFFFF;
    if (Table) Table->IsRunning(&running);
    RunningAtNote[NoteCount] = running;
    const int n = NoteCount;
    Notes[NoteCount++] = code;
    if (Table && ReadAddress) {
        uint8_t bytes[4];
        uint16_t got = 0;
        ReadResults[n] = Table->ReadMemory(ReadAddress, 4, &got, bytes);
    }
    if (Table && WriteAddress) {
        const uint8_t bytes[4] = {0x5A, 0xA5, 0x0F, static_cast<uint8_t>(n)};
        uint16_t put = 0;
        WriteResults[n] = Table->WriteMemory(WriteAddress, 4, bytes, &put);
    }
    return 0;
}

// The test's view of the plug-in.
const TipCallbackTableRec* TipProbeTable() { return Table; }
int TipProbeNotes(uint32_t* codes, uint16_t* running, int max) {
    int n = 0;
    for (; n < NoteCount && n < max; ++n) {
        codes[n] = Notes[n];
        running[n] = RunningAtNote[n];
    }
    return n;
}
void TipProbeCountExits(int* counter) { ExitCounter = counter; }
void TipProbeReadAtNotes(uint32_t address) { ReadAddress = address; }
uint32_t TipProbeReadResult(int n) { return n >= 0 && n < NoteCount ? ReadResults[n] : 0xFFFFFFFFu; }
void TipProbeWriteAtNotes(uint32_t address) { WriteAddress = address; }
uint32_t TipProbeWriteResult(int n) { return n >= 0 && n < NoteCount ? WriteResults[n] : 0xFFFFFFFFu; }

}  // extern "C"
