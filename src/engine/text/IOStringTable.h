#pragma once
// A string table whose values can be changed and written back.
#include "engine/text/StringTable.h"

class CIOStringTable : public CStringTable {
public:
    explicit CIOStringTable(bool utf8);
    ~CIOStringTable() override;

    // Replaces the text of an id already in the table; an unknown id throws
    // std::runtime_error "Invalid parameter".
    void setStringValue(std::string const & id, std::wstring const & value);
};
