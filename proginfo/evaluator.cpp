#include "proginfo/evaluator.h"

#include <cstring>
#include <string>

#include "core/argparse.h"
#include "core/interpreter.h"
#include "proginfo/symbols.h"
#include "target/memaccess.h"
#include "target/runcontrol.h"

namespace {

// The text being evaluated; one evaluation at a time (the core is one thread
// and an evaluation never yields).
const char* Cursor;

void Fail() {
    if (!ArgParseState.ErrorFlag) ArgParseState.ErrorFlag = 1;
}

bool Failed() { return ArgParseState.ErrorFlag != 0; }

void SkipBlanksAndTabs() {
    while (*Cursor == ' ' || *Cursor == '\t') ++Cursor;
}

int DigitValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return 99;
}

// Digits of `radix` at the cursor; in radix 16 and 2 a "_" after the first
// digit is skipped. The value wraps at 32 bits. An "L" suffix is accepted.
uint32_t ReadNumber(unsigned radix) {
    uint32_t value = 0;
    int digits = 0;
    for (;; ++Cursor) {
        int c = static_cast<unsigned char>(*Cursor);
        if (c == '_' && digits > 0 && (radix == 16 || radix == 2)) continue;
        int d = DigitValue(c);
        if (d >= static_cast<int>(radix)) break;
        value = value * radix + static_cast<uint32_t>(d);
        ++digits;
    }
    if (digits == 0) {
        Fail();
        return 0;
    }
    if (*Cursor == 'L' || *Cursor == 'l') ++Cursor;
    return value;
}

// A character constant after its opening quote; several characters are
// shifted together, 8 bits each.
uint32_t ReadCharConstant() {
    uint32_t value = 0;
    for (;;) {
        int c = static_cast<unsigned char>(*Cursor);
        if (c == 0) {
            Fail();
            return 0;
        }
        ++Cursor;
        if (c == '\'') return value;
        if (c == '\\') {
            int e = static_cast<unsigned char>(*Cursor);
            if (e == 0) continue;
            ++Cursor;
            static constexpr char Letters[] = "abtnvfr";  // 7 .. 13
            if (const char* at = std::strchr(Letters, e)) {
                c = 7 + static_cast<int>(at - Letters);
            } else if (e >= '0' && e <= '7') {
                c = e - '0';
                while (*Cursor >= '0' && *Cursor <= '7') c = c * 8 + (*Cursor++ - '0');
            } else if (e == 'x' || e == 'X') {
                c = 0;
                while (DigitValue(static_cast<unsigned char>(*Cursor)) < 16) c = c * 16 + DigitValue(*Cursor++);
            } else {
                c = e;
            }
        }
        value = (value << 8) | static_cast<uint8_t>(c);
    }
}

bool EndsToken(int c) {
    return c == 0 || c == '\t' || std::strchr("+-*/&|!^<>=:().[],% ", c) != nullptr;
}

// The name at the cursor, up to the end of its token ("::" belongs to it).
std::string ReadName() {
    const char* start = Cursor;
    for (;;) {
        int c = static_cast<unsigned char>(*Cursor);
        if (c == ':' && Cursor[1] == ':') {
            Cursor += 2;
            continue;
        }
        if (EndsToken(c)) break;
        Cursor += (IsDoubleByteLead(c) && Cursor[1]) ? 2 : 1;
    }
    return std::string(start, Cursor);
}

uint32_t ReadTargetWord32(uint32_t address) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | ReadTargetByte(address + static_cast<uint32_t>(i));
    return value;
}

uint32_t Primary() {
    int c = static_cast<unsigned char>(*Cursor);
    int next = static_cast<unsigned char>(Cursor[1]);
    switch (c) {
    case '$': ++Cursor; return ReadNumber(16);
    case '@': ++Cursor; return ReadNumber(2);
    case '\\': ++Cursor; return ReadNumber(8);
    case '\'': ++Cursor; return ReadCharConstant();
    default: break;
    }
    if (c == '_' && IsDigit(next)) {
        ++Cursor;
        return ReadNumber(10);
    }
    if (c == '0' && (next == 'X' || next == 'x')) {
        Cursor += 2;
        return ReadNumber(16);
    }
    if (IsDigit(c)) return ReadNumber(ArgParseState.Radix);
    if (EndsToken(c) || c == '?' || c == '#' || c == '"') {
        Fail();
        return 0;
    }
    const char* start = Cursor;
    std::string name = ReadName();
    if (name == "__ERR__") return PreviousLineError;
    if (name == "__RUN__") return TargetRunState;
    uint32_t value = 0;
    if (GetSymbolValue(name.c_str(), value)) return value;
    // Not a symbol: read as a number in the default radix ("ABC" in radix 16).
    Cursor = start;
    return ReadNumber(ArgParseState.Radix);
}

