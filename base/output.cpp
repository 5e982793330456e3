/*
 * Routes console text to one destination at a time and formats values for it. ConsolePutc decides
 * from the shared OutputState and the text screen's context whether a byte goes to the history
 * line, a capture buffer, the text screen or the command window. ConsolePuts has a shortcut for
 * plain runs that must leave the same state behind. FormatOut knows nothing of destinations: it
 * hands bytes to a sink, such as ConsolePutc or, for SPrintfList, BufferPutc.
 */
#include "base/output.h"

#include <algorithm>

#include "base/coroutine.h"
#include "base/hosthooks.h"
#include "base/strings.h"
#include "base/textscreen.h"

namespace {
constexpr OutputStateRec InitialOutputState = {0, nullptr, 0, 1, 0, 0, nullptr, 0, 0};
}  // namespace

OutputStateRec OutputState = InitialOutputState;

void ResetOutputState() {
    OutputState = InitialOutputState;
    // Reset on its own because it lives outside the record.
    PagePauseWaiting = 0;
}

namespace {

constexpr int NoPrecision = 32767;
constexpr int TargetStringMax = 1024;   // longest "&s" text read from target memory
constexpr char HexDigits[] = "0123456789ABCDEF";

void BufferPutc(int c) { *OutputState.SPrintfTarget++ = static_cast<char>(c); }

// Digits of v in the radix, written backwards from end; returns the first.
char* Digits(char* end, uint32_t v, uint32_t radix) {
    char* p = end;
    // The body runs at least once, so 0 still gives "0"; 255 in radix 16 gives "FF".
    do {
        *--p = HexDigits[v % radix];
        v /= radix;
    } while (v);
    return p;
}

}  // namespace

// The order of the tests is the priority: history capture beats a buffer capture, and both beat
// the screen.
void ConsolePutc(int c) {
    OutputStateRec& o = OutputState;
    c &= 0xFF;
    if (o.HistoryCapture) {
        if (EngineHooks.HistoryLinePutc) EngineHooks.HistoryLinePutc(c);
        return;
    }
    if (o.Capture) {
        // Outside the core the capture fills a list window's line, which has
        // no use for the text screen's attribute markers.
        if (!CoreActive && (c == ChAttrReset || c == ChAttrSelect)) return;
        // Excess bytes are dropped. The last one accepted goes to index 198 and the zero byte to
        // 199, the end of a buffer of CaptureLimit + 1 bytes.
        if (o.CaptureCount >= 0 && o.CaptureCount < CaptureLimit) {
            o.Capture[o.CaptureCount++] = static_cast<char>(c);
            o.Capture[o.CaptureCount] = 0;
        }
        return;
    }
    if (TextScreen.Context != CtxCommand) {   // the code view or an overlay is being drawn
        ScreenPutc(c);
        return;
    }
    // With screen output off the redirection file gets nothing either, and LastOutputChar keeps
    // its value.
    if (!o.ScreenOutput) return;
    CommandWindowPutc(c);
    if (c >= 8 && c <= 253 && EngineHooks.RedirectOutChar) EngineHooks.RedirectOutChar(c);
    o.LastOutputChar = static_cast<uint8_t>(c);
}

void BeginCapture(char* buffer) {
    buffer[0] = 0;
    OutputState.Capture = buffer;
    OutputState.CaptureCount = 0;
}

int EndCapture() {
    OutputState.Capture = nullptr;
    return OutputState.CaptureCount;
}

void ConsolePuts(const char* text) {
    const OutputStateRec& o = OutputState;
    while (*text) {
        // Runs of plain bytes for the command window go there together.
        size_t n = 0;
        // These are ConsolePutc's conditions for reaching the command window, so change both
        // together. When one fails, n stays 0 and the byte goes through ConsolePutc.
        if (!o.HistoryCapture && !o.Capture && TextScreen.Context == CtxCommand && o.ScreenOutput)
            while (IsPlainByte(text[n])) ++n;
        if (n < 2) {
            ConsolePutc(static_cast<unsigned char>(*text++));
            continue;
        }
        CommandWindowPutPlain(text, n);
        if (EngineHooks.RedirectOutPlain) EngineHooks.RedirectOutPlain(text, n);
        OutputState.LastOutputChar = static_cast<uint8_t>(text[n - 1]);
        text += n;
    }
}

// Skips by screen column, a double-byte character counting as two. With column 3 and two such
// characters the skip reaches 4, so a blank stands in for the half still visible. A lead byte
// right before the terminator counts as one, which keeps p inside the text.
void ConsolePutsFrom(const char* text, int column) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    for (int skipped = 0; *p && skipped < column;) {
        if (IsLeadByte(*p) && p[1]) {
            p += 2;
            skipped += 2;
            if (skipped > column) ConsolePutc(' ');   // the skip ended inside the character
        } else {
            ++p;
            ++skipped;
        }
    }
    ConsolePuts(reinterpret_cast<const char*>(p));
}

