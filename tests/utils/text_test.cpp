/*
 * Checks with GoogleTest the path, case and trim helpers in utils, the narrow and wide instances
 * of CCommonStringHelper, and the global resource prefix. Table-driven tests pair each input with
 * its expected output and tag each failure with the function name and input, so one failing row
 * does not hide the others. The resource prefix test expects the prefix to still be empty when it
 * runs, and sets it back to empty when it ends.
 */
#include <gtest/gtest.h>

#include "engine/resource/ResourcePrefix.h"
#include "utils/PathUtils.h"
#include "utils/StringHelper.h"

#include <cfloat>
#include <cstdio>
#include <string>

typedef CCommonStringHelper<std::string> Str;
typedef CCommonStringHelper<std::wstring> WStr;

TEST(PathHelpers, TableOfCases) {
    struct Case {
        char const * function;
        std::string (*apply)(std::string const &);
        std::string input;
        std::string expected;
    };
    // getExePath takes a C string, so this lambda adapts it to the table's signature; it captures
    // nothing, which lets it convert to a plain function pointer.
    auto exePath = [](std::string const & s) { return utils::getExePath(s.c_str()); };
    // getExePath keeps the first token up to its last separator. A quoted token may hold spaces
    // and may lack its closing quote, and separators after the first token are ignored, so "x.exe
    // -w C:\other\" gives "". Case changes touch ASCII letters only: '@', '[', '`' and '{' sit
    // next to the letter ranges but stay as they are, and so do bytes above 0x7F. trimBlanks
    // strips spaces and tabs but keeps '\n' and '\r'.
    Case const cases[] = {
        {"getExePath", exePath, "\"C:\\Games\\x.exe\" -w", "C:\\Games\\"},
        {"getExePath", exePath, "C:\\Games\\x.exe -w", "C:\\Games\\"},
        {"getExePath", exePath, "\"C:\\Program Files\\Game\\x.exe\" -w", "C:\\Program Files\\Game\\"},
        {"getExePath", exePath, "\"C:/unterminated/x.exe", "C:/unterminated/"},
        {"getExePath", exePath, "/usr/games/x", "/usr/games/"},
        {"getExePath", exePath, "x.exe -w C:\\other\\", ""},
        {"getExePath", exePath, "", ""},
        {"getExtension", utils::getExtension, "archive", "archive"},
        {"getExtension", utils::getExtension, "a.tar.gz", "gz"},
        {"getExtension", utils::getExtension, "file.", ""},
        {"getWithoutExtension", utils::getWithoutExtension, "a.tar.gz", "a.tar"},
        {"getWithoutExtension", utils::getWithoutExtension, "archive", "archive"},
        {"getWithoutExtension", utils::getWithoutExtension, ".hidden", ""},
        {"getInLowerCase", utils::getInLowerCase, "Data\\TEX_01.DDS", "data\\tex_01.dds"},
        {"getInLowerCase", utils::getInLowerCase, "\xC4\xD6 Z@[", "\xC4\xD6 z@["},
        {"getInUpperCase", utils::getInUpperCase, "data\\tex_01.dds", "DATA\\TEX_01.DDS"},
        {"getInUpperCase", utils::getInUpperCase, "\xE4\xF6 a`{", "\xE4\xF6 A`{"},
        {"trimBlanks", utils::trimBlanks, " \t value with  spaces\t ", "value with  spaces"},
        {"trimBlanks", utils::trimBlanks, "", ""},
        {"trimBlanks", utils::trimBlanks, " \t \t", ""},
        {"trimBlanks", utils::trimBlanks, "\nkept\r", "\nkept\r"},
    };
    for (Case const & c : cases) {
        EXPECT_EQ(c.apply(c.input), c.expected) << c.function << "(\"" << c.input << "\")";
    }
    // A null command line gives an empty result.
    EXPECT_EQ(utils::getExePath(nullptr), "");
}

TEST(StringHelper, NumberAndNameTestsLookOnlyAtTheStart) {
    struct Case {
        std::string text;
        bool isInt, isFloat, isName;
    };
    // Leading blanks and one sign are skipped, and text after the number is ignored, as in
    // "12abc". A lone sign or a lone "." is no number, and "1e" still counts as an int. isName
    // needs a leading letter, so "_x" fails, and "a-b" fails on the '-'.
    Case const cases[] = {
        {"12abc", true, true, false},
        {" -7", true, true, false},
        {"\t+3", true, true, false},
        {"-", false, false, false},
        {"  ", false, false, false},
        {"", false, false, false},
        {".5", false, true, false},
        {"-.5e3", false, true, false},
        {".", false, false, false},
        {"e5", false, false, true},
        {"x_1", false, false, true},
        {"_x", false, false, false},
        {"a-b", false, false, false},
        {"1e", true, true, false},
    };
    for (Case const & c : cases) {
        EXPECT_EQ(Str::isInt(c.text), c.isInt) << "isInt(\"" << c.text << "\")";
        EXPECT_EQ(Str::isFloat(c.text), c.isFloat) << "isFloat(\"" << c.text << "\")";
        EXPECT_EQ(Str::isName(c.text), c.isName) << "isName(\"" << c.text << "\")";
    }
    EXPECT_TRUE(Str::equalsIgnoreCase("Hello_World", "hELLO_world"));
    EXPECT_FALSE(Str::equalsIgnoreCase("a", "ab"));
    // '@' and '`' differ by the same bit as 'A' and 'a', but neither is a letter.
    EXPECT_FALSE(Str::equalsIgnoreCase("@", "`")) << "only letters fold";
    EXPECT_FALSE(Str::equalsIgnoreCase("\xC4", "\xE4"));
}

