/*
 * Tests how CStringTable reads text files into a map from byte-string ids to wide texts, and how
 * CIOStringTable changes entries and writes them back. Each line holds an id, a run of blanks or
 * '=' signs, and a value with backslash escapes; blank lines and lines whose first non-blank is
 * '#' are skipped. A table made with the UTF-8 flag needs a byte-order mark and decodes values as
 * UTF-8, while one without it widens each byte and refuses UTF-16 marks. Errors are
 * std::runtime_error messages naming the line, and entries read before the failing line stay in
 * the table.
 */
#include <gtest/gtest.h>

#include "engine/text/IOStringTable.h"
#include "engine/text/StringTable.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// The UTF-8 byte-order mark, put in front of every file that a UTF-8 table reads.
std::string const kMark = "\xEF\xBB\xBF";

// Exposes the entries for comparison.
class InspectableTable : public CStringTable {
public:
    explicit InspectableTable(bool utf8) : CStringTable(utf8) {}
    std::map<std::string, std::wstring> entries() { return getMessages(); }
};

// Returns the exception's message, or "no error" when the read succeeds, so one string comparison
// covers both outcomes; the table keeps whatever the read put into it.
std::string readError(CStringTable & table, std::string const & file) {
    std::istringstream in(file);
    try {
        table.read(in);
    } catch (std::runtime_error const & e) {
        return e.what();
    }
    return "no error";
}

// A fresh table for each call, so entries never carry over between cases.
std::map<std::string, std::wstring> readEntries(bool utf8, std::string const & file) {
    InspectableTable table(utf8);
    std::istringstream in(file);
    table.read(in);
    return table.entries();
}

using Entries = std::map<std::string, std::wstring>;

}  // namespace

// A missing mark, an empty file, a UTF-16 mark and a mark cut to two bytes all give the same
// error, and the table stays empty.
TEST(StringTable, Utf8TableRequiresTheByteOrderMark) {
    for (std::string const & file : {std::string("KEY value\n"), std::string(""), std::string("\xFF\xFEKEY v\n"),
                                     std::string("\xEF\xBBKEY v\n")}) {
        InspectableTable table(true);
        EXPECT_EQ(readError(table, file), "Only suports BOM UTF8 laguage definitions");
        EXPECT_TRUE(table.entries().empty());
    }
}

TEST(StringTable, LinesSplitIntoIdAndValue) {
    struct Case {
        char const * what;
        std::string body;
        Entries expected;
    };
    // Blanks and '=' after the id form one separator run, so "KEY2 = = world" gives "world", and
    // '=' inside a value is kept. A CR ending a line is taken off, even on a last line with no LF,
    // but one inside a value stays. Each body is read both with and without the flag; being ASCII,
    // it must give the same entries either way.
    Case const cases[] = {
        {"tab, separator run, blank comment and empty lines",
         "KEY1\thello\nKEY2 = = world\n \t #x\n\n",
         {{"KEY1", L"hello"}, {"KEY2", L"world"}}},
        {"leading blanks and a last line without a break", "   \tA one\n\v\fB two", {{"A", L"one"}, {"B", L"two"}}},
        {"equals sign right after the id", "A=b=c\nB==\t= d", {{"A", L"b=c"}, {"B", L"d"}}},
        {"inner and trailing blanks kept, # inside a value kept", "A x  y  \nB #z", {{"A", L"x  y  "}, {"B", L"#z"}}},
        {"id with separators and no value", "A \t=\nB x", {{"A", L""}, {"B", L"x"}}},
        {"escapes", "A a\\\\b\\tc\\nd\\\\n", {{"A", L"a\\b\tc\nd\\n"}}},
        {"CR LF line ends", "A one\r\nB two \r\n\r\n", {{"A", L"one"}, {"B", L"two "}}},
        {"carriage return inside a value", "A x\ry\nB \r", {{"A", L"x\ry"}, {"B", L""}}},
    };
    for (Case const & c : cases) {
        EXPECT_EQ(readEntries(true, kMark + c.body), c.expected) << c.what;
        EXPECT_EQ(readEntries(false, c.body), c.expected) << c.what;
    }
}