struct BinaryOp {
    const char* Text;
    int Precedence;
};

// Binary operators by their text, longest first where one is the start of
// another. Assignments and the conditional operator are refused in numeric
// arguments (precedence 0 marks them).
constexpr BinaryOp BinaryOps[] = {
    {"<<=", 0}, {">>=", 0}, {"||", 20}, {"&&", 30}, {"==", 70}, {"!=", 70}, {"<=", 80}, {">=", 80},
    {"<<", 90}, {">>", 90}, {"++", 0}, {"--", 0}, {"+=", 0}, {"-=", 0}, {"*=", 0}, {"/=", 0},
    {"%=", 0}, {"&=", 0}, {"|=", 0}, {"^=", 0}, {",", 12}, {"=", 0}, {"?", 0}, {"|", 40},
    {"^", 50}, {"&", 60}, {"<", 80}, {">", 80}, {"+", 100}, {"-", 100}, {"*", 110}, {"/", 110},
    {"%", 110},
};

const BinaryOp* FindBinaryOp() {
    for (const BinaryOp& op : BinaryOps) {
        size_t n = std::strlen(op.Text);
        if (std::strncmp(Cursor, op.Text, n) == 0) return &op;
    }
    return nullptr;
}

uint32_t Combine(const char* op, uint32_t a, uint32_t b) {
    switch (op[0]) {
    case ',': return b;
    case '|': return op[1] == '|' ? (a || b) : (a | b);
    case '&': return op[1] == '&' ? (a && b) : (a & b);
    case '^': return a ^ b;
    case '=': return a == b;
    case '!': return a != b;
    case '<':
        if (op[1] == '<') return a << (b & 31);
        return op[1] == '=' ? a <= b : a < b;
    case '>':
        if (op[1] == '>') return a >> (b & 31);
        return op[1] == '=' ? a >= b : a > b;
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    case '/': return b ? a / b : 0;
    case '%': return b ? a % b : 0;
    default: return 0;
    }
}

uint32_t EvalPrec(int prec) {
    if (Failed()) return 0;
    SkipBlanksAndTabs();
    uint32_t value = 0;
    int c = static_cast<unsigned char>(*Cursor);
    if (c == '!' || c == '-' || c == '~' || c == '+' || c == '*') {
        if ((c == '~' || c == '+') && prec > 15) {
            Fail();
            return 0;
        }
        ++Cursor;
        uint32_t operand = EvalPrec(120);
        switch (c) {
        case '!': value = !operand; break;
        case '-': value = 0u - operand; break;
        case '~': value = ~operand; break;
        case '+': value = operand; break;
        default: value = ReadTargetWord32(operand); break;
        }
    } else if (c == '(') {
        ++Cursor;
        value = EvalPrec(10);
        if (Failed()) return 0;
        if (*Cursor != ')') {
            Fail();
            return 0;
        }
        ++Cursor;
    } else {
        value = Primary();
    }
    for (;;) {
        if (Failed()) return 0;
        SkipBlanksAndTabs();
        c = static_cast<unsigned char>(*Cursor);
        if (c == 0) {
            if (prec >= 1 && prec <= 10) Fail();  // a missing ")" or "]"
            break;
        }
        if (c == ')' || c == ']') break;
        const BinaryOp* op = FindBinaryOp();
        if (!op || op->Precedence == 0) {
            Fail();
            return 0;
        }
        if (op->Precedence <= prec) break;
        Cursor += std::strlen(op->Text);
        uint32_t right = EvalPrec(op->Precedence);
        value = Combine(op->Text, value, right);
    }
    return value;
}

}  // namespace

uint32_t EvalNumber(const char** text) {
    if (Failed()) return 0;
    Cursor = *text;
    uint32_t value = EvalPrec(0);
    *text = Cursor;
    return Failed() ? 0 : value;
}
