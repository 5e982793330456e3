/*
 * Carries project settings between the project file's text and the engine. Break points travel as
 * one string kept in the name store, start-up options are merged with the command line's, and the
 * I/O window's words pass straight through.
 */
#include "hostlib/projectops.h"

#include <cstring>

#include "base/strings.h"
#include "core/guiprotocol.h"
#include "core/startup.h"
#include "hostlib/enginereads.h"
#include "hostlib/enginewrites.h"
#include "iodef/iotree.h"
#include "proginfo/symstore.h"
#include "target/breakpoints.h"
#include "target/calllayer.h"

// --- The project file's sections ------------------------------------------------
std::string SavedBreakListText() {
    // Must come before the handle is read, so that the handle names the list as it stands now.
    SaveBreakPoints(1);
    const uint32_t handle = SavedBreakListHandle();
    if (!handle) return {};
    // One byte more than the stored length leaves room for an ending zero; the later resize cuts
    // at the first zero.
    std::string saved(StoredLength(handle) + 1, '\0');
    FetchName(handle, saved.data(), static_cast<uint32_t>(saved.size()));
    saved.resize(std::strlen(saved.c_str()));
    return saved;
}

void KeepBreakListText(const char* text) {
    // Empty text leaves an already kept list in place instead of clearing it.
    if (!*text) return;
    if (const NameHandle handle = StoreName(text)) KeepSavedBreakList(handle);
}

int PutProjectStartOptions(const std::string& options) {
    // The program's name, which takes the whole rest of the text, goes last.
    const std::string line = StartupCommandText();
    const size_t projectProgram = StartupProgramOffset(options.c_str());
    const size_t lineProgram = StartupProgramOffset(line.c_str());
    // With both program offsets at 2, options "A p" and line "B q" give the pieces "A ", "B " and
    // "q": the project's "p" is dropped.
    const std::string program = lineProgram < line.size() ? line.substr(lineProgram) : options.substr(projectProgram);
    std::string text;
    for (const std::string& part : {options.substr(0, projectProgram), line.substr(0, lineProgram), program})
        if (!part.empty()) text += (text.empty() ? "" : " ") + part;
    int cutTo = 0;
    if (text.size() >= static_cast<size_t>(StartupCommandBufferSize)) {
        size_t keep = StartupCommandBufferSize - 1;
        // Never cut a double-byte character in two.
        size_t i = 0;
        while (i < keep) i += (IsDoubleByteLead(static_cast<unsigned char>(text[i])) ? 2 : 1);
        // The walk overshot by one, so the last character straddles the limit. With keep at 100
        // and a two-byte character at 99, i ends at 101 and keep becomes 99.
        if (i > keep) keep = i - 2;
        // A command line that filled the buffer was reported when it was cut:
        // one report for the one cause.
        if (line.size() < static_cast<size_t>(StartupCommandBufferSize - 1)) cutTo = StartupCommandBufferSize - 1;
        text.resize(keep);
    }
    SetStartupCommandText(text);
    return cutTo;
}

void ReadEngineLayoutWords(uint16_t* optionWord, uint16_t* ioSettings, uint16_t* ioSplitter) {
    *optionWord = NumbersAreDecimal() ? 1 : 0;
    IoSettingsToOptWin(ioSettings, ioSplitter);
}

void ApplyIoWindowWords(uint16_t ioSettings, uint16_t ioSplitter) { IoSettingsFromOptWin(ioSettings, ioSplitter); }

void OpenTargetOrEnd() {
    if (TgtOpen()) RequestExit();
}
