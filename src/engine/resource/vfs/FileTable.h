#pragma once
#include <string>

namespace vfs {

class CDirectory;

// Fills the tree under root from a volume's descriptor table (the text up to
// and including its '|'). Each file's offset follows from the table's length
// and the stored sizes before it. Lists every file added in "debug.log" in
// the working directory. Throws EVFSBadFileTable or EVFSError on a damaged table.
void parseFileTable(std::string const & table, CDirectory & root);

} // namespace vfs