TEST(StringHelper, EditsInPlace) {
    // Trace: each tab becomes one space. Then only '\n' becomes a space, leaving "\r" in place.
    // Then trimming removes blanks from both ends, but not the inner '\r'.
    std::string s = "\t a\tb\r\nc \t";
    Str::replaceTabs(s);
    EXPECT_EQ(s, "  a b\r\nc  ");
    Str::replaceLineEnds(s);
    EXPECT_EQ(s, "  a b\r c  ");
    Str::trimString(s);
    EXPECT_EQ(s, "a b\r c");
    std::string blanks = " \t ";
    Str::trimString(blanks);
    EXPECT_EQ(blanks, "");
    EXPECT_EQ(Str::toLower("MiXeD 1"), "mixed 1");
    EXPECT_EQ(Str::toUpper('q'), 'Q');
    EXPECT_EQ(Str::toUpper('{'), '{');
}

TEST(StringHelper, NumberTextsHaveNoLengthLimit) {
    EXPECT_EQ(Str::intValue(-42), "-42");
    // Padding goes on the left using the fill character, which defaults to a space, and a wider
    // number is never cut.
    EXPECT_EQ(Str::intValue(7, 3, '0'), "007");
    EXPECT_EQ(Str::intValue(7, 3), "  7");
    EXPECT_EQ(Str::intValue(12345, 3), "12345");
    EXPECT_EQ(Str::floatValue(1.5f), "1.500000");
    // Longer than a 32-character buffer would hold.
    EXPECT_EQ(Str::intValue(1, 100), std::string(99, ' ') + "1");
    char expected[64];
    // -FLT_MAX printed with "%f" carries all of its integer digits plus six decimals, well past 32
    // characters.
    std::snprintf(expected, sizeof(expected), "%f", static_cast<double>(-FLT_MAX));
    EXPECT_EQ(Str::floatValue(-FLT_MAX), expected);
    EXPECT_GT(Str::floatValue(-FLT_MAX).size(), 32u);
}

TEST(StringHelper, WideInstanceWorksOnWholeCodePoints) {
    // Units whose low 16 or 8 bits look like ASCII letters are not letters.
    wchar_t const lookalikes[] = {static_cast<wchar_t>(0x141), static_cast<wchar_t>(0x10041),
                                  static_cast<wchar_t>(0x10061), static_cast<wchar_t>(0x1F030)};
    for (wchar_t c : lookalikes) {
        EXPECT_FALSE(WStr::isLetter(c)) << static_cast<unsigned>(c);
        EXPECT_FALSE(WStr::isDigit(c)) << static_cast<unsigned>(c);
        EXPECT_EQ(WStr::toLower(c), c);
        EXPECT_EQ(WStr::toUpper(c), c);
    }
    // toLower changes only 'A' and leaves U+10041 as it is, so the two strings never compare equal
    // ignoring case.
    std::wstring upper = L"A\x10041";
    std::wstring lower = L"a\x10061";
    EXPECT_EQ(WStr::toLower(upper), std::wstring(L"a\x10041"));
    EXPECT_FALSE(WStr::equalsIgnoreCase(upper, lower));
    EXPECT_TRUE(WStr::equalsIgnoreCase(L"\x00C4x", L"\x00C4X"));
    // Units outside ASCII never count as letters or digits, even when their low bits match one.
    EXPECT_FALSE(WStr::isName(L"a\x10030"));
    EXPECT_FALSE(WStr::isInt(L"\x10031"));

    std::wstring text = L"\t \x4E16\x754C\t";
    WStr::trimString(text);
    EXPECT_EQ(text, L"\x4E16\x754C");
    EXPECT_EQ(WStr::intValue(7, 3, L'0'), L"007");
    // Fill goes before the sign: "-5" padded to width 4 gives two fill units, then "-5".
    EXPECT_EQ(WStr::intValue(-5, 4, static_cast<wchar_t>(0x2007)), std::wstring(2, 0x2007) + L"-5");
    EXPECT_EQ(WStr::floatValue(0.25f), L"0.250000");
    EXPECT_TRUE(WStr::isFloat(L" -.5"));
}

TEST(ResourcePrefix, IsEmptyAtLoadAndReplacedWhenSet) {
    EXPECT_EQ(global::getGlobalResourcePrefix(), "");
    // The getter returns a reference, and setting overwrites the referenced string, so prefix sees
    // the new value.
    std::string const & prefix = global::getGlobalResourcePrefix();
    global::setGlobalResourcePrefix("mods/winter/");
    EXPECT_EQ(prefix, "mods/winter/") << "the reference stays the live prefix";
    // Reset so later tests start from an empty prefix.
    global::setGlobalResourcePrefix("");
    EXPECT_EQ(global::getGlobalResourcePrefix(), "");
}
