// The simulator's own command text (reached through HvxCommand with 0xFC,
// from the debugger with "&"), its settings from the environment, and the
// call log.
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <sstream>

#include "platform/emulator/simcontrol.h"
#include "platform/emulator/simcpu.h"
#include "platform/emulator/simloader.h"
#include "platform/emulator/simmemory.h"
#include "platform/emulator/simunit.h"

namespace {

using Words = std::vector<std::string>;

// Base 0 lets strtoull choose the radix from the prefix: "0x20" gives 32, "010" is octal and gives
// 8, "20" gives 20. errno is cleared first because strtoull sets it on overflow but does not reset
// it on success. The test of *end refuses trailing text such as "12k", and the '-' test is needed
// because strtoull would turn "-1" into the largest 64-bit value without an error.
bool ParseNumber(const std::string& text, uint64_t& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text.c_str(), &end, 0);
    return errno == 0 && end && *end == '\0' && text[0] != '-';
}

// Parses in 64 bits first so that 0x100000000 is refused rather than cut to 0; value is left
// untouched on failure.
bool ParseU32(const std::string& text, uint32_t& value) {
    uint64_t v;
    if (!ParseNumber(text, v) || v > 0xFFFFFFFFu) return false;
    value = static_cast<uint32_t>(v);
    return true;
}

// The list is kept by hand, apart from CommandTable, so a new command has to be entered in both.
std::string CmdHelp(const Words&) {
    return "commands:\n"
           " help                      this list\n"
           " ver                       version\n"
           " mode interactive          run in real time on the simulator's own thread\n"
           " mode step N               run N instructions at each status poll\n"
           " cycles                    instructions executed since open\n"
           " load FILE [ADDR]          ELF loadable segments, or raw bytes at ADDR\n"
           " sym NAME                  address of a symbol of the last ELF file\n"
           " hole FIRST LAST | clear   memory that does not answer (hex addresses)\n"
           " reserve FIRST LAST        memory a load is about to write whole (hex addresses)\n"
           " flash sector SIZE         flash sector size (0: device layout)\n"
           " flash busy N              busy polls of a flash operation\n"
           " fault open|lost N|power|flashdev|refuse-break|none\n"
           " log on FILE | log off     log every library call";
}

std::string CmdVer(const Words&) { return SimVersionText(); }

std::string CmdMode(const Words& w) {
    if (w.size() == 2 && w[1] == "interactive") {
        // Passing the present budget keeps an earlier "mode step N" value. The worker start that
        // follows does nothing if a worker already exists.
        ControlSetMode(false, SimControl.stepBudget);
        ControlStartWorker();
        return "mode interactive";
    }
    uint64_t n;
    // Zero is refused because ControlSetMode would replace it with DefaultStepBudget, and the
    // reply would then name a budget that is not in use. A worker already started is not ended
    // here; it sleeps while the mode is deterministic.
    if (w.size() == 3 && w[1] == "step" && ParseNumber(w[2], n) && n > 0) {
        ControlSetMode(true, n);
        return "mode step " + std::to_string(n);
    }
    if (w.size() == 1)
        return SimControl.deterministic ? "mode step " + std::to_string(SimControl.stepBudget) : "mode interactive";
    return "usage: mode interactive | mode step N";
}

std::string CmdCycles(const Words&) { return "cycles " + std::to_string(SimCpu.cycles); }

std::string CmdLoad(const Words& w) {
    // Stays 0 when no ADDR is given. ADDR goes through ParseU32, so unlike the addresses of "hole"
    // it needs "0x" to be read as hexadecimal.
    uint32_t address = 0;
    if (w.size() < 2 || w.size() > 3 || (w.size() == 3 && !ParseU32(w[2], address)))
        return "usage: load FILE [ADDR]";
    return LoadImageFile(w[1], address).message;
}

std::string CmdSym(const Words& w) {
    if (w.size() != 2) return "usage: sym NAME";
    const auto it = SimLoader.symbols.find(w[1]);
    if (it == SimLoader.symbols.end()) return "no symbol " + w[1];
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", it->second);
    return text;
}

