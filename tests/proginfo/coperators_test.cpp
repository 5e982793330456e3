// The evaluator's C operators at the edges of 32-bit int and unsigned
// arithmetic, shown by "?" as the user reads them, and "?"'s display of
// strings and floating-point values, over the DWARF test program
// (tests/proginfo/fixtures/dwtypes.c).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "loaderfixture.h"

// The rows compare integers with floating values the float cannot hold
// exactly on purpose: the host compiler's answer is the one "?" must give.
#ifdef __clang__
#pragma clang diagnostic ignored "-Wimplicit-const-int-float-conversion"
#endif
#include "proginfo/evaluator.h"
#include "target/memaccess.h"
#include "target/registers.h"

namespace {

class COperatorsTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        Type("L " + (std::string(FIXTURE_DIR) + "/dwarf_classic.elf"));
    }
    // The address of a variable of the program.
    static uint32_t AddressOf(const std::string& name) {
        ExprValue v{};
        const std::string text = "&" + name;
        EXPECT_EQ(EvalExpression(v, RegPc(), text.c_str(), 0), 0) << text;
        return v.Value;
    }
    static void PutBytes(uint32_t address, const void* bytes, uint32_t count) {
        HvxMemDesc d{1, 0, address};
        ASSERT_EQ(HvxWriteMemory(HvxHandle, &d, count, static_cast<const char*>(bytes)), 0);
        InvalidateTargetByteCache();
    }
    // What "?" shows for an int or unsigned value.
    static std::string Shown(bool isUnsigned, uint32_t value) {
        char text[64];
        if (isUnsigned)
            std::snprintf(text, sizeof text, "(uint) %u (0x%X)", value, value);
        else
            std::snprintf(text, sizeof text, "(int) %d (0x%X)", static_cast<int32_t>(value), value);
        return text;
    }
};

// What "?" shows for an int.
std::string HostShownInt(int value) {
    char text[64];
    std::snprintf(text, sizeof text, "(int) %d (0x%X)\n", value, static_cast<unsigned>(value));
    return text;
}

// INT_MIN and INT_MAX are written as the user writes them: a cast of the bit
// pattern, and the plain number.
#define IMIN "(int)0x80000000"
#define IMAX "2147483647"
constexpr uint32_t Min = 0x80000000u, Max = 0x7FFFFFFFu;
constexpr bool S = false, U = true;   // the result's type: int or unsigned

