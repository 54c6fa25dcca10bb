/*
 * Checks the process-wide string table and its two lookups. The global table reads only UTF-8
 * files with a byte-order mark, and get_msg returns a reference into it, or the "**NONE**" default
 * for an unknown id. get_language_resource turns an unknown id, or a stored text equal to that
 * default, into "Not found " plus the id.
 */
#include <gtest/gtest.h>

#include "engine/text/LanguageTable.h"
#include "engine/text/StringTable.h"

#include <sstream>
#include <stdexcept>

TEST(LanguageTable, ProcessTableIsUtf8AndAnswersLookups) {
    CStringTable & table = global::get_string_table();
    EXPECT_EQ(&table, &global::get_string_table());

    std::istringstream unmarked("menu_start Start\n");
    EXPECT_THROW(table.read(unmarked), std::runtime_error);

    std::istringstream file("\xEF\xBB\xBFmenu_start\tStart \xC3\xA0 la carte\nplaceholder **NONE**\n");
    table.read(file);
    EXPECT_EQ(global::get_msg("menu_start"), L"Start \u00E0 la carte");
    EXPECT_EQ(&global::get_msg("menu_start"), &table.getById("menu_start"));
    EXPECT_EQ(global::get_msg("abc"), L"**NONE**");

    EXPECT_EQ(global::get_language_resource("menu_start"), L"Start \u00E0 la carte");
    EXPECT_EQ(global::get_language_resource("abc"), L"Not found abc");
    // A text that reads like the default message counts as missing.
    EXPECT_EQ(global::get_language_resource("placeholder"), L"Not found placeholder");
    // The id is widened byte by byte.
    EXPECT_EQ(global::get_language_resource("caf\xE9"), L"Not found caf\u00E9");

    // The table is shared by the whole process; once it is cleared, even the id read above counts
    // as missing.
    table.clearMessages();
    EXPECT_EQ(global::get_language_resource("menu_start"), L"Not found menu_start");
}
