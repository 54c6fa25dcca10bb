// #if expressions answer as the system's C preprocessor does: the widest
// integers, signed or unsigned by C's conversions, and && || ?: that leave
// the part they skip unevaluated. `true` is 1, as effects expect.
#include <platform/testing/d3dx9.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::testing::d3dx9::preprocessEffectSource;

// PASTE makes numbers that reach #if as one token whatever the lexer
// would make of their text.
char const kPrelude[] = "#define PASTE(a, b) a ## b\n";

struct Branch {
    char const * expression;
    bool taken;
};

// Each expression goes after the prelude into an #if/#else pair whose branches hold the single
// tokens yes and no, so the expected output is exactly one of them and no error.
void expectBranches(std::vector<Branch> const & cases) {
    for (Branch const & c : cases) {
        // All cases share one test, so the trace labels a failed expectation with the expression
        // that caused it.
        SCOPED_TRACE(c.expression);
        auto const out =
            preprocessEffectSource(std::string(kPrelude) + "#if " + c.expression + "\nyes\n#else\nno\n#endif\n");
        EXPECT_EQ(out.error, "");
        EXPECT_EQ(out.tokens, std::vector<std::string>{c.taken ? "yes" : "no"});
    }
}

// The whole source after the prelude, and the exact error text the preprocessor must report for
// it.
struct Failure {
    std::string source;
    std::string message;
};

// Only the error is compared. Because kPrelude takes the first line, the source's own first line
// is reported as memory(2).
void expectFailures(std::vector<Failure> const & cases) {
    for (Failure const & c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(preprocessEffectSource(std::string(kPrelude) + c.source).error, c.message);
    }
}

// An #if of its own, on the second line: the prelude is the first.
std::string onLine2(std::string const & expression) { return "#if " + expression + "\n#endif\n"; }

// Worked values: 010 is octal, so 8. 0xaBcD is 10·4096 + 11·256 + 12·16 + 13 = 43981. An undefined
// name counts as 0, so its negation is taken.
TEST(PreprocessorIf, IntegerConstantsAreDecimalOctalOrHexWithAnyCSuffix) {
    expectBranches({
        {"010 == 8", true},
        {"00 == 0", true},
        {"0x10 == 16", true},
        {"0X1f == 31", true},
        {"0xaBcD == 43981", true},
        {"1u == 1", true},
        {"1L == 1", true},
        {"1ll == 1", true},
        {"1LL == 1", true},
        {"1ul == 1", true},
        {"1lu == 1", true},
        {"1LLU == 1", true},
        {"1uLL == 1", true},
        {"0x10LLU == 16", true},
        {"017lu == 15", true},
        {"1ll - 2 < 0", true},   // l and ll leave a constant signed
        {"true", true},
        {"undefined_name", false},
        {"!undefined_name", true},
    });
}

// 9223372036854775808 is one past the largest signed 64-bit value, so it is unsigned. For == -1,
// the -1 converts to 2^64 - 1. 0x7FFFFFFFFFFFFFFF still fits signed, so adding 1 wraps to the
// minimum.
TEST(PreprocessorIf, ConstantsPastTheSignedRangeAreUnsigned) {
    expectBranches({
        {"18446744073709551615 > 0", true},
        {"0xFFFFFFFFFFFFFFFF > 0", true},
        {"01777777777777777777777 > 0", true},
        {"9223372036854775808 > 0", true},
        {"9223372036854775807 > 0", true},
        {"18446744073709551615 == -1", true},
        {"0x7FFFFFFFFFFFFFFF + 1 < 0", true},   // still signed: the sum wraps
    });
}