TEST_F(COperatorsTest, EveryOperatorAtTheBoundariesOfIntAndUnsigned) {
    struct Case {
        const char* Text;
        bool IsUnsigned;
        uint32_t Value;
    } cases[] = {
        // Relations: signed unless either operand is unsigned; equal operands.
        {"3<=3", S, 1}, {"3<3", S, 0}, {"3>=3", S, 1}, {"3>3", S, 0},
        {"-1<0", S, 1}, {"-1<=0", S, 1}, {"-1>0", S, 0}, {"-1>=0", S, 0},
        {IMIN "<" IMAX, S, 1}, {IMIN "<=" IMIN, S, 1}, {IMAX ">=" IMAX, S, 1}, {IMAX ">" IMIN, S, 1},
        {"(unsigned)-1>0", S, 1}, {"-1<(unsigned)0", S, 0}, {"(unsigned)1<=-1", S, 1},
        {"-1>=(unsigned)0", S, 1}, {"(unsigned)" IMIN ">" IMAX, S, 1}, {"(unsigned)0<=0", S, 1},
        // Equality.
        {"-1==(unsigned)-1", S, 1}, {IMIN "==" IMAX "+1", S, 1}, {"0!=0", S, 0}, {IMIN "!=" IMAX, S, 1},
        // Addition, subtraction and multiplication wrap at 32 bits.
        {IMAX "+1", S, Min}, {IMIN "-1", S, Max}, {"(unsigned)0-1", U, 0xFFFFFFFF}, {"-1+(unsigned)1", U, 0},
        {"-1*-1", S, 1}, {"65536*65536", S, 0}, {IMIN "*-1", S, Min}, {"(unsigned)-1*(unsigned)-1", U, 1},
        {IMAX "*2", S, 0xFFFFFFFE},
        // Division and remainder: toward zero when signed; a zero divisor
        // gives 0; INT_MIN / -1 wraps to INT_MIN as the unit's DIV does.
        {"-7/2", S, static_cast<uint32_t>(-3)}, {"-7%2", S, static_cast<uint32_t>(-1)},
        {"7/-2", S, static_cast<uint32_t>(-3)}, {"7%-2", S, 1}, {"-7/-2", S, 3}, {"-7%-2", S, static_cast<uint32_t>(-1)},
        {"(unsigned)-7/2", U, 0x7FFFFFFC}, {"-7/(unsigned)2", U, 0x7FFFFFFC}, {"(unsigned)-7%2", U, 1},
        {"-1/(unsigned)-1", U, 1}, {IMIN "/-1", S, Min}, {IMIN "%-1", S, 0}, {IMIN "/1", S, Min},
        {IMIN "/" IMIN, S, 1}, {IMAX "/" IMAX, S, 1}, {IMAX "%" IMAX, S, 0}, {IMIN "%" IMAX, S, static_cast<uint32_t>(-1)},
        {"5/0", S, 0}, {"5%0", S, 0}, {"-1/0", S, 0}, {"(unsigned)5/0", U, 0}, {"(unsigned)5%0", U, 0},
        // Shifts: the count AND 31; right shifts are arithmetic for a signed
        // left operand whatever the count's type; the result has the left
        // operand's type.
        {"-8>>1", S, static_cast<uint32_t>(-4)}, {"-8>>(unsigned)1", S, static_cast<uint32_t>(-4)},
        {"(unsigned)-8>>1", U, 0x7FFFFFFC}, {"(unsigned)-8>>-1", U, 1}, {IMIN ">>31", S, 0xFFFFFFFF},
        {"(unsigned)" IMIN ">>31", U, 1}, {IMAX ">>30", S, 1}, {"-1>>31", S, 0xFFFFFFFF}, {"-1>>0", S, 0xFFFFFFFF},
        {"1<<31", S, Min}, {"1<<32", S, 1}, {"1<<(unsigned)4", S, 16}, {"(unsigned)1<<31", U, Min},
        {"-1<<4", S, 0xFFFFFFF0}, {IMAX "<<1", S, 0xFFFFFFFE}, {"3<<-1", S, Min},
        // Bitwise operators: mixed operands are unsigned.
        {"-1&15", S, 15}, {"(unsigned)-1^-1", U, 0}, {"0|" IMIN, S, Min}, {"-1&(unsigned)1", U, 1},
        {IMIN "|" IMAX, S, 0xFFFFFFFF}, {IMIN "^" IMIN, S, 0},
        // Logical operators give int 0 or 1.
        {"0&&1", S, 0}, {"-1&&" IMIN, S, 1}, {"0||0", S, 0}, {"0||-1", S, 1}, {"(unsigned)-1&&1", S, 1},
        // Comma and the conditional.
        {"(1,-1)", S, 0xFFFFFFFF}, {"-1?2:3", S, 2}, {"0?2:3", S, 3}, {IMIN "?" IMAX ":0", S, Max},
        // Unary operators.
        {"-" IMIN, S, Min}, {"-(unsigned)1", U, 0xFFFFFFFF}, {"-0", S, 0}, {"!0", S, 1}, {"!-1", S, 0},
        {"!" IMIN, S, 0}, {"!(unsigned)0", S, 1}, {"~0", S, 0xFFFFFFFF}, {"~(unsigned)0", U, 0xFFFFFFFF},
        {"~" IMAX, S, Min}, {"+-1", S, 0xFFFFFFFF}, {"+(unsigned)-1", U, 0xFFFFFFFF}, {"-(-1)", S, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const std::string out = Type(std::string("? ") + c.Text);
        EXPECT_NE(out.find(Shown(c.IsUnsigned, c.Value)), std::string::npos) << out;
    }
}

// What "?" shows for a value of each type a C expression can have, from the
// value C itself gives (the host compiler computes each row's expression
// from the same text; long has 8 bytes there and 4 on the target, so the
// 8-byte types are named as the target names them).
std::string HostShown(bool value) { return HostShownInt(value); }
std::string HostShown(int value) { return HostShownInt(value); }
std::string HostShown(unsigned value) {
    char text[64];
    std::snprintf(text, sizeof text, "(uint) %u (0x%X)\n", value, value);
    return text;
}
std::string HostShown(long long value) {
    char text[96];
    std::snprintf(text, sizeof text, "(long long) %lld (0x%llX)\n", value, static_cast<unsigned long long>(value));
    return text;
}
std::string HostShown(long value) { return HostShown(static_cast<long long>(value)); }
std::string HostShown(unsigned long long value) {
    char text[96];
    std::snprintf(text, sizeof text, "(unsigned long long) %llu (0x%llX)\n", value, value);
    return text;
}
std::string HostShown(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "(float) %.6g\n", static_cast<double>(value));
    return text;
}
std::string HostShown(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "(double) %.15g\n", value);
    return text;
}