// An address as the debugger writes it: hexadecimal, with or without "0x".
bool ParseHexAddress(const std::string& text, uint32_t& value) {
    // A bare "0x" is too short to lose its prefix, and its 'x' then fails the digit test below.
    const std::string digits = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') ? text.substr(2) : text;
    // At most eight hex digits always fit 32 bits, so the strtoul below cannot overflow; "1000"
    // gives 0x1000.
    if (digits.empty() || digits.size() > 8 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    value = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
    return true;
}

std::string CmdHole(const Words& w) {
    uint32_t first, last;
    if (w.size() == 2 && w[1] == "clear") {
        MemClearHoles();
        return "holes cleared";
    }
    if (w.size() == 3 && ParseHexAddress(w[1], first) && ParseHexAddress(w[2], last)) {
        MemAddHole(first, last);
        return "hole added";
    }
    return "usage: hole FIRST LAST | hole clear";
}

// A loader's note that it is about to write the range whole: the simulator
// takes its pages from one arena (a program's code at far fewer page faults).
std::string CmdReserve(const Words& w) {
    uint32_t first, last;
    if (w.size() == 3 && ParseHexAddress(w[1], first) && ParseHexAddress(w[2], last) && first <= last) {
        // Both ends are inclusive, hence the + 1: 1000 to 1FFF reserves 0x1000 bytes.
        MemReserve(first, last - first + 1);   // (the whole 4 GB gives 0: no load is that large)
        return "reserved";
    }
    return "usage: reserve FIRST LAST";
}

std::string CmdFlash(const Words& w) {
    uint32_t n;
    if (w.size() == 3 && w[1] == "sector" && ParseU32(w[2], n)) {
        SimUnit.flashSectorSize = n;
        return "flash sector " + std::to_string(n);
    }
    if (w.size() == 3 && w[1] == "busy" && ParseU32(w[2], n)) {
        SimUnit.flashBusyPolls = n;
        return "flash busy " + std::to_string(n);
    }
    return "usage: flash sector SIZE | flash busy N";
}

// Faults add up: each command sets its own and leaves the others, until "none" clears them
// together.
std::string CmdFault(const Words& w) {
    uint32_t n;
    if (w.size() == 2 && w[1] == "open") SimUnit.faultOpen = true;
    else if (w.size() == 3 && w[1] == "lost" && ParseU32(w[2], n)) SimUnit.lostAfter = n;
    else if (w.size() == 2 && w[1] == "power") {
        // The unit loses its power: a running target stops where it is.
        SimUnit.faultPower = true;
        // ControlStop also clears the latched causes, so it is called for a running target only;
        // one already stopped keeps the causes it stopped with.
        if (SimControl.running) ControlStop();
    }
    else if (w.size() == 2 && w[1] == "flashdev") SimUnit.faultFlashDevice = true;
    else if (w.size() == 2 && w[1] == "refuse-break") SimUnit.faultRefuseBreak = true;
    else if (w.size() == 2 && w[1] == "none") {
        // Clearing faultPower lets runs and steps execute again, but a target that the power fault
        // stopped is not restarted.
        SimUnit.faultOpen = SimUnit.faultPower = SimUnit.faultFlashDevice = SimUnit.faultRefuseBreak = false;
        SimUnit.lostAfter = -1;
        SimUnit.lost = false;
    } else
        return "usage: fault open|lost N|power|flashdev|refuse-break|none";
    // Only "lost" gets here with three words, as other forms have returned the usage text.
    return w.size() == 3 ? "fault " + w[1] + " " + w[2] : "fault " + w[1];
}

std::string CmdLog(const Words& w) {
    // OpenCallLog closes the current log before it tries the new file, so a failed "log on" also
    // ends the logging that was active.
    if (w.size() == 3 && w[1] == "on") return OpenCallLog(w[2]) ? "log on " + w[2] : "cannot open " + w[2];
    if (w.size() == 2 && w[1] == "off") {
        CloseCallLog();
        return "log off";
    }
    return "usage: log on FILE | log off";
}

// A handler gets all the words with the keyword at index 0, so its size tests count the keyword
// too.
struct CommandRow {
    const char* keyword;
    std::string (*handler)(const Words&);
};

// Keywords must be in lower case here, since RunSimCommand lowers the typed word before comparing.
constexpr CommandRow CommandTable[] = {
    {"help", CmdHelp}, {"ver", CmdVer},     {"mode", CmdMode},   {"cycles", CmdCycles},
    {"load", CmdLoad}, {"sym", CmdSym},     {"hole", CmdHole},   {"flash", CmdFlash},
    {"fault", CmdFault}, {"log", CmdLog}, {"reserve", CmdReserve},
};

}  // namespace

// Splits at white space without any quoting, so a file name containing a space arrives as two
// words. Only the keyword ignores case: "MODE step 5" works, while "mode STEP 5" gets the usage
// text.
std::string RunSimCommand(const std::string& text) {
    Words words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) return "unknown command";
    std::string keyword = words[0];
    // The cast to unsigned char matters because tolower is undefined for negative char values
    // other than EOF.
    for (char& c : keyword) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const CommandRow& row : CommandTable)
        if (keyword == row.keyword) return row.handler(words);
    return "unknown command";
}

// An unrecognised HVXSIM_MODE, including "step:0" or "step:abc", leaves the mode as it was.
// "step:500" sets a budget of 500, and "step" alone takes the default. This sets the mode only and
// does not start the worker.
void ApplySimEnvironment() {
    if (const char* mode = std::getenv("HVXSIM_MODE")) {
        const std::string m = mode;
        uint64_t n = 0;
        if (m.rfind("step:", 0) == 0 && ParseNumber(m.substr(5), n) && n > 0) ControlSetMode(true, n);
        else if (m == "step") ControlSetMode(true, DefaultStepBudget);
        else if (m == "interactive") ControlSetMode(false, DefaultStepBudget);
    }
    // An empty HVXSIM_LOG counts as unset, and a file that cannot be opened just leaves the log
    // off.
    if (const char* log = std::getenv("HVXSIM_LOG"); log && *log) OpenCallLog(log);
}

// Closing first keeps an earlier handle from leaking. Mode "w" empties an existing file, and
// logPath is set only on success, so it stays empty whenever no log is open.
bool OpenCallLog(const std::string& path) {
    CloseCallLog();
    SimUnit.log = std::fopen(path.c_str(), "w");
    if (!SimUnit.log) return false;
    SimUnit.logPath = path;
    return true;
}

// Can be called with no log open, as OpenCallLog does; resetting the pointer keeps a second call
// from closing the same file twice.
void CloseCallLog() {
    if (SimUnit.log) std::fclose(SimUnit.log);
    SimUnit.log = nullptr;
    SimUnit.logPath.clear();
}
