#pragma once
// The process-wide language table, filled by the game from its language file.
#include <string>

class CStringTable;

namespace global {

// Created on first use as a UTF-8 table.
CStringTable & get_string_table();
std::wstring const & get_msg(std::string const & id);
// The text of the id, or "Not found " followed by the id.
std::wstring get_language_resource(std::string const & id);

}  // namespace global