TEST(StringTable, ErrorsNameTheLineAndKeepEarlierEntries) {
    struct Case {
        std::string body;
        std::string message;
        std::size_t kept;
    };
    // Two good entries and a comment come first, so every error is on line 4
    // unless the case says otherwise.
    std::string const head = "A one\n# comment\nB two\n";
    Case const cases[] = {
        {head + "ONLYID\n", "(4): failed to track end of id", 2},
        {head + "ONLYID", "(4): failed to track end of id", 2},
        {head + "=value\n", "(4): failed to read id or id equals 0", 2},
        {head + "  = value\n", "(4): failed to read id or id equals 0", 2},
        {head + "C ends with\\\n", "(4): escape symbol at end of line", 2},
        {head + "C \\q\n", "(4): unknown escape character", 2},
        {head + "C bad \\r\n", "(4): unknown escape character", 2},
        {head + "C x\nD y\nA again\n", "(6): duplicate string id 'A'", 4},
        {head + "C \x80\n", "(4): invalid UTF-8 lead byte", 2},
        {head + "C ok\xFF\n", "(4): invalid UTF-8 lead byte", 2},
        {head + "C \xC3\n", "(4): UTF-8 sequence cut short at end of value", 2},
        {head + "C \xE2\x82\r\n", "(4): UTF-8 sequence cut short at end of value", 2},
        {head + "C \xF0\x9F\x98", "(4): UTF-8 sequence cut short at end of value", 2},
        {"\n\n\n\n\n\n\n\n\n\n\nK \\x\n", "(12): unknown escape character", 0},
        {"# a\n\nDUP one\nX x\nY y\nZ z\nDUP two\n", "(7): duplicate string id 'DUP'", 4},
        {"ONLY\n", "(1): failed to track end of id", 0},
        {"ONLY\r\n", "(1): failed to track end of id", 0},
    };
    // The CR LF case is reported as cut short, so the CR is off the value before it is decoded;
    // otherwise E2 82 0D would be three bytes, enough for a decoder that checks only the lead
    // byte.
    for (Case const & c : cases) {
        InspectableTable table(true);
        EXPECT_EQ(readError(table, kMark + c.body), c.message);
        EXPECT_EQ(table.entries().size(), c.kept) << c.message;
    }
}

TEST(StringTable, ValuesConvertByTheTableFlag) {
    // Without the flag each byte is one character, 0x80-0xFF included.
    EXPECT_EQ(readEntries(false, "A caf\xE9\nB \x80\xFF\n"), (Entries{{"A", L"caf\u00E9"}, {"B", L"\u0080\u00FF"}}));
    // With the flag values are UTF-8 and code points are kept whole.
    EXPECT_EQ(readEntries(true, kMark + "A caf\xC3\xA9\nB \xE2\x82\xAC\nC \xF0\x9F\x98\x80!\n"),
              (Entries{{"A", L"caf\u00E9"}, {"B", L"\u20AC"}, {"C", L"\U0001F600!"}}));
    // Ids are bytes either way.
    EXPECT_EQ(readEntries(true, kMark + "\xC3\xA9t\xC3\xA9 summer\n"), (Entries{{"\xC3\xA9t\xC3\xA9", L"summer"}}));
}

TEST(StringTable, EightBitTablesTakeOffOnlyWholeMarksAndRefuseUtf16) {
    struct Case {
        char const * what;
        std::string file;
        Entries expected;
        std::string error;
    };
    std::string const utf16 = "UTF-16 text (byte-order mark ";
    Case const cases[] = {
        // cp1251 ids: 0xEF is 'п', 0xFF is 'я', 0xFE is 'ю'.
        {"EF then another byte", "\xEF\xF0\xE8 x\n", {{"\xEF\xF0\xE8", L"x"}}, ""},
        {"EF BB then another byte", "\xEF\xBB" "a x\n", {{"\xEF\xBB" "a", L"x"}}, ""},
        {"FF then another byte", "\xFF\xF7 x\nB y", {{"\xFF\xF7", L"x"}, {"B", L"y"}}, ""},
        {"FE then another byte", "\xFE\xEB x\n", {{"\xFE\xEB", L"x"}}, ""},
        {"the start of a mark and nothing else", "\xEF\xBB", {}, "(1): failed to track end of id"},
        {"a lone FF", "\xFF", {}, "(1): failed to track end of id"},
        // The UTF-8 mark is taken off; the bytes after it are still 8-bit.
        {"UTF-8 mark", kMark + "A caf\xC3\xA9\n", {{"A", L"caf\u00C3\u00A9"}}, ""},
        {"UTF-16 little-endian", std::string("\xFF\xFE" "A\0 \0x\0\n\0", 10), {}, utf16 + "FF FE) is not supported"},
        {"UTF-16 big-endian", std::string("\xFE\xFF\0A\0 \0x\0\n", 10), {}, utf16 + "FE FF) is not supported"},
    };
    // A mark is taken off only when all its bytes are there; a partial mark's bytes stay in the
    // id, so a lone FF or EF BB is an id with no separator. The UTF-16 strings are built with an
    // explicit length of 10 so that their zero bytes are kept.
    for (Case const & c : cases) {
        InspectableTable table(false);
        EXPECT_EQ(readError(table, c.file), c.error.empty() ? "no error" : c.error) << c.what;
        EXPECT_EQ(table.entries(), c.expected) << c.what;
    }
}