// A row: the expression's text for "?", and what C makes of the same text.
#define C_ROW(e) {#e, HostShown(e)}
// The rows compare signed with unsigned and overflow on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Woverflow"

TEST_F(COperatorsTest, EveryOperatorAtTheBoundariesOfWideAndFloatingTypes) {
    struct Case {
        const char* Text;
        std::string Shown;
    } cases[] = {
        // long long relations: equal operands, -1/0, minimum/maximum.
        C_ROW((long long)3<=(long long)3), C_ROW((long long)3<(long long)3), C_ROW((long long)3>=(long long)3),
        C_ROW((long long)3>(long long)3), C_ROW((long long)3==(long long)3), C_ROW((long long)3!=(long long)3),
        C_ROW(-1LL<0LL), C_ROW(-1LL<=0LL), C_ROW(-1LL>0LL), C_ROW(-1LL>=0LL), C_ROW(0LL<=-1LL), C_ROW(0LL>=-1LL),
        C_ROW((long long)0x8000000000000000<0x7FFFFFFFFFFFFFFFLL),
        C_ROW((long long)0x8000000000000000<=(long long)0x8000000000000000),
        C_ROW(0x7FFFFFFFFFFFFFFFLL>=0x7FFFFFFFFFFFFFFFLL), C_ROW(0x7FFFFFFFFFFFFFFFLL>(long long)0x8000000000000000),
        C_ROW(0x7FFFFFFFFFFFFFFFLL<=(long long)0x8000000000000000),
        // unsigned long long relations: -1 is the maximum.
        C_ROW(3ULL<=3ULL), C_ROW(3ULL<3ULL), C_ROW(3ULL>=3ULL), C_ROW(3ULL>3ULL),
        C_ROW((unsigned long long)-1>0ULL), C_ROW((unsigned long long)-1<=0ULL), C_ROW(0ULL<=(unsigned long long)-1),
        C_ROW(0xFFFFFFFFFFFFFFFFULL>=0xFFFFFFFFFFFFFFFFULL), C_ROW(0x8000000000000000ULL>0x7FFFFFFFFFFFFFFFULL),
        // Mixed pairs: int and unsigned with long long and unsigned long long.
        C_ROW(-1<0ULL), C_ROW(-1LL<0ULL), C_ROW(-1LL<=0U), C_ROW(-1LL<(unsigned)0), C_ROW((unsigned)-1<-1LL),
        C_ROW((unsigned)-1>=-1LL), C_ROW(-1LL==(unsigned)-1), C_ROW(-1==(unsigned long long)-1),
        C_ROW(-1LL==0xFFFFFFFFFFFFFFFFULL), C_ROW((int)0x80000000<=(long long)(int)0x80000000),
        C_ROW(2147483647<=2147483648LL), C_ROW(4294967295U<4294967296LL),
        // long long and unsigned long long arithmetic at the edges.
        C_ROW(0x7FFFFFFFFFFFFFFFLL-1), C_ROW((long long)0x8000000000000000+1), C_ROW(0xFFFFFFFFFFFFFFFFULL+1),
        C_ROW(0ULL-1), C_ROW(-1LL*-1LL), C_ROW(-7LL/2), C_ROW(-7LL%2), C_ROW(7LL/-2), C_ROW(-7LL/(unsigned long long)2),
        C_ROW((long long)0x8000000000000000/1), C_ROW(0xFFFFFFFFFFFFFFFFULL/0xFFFFFFFFFFFFFFFFULL),
        C_ROW(1LL<<63), C_ROW(-1LL>>63), C_ROW(0x8000000000000000ULL>>63), C_ROW(-8LL>>1), C_ROW(-1LL&15),
        C_ROW(-1LL|0ULL), C_ROW(0x7FFFFFFFFFFFFFFFLL^-1LL), C_ROW(~0ULL), C_ROW(~0LL), C_ROW(-(-1LL)), C_ROW(!0LL),
        C_ROW(!(long long)0x8000000000000000), C_ROW(-1+0LL), C_ROW((unsigned)-1+1LL), C_ROW(-1+1ULL),
        // float and double relations: equal operands, -1/0, the largest values.
        C_ROW((float)3<=(float)3), C_ROW((float)3<(float)3), C_ROW((double)3>=(double)3), C_ROW((double)3>(double)3),
        C_ROW((float)-1<(float)0), C_ROW((double)-1<=(double)0), C_ROW((float)0>=(float)-1), C_ROW(-1.0>0.0),
        C_ROW(3.40282347e+38f>=3.40282347e+38f), C_ROW(-3.40282347e+38f<3.40282347e+38f),
        C_ROW(1.7976931348623157e308<=1.7976931348623157e308), C_ROW(-1.7976931348623157e308<1.7976931348623157e308),
        C_ROW(0.0==-0.0), C_ROW(1.5f!=1.5f),
        // Mixed pairs: float with double, integers with floating values.
        C_ROW(0.1f==0.1), C_ROW(1.5f==1.5), C_ROW(0.1f<0.1), C_ROW(16777217LL==(float)16777217),
        C_ROW(16777217==16777217.0), C_ROW(-1<0.5f), C_ROW((unsigned)-1<0.5), C_ROW(-1LL<=-1.0),
        C_ROW(0xFFFFFFFFFFFFFFFFULL>0.0f), C_ROW((long long)0x8000000000000000<-9.2233720368547e18),
        // Floating arithmetic: float stays float, a double operand makes a double.
        C_ROW(1.0/3), C_ROW(1.0f/3), C_ROW(1e10), C_ROW(2.5e-1*4), C_ROW(.5+1), C_ROW(1.5f*2), C_ROW(1.5f*2.0),
        C_ROW(-1.5f-1), C_ROW(0.1f+0.2f), C_ROW(0.1+0.2), C_ROW(16777216.0f+1), C_ROW(-(0.5f)), C_ROW(1e308*10),
        C_ROW(-7/2.0), C_ROW(3.40282347e+38f*2), C_ROW(0e999),
        // Beyond a double (the host compiler refuses to write these).
        {"1e400", HostShown(HUGE_VAL)}, {"-1e400", HostShown(-HUGE_VAL)}, {"1e-400", HostShown(0.0)}, C_ROW(1e-300/1e300), C_ROW((float)(long long)0x8000000000000000),
        C_ROW((double)0xFFFFFFFFFFFFFFFFULL), C_ROW((long long)-2.75), C_ROW((unsigned)3.99f), C_ROW((int)-0.5),
        // Suffixes of C constants (long has 4 bytes on the target).
        C_ROW(5U), C_ROW(5u-6), {"5L", HostShownInt(5)}, C_ROW(5LL), C_ROW(5ll*-1), C_ROW(5ULL), C_ROW(5LLU), C_ROW(5uLL-6),
        C_ROW(0x10U), C_ROW(010LL), C_ROW(4294967295U+1), C_ROW(4294967296), C_ROW(-1U), C_ROW(2147483648LL),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const std::string out = Type(std::string("? ") + c.Text);
        EXPECT_NE(out.find(c.Shown), std::string::npos) << out << "\n(C gives " << c.Shown << ")";
    }
}