// Traces with 64-bit values: -1 / 2u turns -1 into 2^64 - 1, and halving it gives 2^63 - 1. -8 /
// 2u gives (2^64 - 8) / 2 = 2^63 - 4. 7u / -1 divides 7 by 2^64 - 1, giving 0.
TEST(PreprocessorIf, AnUnsignedOperandMakesTheOperationUnsigned) {
    expectBranches({
        {"-1 < 0u", false},
        {"-1 < 0", true},
        {"-1 > 0UL", true},
        {"1u - 2 > 0", true},
        {"0u - 1 == 18446744073709551615", true},
        {"-1 / 2u == 9223372036854775807", true},
        {"-1 % 2u == 1", true},
        {"-8 / 2u == 9223372036854775804", true},
        {"7u / -1 == 0", true},
        // Unary minus and ~ keep a value unsigned.
        {"-1u > 0", true},
        {"~0u > 0", true},
        {"~0 < 0", true},
        {"+1u - 2 > 0", true},
        // Comparisons and logic answer a signed 0 or 1.
        {"(1u == 1) - 2 < 0", true},
        {"(1u != 1) - 1 < 0", true},
        {"(0u < 1u) - 2 < 0", true},
        {"!0u - 2 < 0", true},
        {"(1u && 1u) - 2 < 0", true},
        {"(0u || 1u) - 2 < 0", true},
        // ?: converts its two results alike, whichever it takes.
        {"(1 ? -1 : 0u) > 0", true},
        {"(0 ? 1u : -1) > 0", true},
        {"(1 ? -1 : 0) < 0", true},
        {"(1u ? -1 : 0) < 0", true},
    });
}

// Quotients truncate toward zero and remainders take the dividend's sign, so -7 / 2 is -3
// remainder -1. The minimum divided by -1 wraps back to the minimum instead of failing. 3037000500
// squared is 9223372037000250000, just above 2^63 - 1, so it wraps negative.
TEST(PreprocessorIf, SignedDivisionTruncatesAndOverflowWraps) {
    expectBranches({
        {"-7 / 2 == -3", true},
        {"-7 % 2 == -1", true},
        {"7 % -2 == 1", true},
        {"-7 / -2 == 3", true},
        {"(-9223372036854775807 - 1) / -1 < 0", true},
        {"(-9223372036854775807 - 1) % -1 == 0", true},
        {"9223372036854775807 + 1 < 0", true},
        {"-(-9223372036854775807 - 1) < 0", true},
        {"(1 << 62) * 4 == 0", true},
        {"3037000500 * 3037000500 < 0", true},
    });
}

// A negative count shifts the other way; a count past the width leaves 0,
// or -1 of a negative signed value shifted right. The result has the left
// operand's type: the count's does not convert it.
TEST(PreprocessorIf, ShiftsByAnyCountAnswerAsTheCPreprocessor) {
    // Traces: 4 >> -1 becomes 4 << 1 = 8. -4 << -1 becomes -4 >> 1 = -2. (1 << 63) >> 63 is
    // signed, so the sign bit spreads to -1, while the unsigned form gives 1. In 4 >> -1u the
    // count is 2^64 - 1, past the width, so 0. The signed minimum as a count shifts right past the
    // width, leaving 0 or, for -1, -1.
    expectBranches({
        {"1 << 64", false},
        {"1 << -1", false},
        {"-1 >> 1", true},
        {"(4 >> -1) == 8", true},
        {"(-4 << -1) == -2", true},
        {"(-1 >> 1) == -1", true},
        {"(-1 >> 64) == -1", true},
        {"(-2 >> 1000) == -1", true},
        {"(2 >> 64) == 0", true},
        {"(1u << 63) >> 63 == 1", true},
        {"(1 << 63) >> 63 == -1", true},
        {"(-1u >> 63) == 1", true},
        {"(-1 << 1) == -2", true},
        {"(-1 >> 1u) < 0", true},
        {"(1 << 1u) - 3 < 0", true},
        {"(4 >> -1u) == 0", true},
        {"(1 << (-9223372036854775807 - 1)) == 0", true},
        {"(-1 << (-9223372036854775807 - 1)) == -1", true},
        {"(1 << 18446744073709551615) == 0", true},
    });
}

