// Opens configuration streams for arbitrary paths: the first line of the
// input is the path asked for, the rest is a file on disk beside the config
// volume. Paths that would leave the scratch directory are passed over.
// Whatever opens is measured and read to the end; crashes, hangs and reads
// out of bounds are not fine.
#include "engine/resource/ResourcePreload.h"
#include "engine/resource/vfs/ConfigStream.h"
#include "engine/resource/VFSBundle.h"
#include "support/volume_writer.h"
#include "scratch_dir.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

bool setUp() {
    {
        fuzz_scratch::Inside scratch;
        std::filesystem::create_directories("data/game/config");
        vfs_test::VolumeWriter()
            .file("units.lua", "tank = 1\r\nscout = 2\r\n")
            .file("empty.lua", "")
            .dir("ai")
            .file("rules.lua", "r\r\n\r")
            .write("config.vfs");
    }
    CResourcePreload::init(false);
    CVFSBundle::init("");
    return true;
}

// True when the path stays inside the working directory.
bool staysInside(std::string const & path) {
    std::filesystem::path const normal = std::filesystem::path(platform::win32::hostPath(path)).lexically_normal();
    return !normal.empty() && normal.is_relative() && *normal.begin() != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    static bool const ready = setUp();
    (void)ready;
    std::string const input(reinterpret_cast<char const *>(data), size);
    std::size_t const lineEnd = std::min(input.find('\n'), input.size());
    std::string const path = input.substr(0, lineEnd);
    if (path.empty() || path.size() > 200 || path.find('\0') != std::string::npos) return 0;

    fuzz_scratch::Inside scratch;
    if (!staysInside(path)) return 0;
    {
        std::ofstream disk("data/game/config/disk.lua", std::ios::binary | std::ios::trunc);
        if (lineEnd < input.size()) disk << input.substr(lineEnd + 1);
    }
    for (unsigned mode : {unsigned(std::ios::in), unsigned(std::ios::in | std::ios::binary)}) {
        std::unique_ptr<std::istream> stream = global::create_istream(path, mode);
        if (!stream) std::abort();
        if (!stream->good()) continue;
        global::get_istream_length(*stream);
        char buffer[4096];
        std::size_t total = 0;
        while (stream->read(buffer, sizeof buffer) || stream->gcount() > 0) {
            total += static_cast<std::size_t>(stream->gcount());
            if (total > (1u << 20)) break;
        }
    }
    return 0;
}
