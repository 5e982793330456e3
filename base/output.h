// The core's console output: the one character sink ConsolePutc and the
// debugger's own printf engine FormatOut. The console input helpers, which
// read the keyboard and the command file, are in core/consoleinput.h.
#pragma once
#include <cstdint>
#include <type_traits>

// One value of a FormatOut value list. Every number is 32 bits ("l" is
// accepted and ignored); "%s" takes a host text, or in PRINTF mode a target
// address whose bytes are read from target memory.
struct FmtArg {
    uint32_t Number = 0;
    const char* Text = nullptr;
    constexpr FmtArg() = default;
    template <class T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>, int> = 0>
    constexpr FmtArg(T v) : Number(static_cast<uint32_t>(v)) {}
    constexpr FmtArg(const char* s) : Text(s) {}
    constexpr FmtArg(char* s) : Text(s) {}
    FmtArg(const unsigned char* s) : Text(reinterpret_cast<const char*>(s)) {}
    FmtArg(unsigned char* s) : Text(reinterpret_cast<const char*>(s)) {}
};

using CharSink = void (*)(int c);

struct OutputStateRec {
    uint16_t HistoryCapture;   // every character goes to the history line sink
    char* Capture;             // when set, characters are appended here
    int16_t CaptureCount;      // characters captured so far
    uint8_t ScreenOutput;      // the LIST/NLIST switch
    uint8_t LastOutputChar;    // the last character that reached the command window
    uint16_t PrintfMode;       // 1 while the PRINTF statement formats ("&" conversions)
    char* SPrintfTarget;       // next free byte of the buffer SPrintf fills
    uint8_t CommandFileTurn;   // the "<" file is read on every other input request
    uint8_t CommandFilePrev;   // previous byte read from the "<" file (CR LF pairs)
};
extern OutputStateRec OutputState;
// Screen output on, no capture: the output state as at start-up.
void ResetOutputState();

// Longest text a capture keeps (the screen width - 1); its buffer needs one
// byte more, for the terminating zero byte kept after every character.
constexpr int CaptureLimit = 199;

void ConsolePutc(int c);
// Points the output capture at buffer (at least CaptureLimit + 1 bytes).
void BeginCapture(char* buffer);
// Ends the capture; returns the number of characters captured.
int EndCapture();
void ConsolePuts(const char* text);
void ConsolePutsFrom(const char* text, int column);
void EraseChars(int n);
void PrintFloatField(const char* text);

// Formats into the sink; returns the number of characters passed to it.
int FormatOut(CharSink sink, const char* format, const FmtArg* args, int count);

template <class... A>
void ScrPrintf(const char* format, A... args) {
    const FmtArg list[] = {FmtArg(args)..., FmtArg()};
    FormatOut(ConsolePutc, format, list, static_cast<int>(sizeof...(A)));
}

int SPrintfList(char* buffer, const char* format, const FmtArg* args, int count);
template <class... A>
int SPrintf(char* buffer, const char* format, A... args) {
    const FmtArg list[] = {FmtArg(args)..., FmtArg()};
    return SPrintfList(buffer, format, list, static_cast<int>(sizeof...(A)));
}

// 1 while PauseOutput waits for its key, so that a host typing commands from
// a script or a pipe can answer the pause itself instead of taking command
// text for the key.
extern uint16_t PagePauseWaiting;
