#include "hostlib/startuptext.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "base/report.h"
#include "base/strings.h"
#include "base/syslayer.h"
#include "core/argparse.h"
#include "core/guiprotocol.h"

namespace {

// The platform box's stop icon and task-modal bits.
constexpr unsigned BoxStopIcon = 0x10, BoxTaskModalBit = 0x2000;
constexpr unsigned ErrorBoxStyle = MbOk | BoxStopIcon | BoxTaskModalBit;

bool EndsName(unsigned char c) { return c <= 0x20 || c >= 0x80; }

// Upper case, ASCII letters only; the trail bytes of double-byte characters
// are left as they are.
void UpperCase(std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (IsDoubleByteLead(c)) {
            ++i;
            continue;
        }
        if (c >= 'a' && c <= 'z') text[i] = static_cast<char>(c - 'a' + 'A');
    }
}

// Takes the argument of the first occurrence of the option anywhere in the
// line and blanks the option out. 0 absent, 1 taken, -1 a quote without end.
int TakeOption(std::string& line, const char* option, std::string* value) {
    const size_t at = line.find(option);
    if (at == std::string::npos) return 0;
    const size_t p = at + std::strlen(option);
    size_t end;
    if (p < line.size() && line[p] == '"') {
        const size_t close = line.find('"', p + 1);
        if (close == std::string::npos) return -1;
        *value = line.substr(p + 1, close - p - 1);
        end = close + 1;
    } else {
        end = p;
        while (end < line.size() && !EndsName(static_cast<unsigned char>(line[end]))) ++end;
        *value = line.substr(p, end - p);
    }
    for (size_t i = at; i < end; ++i) line[i] = ' ';
    return 1;
}

void OptionError(const std::string& shown) { SysMessageBox(shown.c_str(), "OPTION ERROR", MbOk | BoxStopIcon); }

}  // namespace

std::string JoinArguments(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        size_t head = 0;
        if (arg.rfind("@", 0) == 0) head = 1;
        else if (arg.size() >= 3 && (arg.compare(0, 3, "-SD") == 0 || arg.compare(0, 3, "-sd") == 0)) head = 3;
        else if (arg.size() >= 2 && (arg.compare(0, 2, "-D") == 0 || arg.compare(0, 2, "-d") == 0)) head = 2;
        // An argument is already delimited: a name with blanks, or with
        // characters beyond ASCII after its option (where an unquoted name
        // would end), is quoted so that it is taken whole, unless it brings
        // its own quotes (@"my args.txt" typed with them).
        const bool wide = head > 0 && std::any_of(arg.begin() + static_cast<std::ptrdiff_t>(head), arg.end(),
                                                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        const bool quoted = head < arg.size() && arg[head] == '"';
        if ((arg.find_first_of(" \t") != std::string::npos || wide) && !quoted)
            arg = arg.substr(0, head) + "\"" + arg.substr(head) + "\"";
        if (!line.empty()) line += ' ';
        line += arg;
    }
    return line;
}

void AppendStartupText(const std::string& text) {
    const size_t used = std::strlen(StartupCommandBuffer);
    const size_t room = StartupCommandBufferSize - 1 - used;
    size_t n = text.size();
    if (n > room) {
        n = 0;
        while (n < text.size()) {
            const size_t step = IsDoubleByteLead(static_cast<unsigned char>(text[n])) ? 2 : 1;
            if (n + step > room) break;
            n += step;
        }
        const std::string box = CoreText("起動オプションが長すぎます: ") + std::to_string(StartupCommandBufferSize - 1) +
                                CoreText("バイトまでで切り捨てました");
        SysMessageBox(box.c_str(), "DELVARO ERROR", ErrorBoxStyle);
    }
    std::memcpy(StartupCommandBuffer + used, text.data(), n);
    StartupCommandBuffer[used + n] = 0;
}

bool BuildStartupCommandText(const std::string& commandLine) {
    StartupCommandBuffer[0] = 0;
    if (commandLine.empty()) return true;
    std::string line = commandLine;
    UpperCase(line);
    const std::string shown = line;
    std::string directory, argFile;
    const int d = TakeOption(line, "-D", &directory);
    if (d < 0) {
        OptionError(shown);
        return false;
    }
    if (d > 0 && !directory.empty() && SetCurDir(directory.c_str()) != 0) {
        // Going on in another folder than the one named would open (and
        // save) another project: the user is told.
        char box[400];
        std::snprintf(box, sizeof box, "Can't Change Directory %s", directory.c_str());
        SysMessageBox(box, "DELVARO ERROR", ErrorBoxStyle);
    }
    const int a = TakeOption(line, "@", &argFile);
    if (a < 0) {
        OptionError(shown);
        return false;
    }
    AppendStartupText(" " + line + " ");
    if (a > 0) LoadArgFile(argFile.c_str());
    return true;
}

void LoadArgFile(const char* name) {
    const int32_t h = FileOpen(name, 0);
    if (h == -1) {
        char box[400];
        std::snprintf(box, sizeof box, "Can't Open %s", name);
        SysMessageBox(box, "DELVARO ERROR", ErrorBoxStyle);
        return;
    }
    // No more than the start-up text can take: a byte over it (and one for
    // an end mark) is enough for the box that says it was cut.
    const size_t room = StartupCommandBufferSize - std::strlen(StartupCommandBuffer);
    std::string bytes(room + 1, '\0');
    const int32_t got = FileRead(h, bytes.data(), static_cast<uint32_t>(bytes.size()));
    FileClose(h);
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    if (!bytes.empty() && bytes.back() == 0x1A) bytes.pop_back();
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == '\r' && bytes[i + 1] == '\n') bytes[i] = bytes[i + 1] = ' ';
    AppendStartupText(bytes + " ");
}