#pragma GCC diagnostic pop
#undef C_ROW

// Strings behind char pointers and in char arrays, and float and double
// values, as "?" shows them.
TEST_F(COperatorsTest, QuestionShowsStringsAndFloatingPointValues) {
    // A double is read through a pointer to the 8 bytes of a long long.
    const uint32_t bytes = AddressOf("bytes"), pun = AddressOf("pun"), wide = AddressOf("nodes[0].wide");
    const double half = 1.5;
    PutBytes(wide, &half, 8);
    // A tab, a backslash, a quote, a double-byte character (ﾃ is one byte,
    // 日 two) and a byte without a character.
    const char text[10] = {'a', '\t', '\\', '"', '\xC3', '\x93', '\xFA', '\x01', 0, 'z'};
    PutBytes(bytes, text, sizeof text);
    const float f = -0.25f;
    PutBytes(pun, &f, 4);
    struct Case {
        const char* Line;
        std::string Shown;
    } cases[] = {
        {"? greeting", "\"hi\""},
        {"? (char*)bytes", "\"a\\t\\\\\"ﾃ日\\x01\""},
        {"? (char*)bytes+8", "\"\""},
        {"? *(double*)&nodes[0].wide", "(double) 1.5\n"},
        {"? pun.f", "(float) -0.25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        const std::string out = Type(c.Line);
        EXPECT_NE(out.find(c.Shown), std::string::npos) << out;
    }
    // Doubles keep 15 digits, floats 6.
    const double third = 1.0 / 3, big = -1e300;
    const char* const doubleLine = "? *(double*)&nodes[0].wide";
    PutBytes(wide, &third, 8);
    EXPECT_NE(Type(doubleLine).find("(double) 0.333333333333333\n"), std::string::npos) << Type(doubleLine);
    PutBytes(wide, &big, 8);
    EXPECT_NE(Type(doubleLine).find("(double) -1e+300\n"), std::string::npos) << Type(doubleLine);
    const float tenth = 0.1f;
    PutBytes(pun, &tenth, 4);
    const std::string shown = Type("? pun.f");
    EXPECT_NE(shown.find("(float) 0.1\n"), std::string::npos) << shown;
}

}  // namespace
