/*
 * Keeps the process-wide language table as a function-local static and looks up texts in it,
 * turning missing ids into a readable placeholder.
 */
#include "engine/text/LanguageTable.h"

#include "engine/StartupRegistrations.h"
#include "engine/text/StringTable.h"
#include "utils/TextConversion.h"

namespace global {

CStringTable & get_string_table() {
    static CStringTable table(true);
    // Constructed after the table, so at exit it is destroyed before the table, because statics
    // are destroyed in reverse order of construction.
    static startup::CExitReport const report("language table");
    return table;
}

// The reference points into the static table, and an unknown id gives the table's default message.
std::wstring const & get_msg(std::string const & id) { return get_string_table().getById(id); }

std::wstring get_language_resource(std::string const & id) {
    CStringTable const & table = get_string_table();
    std::wstring const & text = table.getById(id);
    // A text that reads "**NONE**" counts as missing too.
    if (text == table.getDefaultMsg()) return L"Not found " + to_unicode(id);
    return text;
}

}  // namespace global
