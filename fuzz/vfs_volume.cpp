// Opening a volume of arbitrary bytes and reading every file it lists.
// The first byte picks the key (even: none), the rest is the volume file.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/resource/vfs/VFSErrors.h"
#include "engine/resource/vfs/Volume.h"
#include "scratch_dir.h"

namespace {

void readAll(vfs::CVolume<vfs::CBlowIFStream, vfs::CCompressedFile> & volume, vfs::CDirectory const & dir,
             std::string const & prefix) {
    for (auto const & file : dir.getFiles()) {
        try {
            volume.readFile(prefix + file.first);
        } catch (vfs::EVFSError const &) {
        }
    }
    for (auto const & sub : dir.getDirectories())
        readAll(volume, *sub.second, prefix + sub.first + "/");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const * data, size_t size) {
    if (size == 0)
        return 0;
    fuzz_scratch::Inside scratch;
    std::string const key = data[0] % 2 ? "fuzz key" : "";
    {
        std::ofstream out("v.vfs", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<char const *>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    try {
        auto volume = vfs::openVolume("v.vfs", key);
        readAll(*volume, volume->getRoot(), "");
    } catch (vfs::EVFSError const &) {
    }
    return 0;
}