// Skipping applies to evaluation only: the skipped operand is still parsed, so its syntax and
// constants are checked.
TEST(PreprocessorIf, AndOrAndConditionalLeaveWhatTheySkipUnevaluated) {
    // 200 levels of parentheses inside the skipped operand must parse. The 300-level case in
    // ErrorsNameTheirLineAndCause is refused.
    std::string const deep = "1 || " + std::string(200, '(') + "1 / 0" + std::string(200, ')');
    // The deep operand is a ?: under &&, so both arms and the condition lie in the part left
    // unevaluated.
    std::string const deepAnd = "0 && " + std::string(200, '(') + "1 ? 1 % 0 : 1 / 0" + std::string(200, ')');
    expectBranches({
        {"0 && (1/0)", false},
        {"1 || 1/0", true},
        {"1 ? 2 : 1/0", true},
        {"0 ? 1/0 : 2", true},
        {"1 || (0 && 1/0) || 1/0", true},
        {"0 && (1 || 1/0)", false},
        {"0 && 1 % 0", false},
        {"0 && -(1/0)", false},
        {"0 ? (1 ? 1/0 : 2) : 3", true},
        {"1 ? (0 ? 1/0 : 0) : 1/0", false},
        {"1 ? 1 : (1/0 ? 1/0 : 1/0)", true},
        {"0 || 0 ? 1/0 : 1", true},
        {"0 && 1/0 || 1", true},
        {"1 || 1/0 && 1/0", true},
        {"0 && 1/0 ? 1/0 : 1", true},
        {"(0 && 1/0) - 1 < 0", true},
        {deep.c_str(), true},
        {deepAnd.c_str(), false},
    });
}

// A comma binds loosest and gives its right operand; C allows one only
// where it is not evaluated.
TEST(PreprocessorIf, ACommaStandsOnlyWhereItIsNotEvaluated) {
    // The comma in "0 ? 1, 2 : 3" sits in the unevaluated middle operand, so it stands. The result
    // is 3.
    expectBranches({
        {"0 && (1, 2)", false},
        {"1 || (1, 0)", true},
        {"0 ? 1, 2 : 3", true},
        {"0 ? 1, 2 : 0", false},
        {"1 ? 1 : (0, 0)", true},
        {"0 && (1, 2, 1/0)", false},
        {"0 && (0 ? 1 : 2, 3)", false},
        {"(0 ? (1, 0) : 1) + (1 ? 1 : (1, 2)) == 2", true},
        {"(0 ? (1, 2u) : -1) > 0", true},   // the comma has its right operand's type
        {"0 && (1 ? (2, 3) : 4)", false},
    });
    // A comma that binds loosest at top level is always evaluated, so "0 && 1, 2" reads as (0 &&
    // 1), 2 and fails.
    expectFailures({
        {onLine2("1, 2"), "memory(2): error: comma operator evaluated in #if"},
        {onLine2("(1, 2)"), "memory(2): error: comma operator evaluated in #if"},
        {onLine2("1 ? 1, 2 : 3"), "memory(2): error: comma operator evaluated in #if"},
        {onLine2("0 ? 1 : (2, 3)"), "memory(2): error: comma operator evaluated in #if"},
        {onLine2("0 && 1, 2"), "memory(2): error: comma operator evaluated in #if"},
        {onLine2("0 ? 1 : 2, 3"), "memory(2): error: comma operator evaluated in #if"},
        {onLine2("(0 ? 1 : 2, 3)"), "memory(2): error: comma operator evaluated in #if"},
        {onLine2("0 && (, 1)"), "memory(2): error: unexpected ',' in #if"},
        {onLine2("0 && (1, )"), "memory(2): error: unexpected ')' in #if"},
        {onLine2("0 ? 1, 2 3"), "memory(2): error: ':' expected in #if"},
    });
}

