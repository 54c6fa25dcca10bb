// Lines an #if leaves out end where lines that are read would end, and
// messages quote the bytes of a directive printably.
#include <platform/testing/d3dx9.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::testing::d3dx9::preprocessEffectSource;

// A backslash before a line's end inside a string: after lines are joined,
// the string is cut by the end of the next line, which it does not escape.
// Read or left out, the line ends there.
TEST(PreprocessorLines, ALeftOutStringEndsWhereAReadOneWould) {
    struct Case {
        std::string source;
        std::vector<std::string> tokens;
        std::string error;
    } const cases[] = {
        {"#if 0\n\"abc\\\\\n\n#else\nfloat visible;\n#endif\nfloat after;\n",
         {"float", "visible", ";", "float", "after", ";"},
         ""},
        // The same line is refused where it is read.
        {"#if 1\n\"abc\\\\\n\n#endif\n", {}, "memory(2): error: newline in string"},
        // Lines after it keep their numbers.
        {"#if 0\n\"abc\\\\\n\n#endif\n#error here\n", {}, "memory(5): error: #error here"},
        {"#if 0\n\"abc\\\\\n\n#endif\n#endif\n", {}, "memory(5): error: #endif without #if"},
        // Inside a directive left out, and after an escaped quote.
        {"#if 0\n#define S \"a\\\"\\\\\n\n#else\nyes\n#endif\n", {"yes"}, ""},
        {"#if 0\n#if \"\\\\\n\n#endif\n#else\nyes\n#endif\n", {"yes"}, ""},
        // An escaped quote still leaves the string open: no comment begins.
        {"#if 0\n\"a\\\" /* \"\n#else\nyes\n#endif\n", {"yes"}, ""},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.source);
        auto const out = preprocessEffectSource(c.source);
        EXPECT_EQ(out.error, c.error);
        EXPECT_EQ(out.tokens, c.tokens);
    }
}

// Control bytes and bytes that are no part of a UTF-8 character are written
// \xNN; UTF-8 text stays as it is.
TEST(PreprocessorLines, MessagesWriteNonPrintableBytesEscaped) {
    struct Case {
        std::string source;
        std::string error;
    } const cases[] = {
        {std::string("#\0\n", 3), "memory(1): error: unknown preprocessor directive '#\\x00'"},
        {"#\xFF\n", "memory(1): error: unknown preprocessor directive '#\\xFF'"},
        {"#if \xFF\n#endif\n", "memory(1): error: unexpected '\\xFF' in #if"},
        {std::string("#if 1 \0\n#endif\n", 15), "memory(1): error: unexpected '\\x00' in #if"},
        {"#if 1 \x01\n#endif\n", "memory(1): error: unexpected '\\x01' in #if"},
        {"#error \"a\x7F \xC3\xA9 \xF0\x9F\x98\x80 \xC3 \xE2\x82 \xED\xA0\x80 \xF4\x90\x80\x80 \xC0\xAF\"\n",
         "memory(1): error: #error \"a\\x7F \xC3\xA9 \xF0\x9F\x98\x80 \\xC3 \\xE2\\x82 \\xED\\xA0\\x80 "
         "\\xF4\\x90\\x80\\x80 \\xC0\\xAF\""},
        {"#include \"\x1B[2J.fxh\"\n", "memory(1): error: cannot open include file '\\x1B[2J.fxh'"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(preprocessEffectSource(c.source).error, c.error);
    }
}

}  // namespace
