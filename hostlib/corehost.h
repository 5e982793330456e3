// The host side of the core, shared by the programs that host it (the
// terminal host, the windowed frame) and the tests: it starts the core,
// stores input events, resumes the core and serves the requests it leaves
// (hostlib/requests.h), until the core waits for input again or halts, and
// gives the core the code window's timer turns. What the core shows and asks
// is recorded here for the host to present. Texts going in and coming out
// are UTF-8; the core's own code page 932 stays inside.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct HostMessageBox {
    std::string Text;     // UTF-8
    bool FromCore;        // request 11 (inside the core), else the platform box
    unsigned Flags;       // MessageBoxFlags of a platform box
};

struct CoreHostRec {
    std::vector<HostMessageBox> MessageBoxes;
    std::vector<uint16_t> Requests;      // codes of the requests served, in order
    std::vector<uint16_t> StatusWords;   // status words taken from the core, in order
    std::vector<std::string> StatusTexts;// MessageBuffer of text status words (UTF-8)
    std::string CommandOutput;           // every byte written to the command window (code page 932)
    bool FrameClosed = false;            // request 100 was left
    int PlatformBoxAnswer = 1;           // answer of platform boxes (IdOk)
    uint16_t QuestionAnswer = 3;         // CommandRunState answer to a yes/no box (3 yes, 4 no)
    uint32_t ResumeLimit = 100000;       // resumptions per HostRunCore before giving up
    uint32_t Resumes = 0;                // resumptions of the last HostRunCore
    bool Echo = false;                   // print command output on stdout as it comes (terminal host)
    bool NoMemo = false;                 // the host shows no memo: no memo file is made (kept by HostReset)
    // The target's configuration file for the cores this host starts (kept
    // across HostReset); empty: a file without MAP lines made by the host.
    // The terminal host names the program's own, DLVV850E2T.CFG.
    std::string ConfigFile;
    // Called after each resumption (and before each of HostRunUntilKeyWait),
    // so that a host shows output as it comes (kept across HostReset).
    void (*AfterResume)() = nullptr;
    // Called before every resumption while no event is stored, so that a
    // host delivers a key whenever the core polls for one (Ctrl-C in the
    // terminal host is the break key), not only when it waits for a line:
    // the host stores the key in GuiInputEvent. Kept across HostReset.
    void (*PollInput)() = nullptr;
    // Called while the core runs whenever CommandOutput has grown by
    // OutputBacklogBytes since the host last emptied it, so that a long
    // listing's text is handed on while it is still in the cache instead of
    // piling up until the core's next turn ends (kept across HostReset).
    void (*OutputBacklog)() = nullptr;
};
constexpr size_t OutputBacklogBytes = 64 * 1024;
extern CoreHostRec CoreHost;

// Puts the engine back to its start-up state (ResetCoreGlobals), shutting
// down a core that is still suspended; installs the terminal's host hooks and
// request handlers and empties the record (Echo, ConfigFile, AfterResume,
// PollInput and OutputBacklog stay). A windowed host replaces hooks and handlers afterwards.
void HostReset();
// Starts CoreMain with a start-up text (as after the application's command
// line) from a fresh state (HostReset) and runs it until it first waits for
// input or halts. The emulator is opened first (an open connection is kept,
// and initialised); when that fails the core is not started.
void HostStartCore(const std::string& startupText);
// Starts a test function as the core instead of CoreMain. Only a core still
// suspended is shut down first: the globals stay as the test prepared them
// (call HostReset before for a fresh state).
void HostStartFunction(void (*entry)());
// Unwinds a suspended core.
void HostShutdown();

// Resumes the core and serves its requests until it waits for a key event
// (bit 0 of CoreWaitState without bit 3; a polling core is resumed as the code
// window's timer would) or halts. Returns false when the core has halted or finished.
bool HostRunCore();
// Resumes the core without an event until it waits for a key with nothing of
// its own to read: polls, status waits, the turn between type-ahead lines and
// the pauses of a key script, which the code window's timer serves in the
// windowed program. False when the core has halted.
bool HostRunUntilKeyWait();
// A turn of the code window's timer: the core is resumed without an event and
// polls the running target; a stop unwinds it to its main loop, which reports
// it. False when the core has halted.
bool HostTimerTurn();
// Input events; each runs the core until it waits again.
bool HostTypeChar(int c);
bool HostTypeText(const std::string& text);     // its characters, one event each
bool HostTypeLine(const std::string& line);     // its characters and CR
bool HostKey(uint16_t keyCode, uint16_t modifiers = 0, uint16_t character = 0);
bool HostExit();                                // the exit event 0xFFFF

bool CoreWaitsForInput();
bool CoreHalted();

// The text of a row of the text screen, trailing blanks cut (UTF-8).
std::string HostScreenRow(int row);
// The rows of the command region, top to bottom.
std::vector<std::string> HostCommandRows();
// The command window's scroll-back, oldest byte first (UTF-8, markers left out).
std::string HostScrollback();
// CommandOutput as UTF-8 with the attribute markers left out.
std::string HostCommandOutput();
// Code page 932 text as UTF-8 with the attribute markers (254, 255 and its selector) left out.
std::string HostPlainText(const std::string& cp932);
