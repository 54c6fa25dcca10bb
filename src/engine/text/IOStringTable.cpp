/*
 * Adds in-place editing of existing entries to CStringTable through its protected message map.
 */
#include "engine/text/IOStringTable.h"

#include <stdexcept>

CIOStringTable::CIOStringTable(bool utf8) : CStringTable(utf8) {}

CIOStringTable::~CIOStringTable() = default;

void CIOStringTable::setStringValue(std::string const & id, std::wstring const & value) {
    auto it = getMessages().find(id);
    // find is used rather than operator[], so an unknown id is never added to the table.
    if (it == getMessages().end()) throw std::runtime_error("Invalid parameter");
    it->second = value;
}