TEST(StringTable, LookupsReadsAndCopies) {
    // An unknown id returns a reference to the table's default message, not a copy of it.
    CStringTable table(true);
    EXPECT_EQ(table.getById("missing"), L"**NONE**");
    EXPECT_EQ(&table.getById("missing"), &table.getDefaultMsg());

    std::istringstream first(kMark + "A one\n");
    table.read(first);
    std::istringstream second(kMark + "B two\n");
    // A second read adds to the first instead of replacing it.
    table.read(second);
    EXPECT_EQ(table.getById("A"), L"one");
    EXPECT_EQ(table.getById("B"), L"two");

    std::istringstream again(kMark + "C three\nA other\n");
    EXPECT_EQ(readError(table, again.str()), "(2): duplicate string id 'A'");
    EXPECT_EQ(table.getById("A"), L"one");
    EXPECT_EQ(table.getById("C"), L"three");

    // The copy has its own entries, so clearing the original leaves it untouched.
    CStringTable copy(table);
    table.clearMessages();
    EXPECT_EQ(table.getById("A"), L"**NONE**");
    EXPECT_EQ(copy.getById("A"), L"one");
    // The copy keeps the flag too.
    EXPECT_EQ(readError(copy, "D four\n"), "Only suports BOM UTF8 laguage definitions");

    CStringTable assigned(false);
    // Assignment takes the flag over as well: assigned was made without it and now refuses a file
    // with no mark.
    assigned = copy;
    EXPECT_EQ(assigned.getById("C"), L"three");
    EXPECT_EQ(readError(assigned, "D four\n"), "Only suports BOM UTF8 laguage definitions");
}

TEST(StringTable, SetStringValueChangesOnlyKnownIds) {
    CIOStringTable table(false);
    std::istringstream in("Width 800\n");
    table.read(in);
    // setStringValue replaces the text of an id that the read already put into the table.
    table.setStringValue("Width", L"1024");
    EXPECT_EQ(table.getById("Width"), L"1024");
    try {
        // An unknown id throws and adds nothing, while the earlier change stays.
        table.setStringValue("Height", L"600");
        ADD_FAILURE() << "no error";
    } catch (std::runtime_error const & e) {
        EXPECT_STREQ(e.what(), "Invalid parameter");
    }
    EXPECT_EQ(table.getById("Height"), L"**NONE**");
    EXPECT_EQ(table.getById("Width"), L"1024");
}

TEST(StringTable, WriterPutsOneLinePerEntryInIdOrder) {
    CIOStringTable plain(false);
    std::istringstream in("b x\na y\nB z\n");
    plain.read(in);
    plain.setStringValue("a", L"\u00E9\u00FF\u0441");
    std::ostringstream out;
    // Entries come out sorted by their id bytes, so "B" (0x42) comes before "a" and "b"; the
    // second argument goes between id and value exactly as given.
    plain.write(out, "\t=\t");
    // An 8-bit table keeps Latin-1 characters as single bytes; wider ones
    // can only go out as UTF-8.
    EXPECT_EQ(out.str(), "B\t=\tz\na\t=\t\xE9\xFF\xD1\x81\nb\t=\tx\n");

    // A UTF-8 table marks its output so that it can read it back.
    CIOStringTable utf8(true);
    std::istringstream in8(kMark + "k v\n");
    utf8.read(in8);
    std::ostringstream out8;
    utf8.write(out8, " ");
    EXPECT_EQ(out8.str(), kMark + "k v\n");
}

TEST(StringTable, AwkwardTextsReadBackAsWritten) {
    std::wstring const texts[] = {
        L"back\\slash",
        L"trailing backslash\\",
        L"\\n is not a line break",
        L"tab\there\tand\tthere",
        L"\ttab first",
        L"line\nbreak\n",
        L"caf\u00E9 \u00FC\u00DF \u0441 \u20AC",
        L"\u00FF\u00EF \u00E0 \u00FE\u00FF",  // cp1251 bytes as an 8-bit table holds them
        L"above the basic plane: \U0001F600 \U00010000 \U0010FFFF",
        L"#not a comment",
        L"a = b",
        L"",
    };
    for (bool flag : {true, false}) {
        CIOStringTable table(flag);
        std::string file = flag ? kMark : "";
        // Every value starts as "x" because setStringValue changes only ids that a read has
        // already made.
        for (std::size_t i = 0; i < std::size(texts); ++i) file += "id" + std::to_string(i) + " x\n";
        std::istringstream in(file);
        table.read(in);
        for (std::size_t i = 0; i < std::size(texts); ++i) {
            // A table without the flag reads bytes, so only its Latin-1 texts
            // come back as they were.
            bool const latin1 =
                std::all_of(texts[i].begin(), texts[i].end(), [](wchar_t c) { return c <= 0xFF; });
            // In the 8-bit table, texts with characters above 0xFF are replaced by "plain", so
            // every id still goes through write and read.
            table.setStringValue("id" + std::to_string(i), flag || latin1 ? texts[i] : L"plain");
        }
        std::stringstream stored;
        table.write(stored, "\t=\t");

        CStringTable back(flag);
        back.read(stored);
        // Each text is compared with what the writing table holds, not with the list, since the
        // 8-bit table held "plain" for some. The texts that start with a tab, hold " = ", a '#' or
        // backslashes, or are empty, must all survive the reader's separator and escape rules.
        for (std::size_t i = 0; i < std::size(texts); ++i)
            EXPECT_EQ(back.getById("id" + std::to_string(i)), table.getById("id" + std::to_string(i))) << flag << " " << i;
    }
}
