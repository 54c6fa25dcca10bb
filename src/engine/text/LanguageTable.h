#pragma once
// The process-wide language table, filled by the game from its language file.
// Created on the first get_string_table and destroyed at exit; owned by the
// library. Filled and read on the game's main thread only. Tests clear it
// with clearMessages() on the table.
#include <string>

class CStringTable;

namespace global {

// Created on first use as a UTF-8 table.
CStringTable & get_string_table();
std::wstring const & get_msg(std::string const & id);
// The text of the id, or "Not found " followed by the id.
std::wstring get_language_resource(std::string const & id);

}  // namespace global