// Traces: 3 & 4 is 0, 2 ^ 0 is 2, and 1 | 2 is 3. ?: groups to the right, so "1 ? 0 : (1 ? 1 : 1)"
// gives 0. == groups to the left, so (1 == 1) == 1 holds.
TEST(PreprocessorIf, OperatorsBindAsInC) {
    expectBranches({
        {"2 + 3 * 4 == 14", true},
        {"1 - 1 - 1 < 0", true},
        {"(1 | 2 ^ 3 & 4) == 3", true},
        {"1 ? 0 : 1 ? 1 : 1", false},
        {"0 ? 1 : 0 ? 0 : 1", true},
        {"- - 1 == 1", true},
        {"!!5 == 1", true},
        {"~-1 == 0", true},
        {"1 == 1 == 1", true},
    });
}

// Numbers as C's preprocessor reads them that are no integer constant.
TEST(PreprocessorIf, NumbersThatAreNoIntegerConstantAreRefused) {
    // Pairs the text written in the #if with the single number token the error quotes. The two
    // differ only where PASTE joins its arguments.
    struct Refused {
        char const * written;
        char const * number;
    };
    std::vector<Failure> cases;
    // 08 has a digit outside octal, 1lL mixes the case of its ll suffix, and 0x1p3 has the shape
    // of a hexadecimal floating constant.
    for (Refused const & c : {Refused{"1.5", "1.5"}, {".5", ".5"}, {"1e5", "1e5"}, {"08", "08"}, {"0x", "0x"},
                              {"1f", "1f"}, {"1lL", "1lL"}, {"1uu", "1uu"}, {"1lul", "1lul"}, {"1ulu", "1ulu"},
                              {"PASTE(12, abc)", "12abc"}, {"PASTE(0x1, p3)", "0x1p3"}, {"PASTE(1, i)", "1i"}})
        cases.push_back(
            {onLine2(c.written), "memory(2): error: integer expected in #if, found '" + std::string(c.number) + "'"});
    expectFailures(cases);
}

TEST(PreprocessorIf, ErrorsNameTheirLineAndCause) {
    expectFailures({
        {onLine2("1 / 0"), "memory(2): error: division by zero in #if"},
        {onLine2("1 % (2 - 2)"), "memory(2): error: division by zero in #if"},
        {onLine2("1 && 1/0"), "memory(2): error: division by zero in #if"},
        {onLine2("0 || 1 % 0"), "memory(2): error: division by zero in #if"},
        {onLine2("1 ? 1/0 : 2"), "memory(2): error: division by zero in #if"},
        {onLine2("0 ? 2 : 1/0"), "memory(2): error: division by zero in #if"},
        {onLine2("0 && 1 || 1/0"), "memory(2): error: division by zero in #if"},
        {onLine2("1 || 1 ? 1 % 0 : 0"), "memory(2): error: division by zero in #if"},
        {"#if 0\n#elif 1 / 0\n#endif\n", "memory(3): error: division by zero in #if"},
        {onLine2("18446744073709551616"), "memory(2): error: integer constant too large in #if"},
        {onLine2("0x10000000000000000"), "memory(2): error: integer constant too large in #if"},
        {onLine2("02000000000000000000000"), "memory(2): error: integer constant too large in #if"},
        {onLine2("0 && 99999999999999999999u"), "memory(2): error: integer constant too large in #if"},
        {onLine2("(1"), "memory(2): error: ')' expected in #if"},
        {onLine2("1 ? 2"), "memory(2): error: ':' expected in #if"},
        {onLine2("1 ? 2 )"), "memory(2): error: ':' expected in #if"},
        {onLine2("1 )"), "memory(2): error: unexpected ')' in #if"},
        {onLine2("1 2"), "memory(2): error: unexpected '2' in #if"},
        {onLine2("1 : 2"), "memory(2): error: unexpected ':' in #if"},
        {onLine2("1 +"), "memory(2): error: #if expression ends early"},
        {onLine2("1 || (0 +)"), "memory(2): error: unexpected ')' in #if"},
        {onLine2(std::string(300, '(') + "1" + std::string(300, ')')),
         "memory(2): error: expression in #if nested too deeply"},
    });
}

}  // namespace