void EraseChars(int n) {
    for (int i = 0; i < n; ++i) {
        ConsolePutc('\b');
        ConsolePutc(' ');
        ConsolePutc('\b');
    }
}

// A minus sign takes the place of the fifth blank, so the digits start in the same column for
// either sign.
void PrintFloatField(const char* text) {
    ConsolePuts(text[0] == '-' ? "    " : "     ");
    ConsolePuts(text);
}

int FormatOut(CharSink sink, const char* format, const FmtArg* args, int count) {
    int written = 0;
    int next = 0;
    auto emit = [&](int c) {
        sink(c & 0xFF);
        ++written;
    };
    // A conversion without a value gets number 0 and no text, so it prints 0 or an empty string.
    auto take = [&]() -> FmtArg { return next < count ? args[next++] : FmtArg(); };
    auto readNumber = [](const char*& p) {
        // Capping at each digit keeps n * 10 from overflowing, however long the number is.
        int n = 0;
        while (*p >= '0' && *p <= '9') n = std::min(n * 10 + (*p++ - '0'), NoPrecision);
        return n;
    };

    const char introducer = OutputState.PrintfMode ? '&' : '%';
    for (const char* p = format; *p; ++p) {
        if (*p != introducer) {
            emit(static_cast<unsigned char>(*p));
            continue;
        }
        ++p;
        bool left = false;
        char fill = ' ';
        if (*p == '-') {
            left = true;
            ++p;
        } else if (*p == '0') {
            // The zero is left for readNumber, which reads "08" as 8; before "*" it must be
            // stepped over or the star would be missed.
            fill = '0';   // the zero also begins the width
            if (p[1] == '*') ++p;
        }
        int width;
        if (*p == '*') {
            // A negative width from the list becomes 0 and does not mean left alignment; a
            // negative precision below means no limit.
            width = std::clamp(static_cast<int32_t>(take().Number), 0, NoPrecision);
            ++p;
        } else {
            width = readNumber(p);
        }
        int precision = NoPrecision;
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                const int32_t v = static_cast<int32_t>(take().Number);
                precision = v < 0 ? NoPrecision : std::min<int32_t>(v, NoPrecision);
                ++p;
            } else {
                precision = readNumber(p);
            }
        }
        while (*p == 'l') ++p;   // every value is 32 bits
        // The format ended inside a conversion; going on would let the loop step past the
        // terminator.
        if (!*p) break;

        char buffer[TargetStringMax + 1];
        char* const end = buffer + sizeof buffer;
        const char* text = end;
        int length = 0;
        switch (*p) {
        case 'd': {
            const uint32_t v = take().Number;
            const bool negative = static_cast<int32_t>(v) < 0;
            // Negating as unsigned also works for 0x80000000, which prints as -2147483648.
            char* s = Digits(end, negative ? 0u - v : v, 10);
            if (negative) *--s = '-';
            text = s;
            length = static_cast<int>(end - s);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            const uint32_t radix = *p == 'u' ? 10 : *p == 'o' ? 8 : 16;
            text = Digits(end, take().Number, radix);
            length = static_cast<int>(end - text);
            break;
        }
        case 'c':
            buffer[0] = static_cast<char>(take().Number);
            text = buffer;
            length = 1;
            break;
        case 's': {
            const FmtArg arg = take();
            if (OutputState.PrintfMode && !arg.Text) {
                // The PRINTF statement's strings live in target memory.
                const int limit = std::min(precision, TargetStringMax);
                // Target bytes are copied into buffer, at most 1024 of them even without a
                // precision; a missing hook reads as an empty string.
                uint32_t address = arg.Number;
                while (length < limit) {
                    const uint8_t b = EngineHooks.ReadTargetByte ? EngineHooks.ReadTargetByte(address++) : 0;
                    if (!b) break;
                    buffer[length++] = static_cast<char>(b);
                }
                text = buffer;
            } else {
                // The length is tested before the byte, so "%.4s" can print a four-byte field that
                // has no terminator.
                text = arg.Text ? arg.Text : "";
                while (length < precision && text[length]) ++length;
            }
            break;
        }
        default:   // "%%", and any other byte, stands for itself
            text = p;
            length = 1;
            break;
        }

        // Precision cuts every conversion, numbers included: "%.2d" with 123 prints "12", where
        // C's printf would print "123".
        length = std::min(length, precision);
        if (!left)
            for (; width > length; --width) emit(fill);
        for (int i = 0; i < length; ++i) emit(static_cast<unsigned char>(text[i]));
        if (left)
            for (; width > length; --width) emit(' ');
    }
    return written;
}

// The sink takes no context, so the target travels through OutputState; saving and restoring it
// lets calls nest. The terminator is not counted in the result.
int SPrintfList(char* buffer, const char* format, const FmtArg* args, int count) {
    char* const saved = OutputState.SPrintfTarget;
    OutputState.SPrintfTarget = buffer;
    const int n = FormatOut(BufferPutc, format, args, count);
    *OutputState.SPrintfTarget = 0;
    OutputState.SPrintfTarget = saved;
    return n;
}

uint16_t PagePauseWaiting = 0;
