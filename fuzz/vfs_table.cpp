// The volume file-table parser over arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/resource/vfs/Directory.h"
#include "engine/resource/vfs/FileTable.h"
#include "engine/resource/vfs/VFSErrors.h"
#include "scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const * data, size_t size) {
    // Declared before root, so the parse runs inside the scratch directory and the working
    // directory is restored only after root is destroyed.
    fuzz_scratch::Inside scratch;
    std::string const table(reinterpret_cast<char const *>(data), size);
    vfs::CDirectory root;
    try {
        vfs::parseFileTable(table, root);
    } catch (vfs::EVFSError const &) {
    }
    return 0;
}
