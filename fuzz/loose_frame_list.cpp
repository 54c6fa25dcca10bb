// Reads arbitrary bytes as a movie's frame list and loads the frames it
// names from a scratch directory that holds two small images (frame.bmp, a
// frame of its own size, and bad.bmp, damaged). Names that leave the
// directory are counted but not loaded: the files they name are not the
// list's bytes. Errors are fine; crashes, hangs and reads out of bounds are
// not.
#include "engine/device/LostResetContext.h"
#include "engine/scene/reanimator/LooseFrameStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "scratch_dir.h"
#include "support/headless_device.h"

namespace {

// A 2 x 2 24-bit bitmap and the same cut short.
std::string bitmap(bool whole) {
    std::string b = "BM";
    auto u32 = [&b](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto u16 = [&b](std::uint32_t v) {
        b += static_cast<char>(v & 0xff);
        b += static_cast<char>((v >> 8) & 0xff);
    };
    u32(54 + 16);
    u32(0);
    u32(54);
    u32(40);
    u32(2);
    u32(2);
    u16(1);
    u16(24);
    for (int i = 0; i < 6; ++i) u32(0);
    b += std::string(whole ? 16 : 5, '\x7f');
    return b;
}

std::string const & prefix() {
    static std::string const path = [] {
        std::string const dir = std::string(fuzz_scratch::directory()) + "/frames/";
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "frame.bmp", std::ios::binary) << bitmap(true);
        std::ofstream(dir + "bad.bmp", std::ios::binary) << bitmap(false);
        return dir;
    }();
    return path;
}

bool staysInside(std::string const & name) {
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos && name != "." &&
           name != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    IDirect3DDevice9 * device = headlessDevice();
    if (!device) std::abort();
    static CLostResetContext context(*device);
    std::istringstream list(std::string(reinterpret_cast<char const *>(data), size));
    reanimator::LooseFrameStream stream(context, list, prefix());
    if (stream.getFrameCount() != stream.getNames().size()) std::abort();
    for (std::string const & name : stream.getNames())
        if (name.empty() || name.find('\n') != std::string::npos) std::abort();

    int width = 0, height = 0;
    if (!stream.getNames().empty() && staysInside(stream.getNames()[0])) stream.getFrameInfo(width, height);
    unsigned const frames = stream.getFrameCount();
    for (unsigned i = 0; i < frames && i < 16; ++i) {
        if (!staysInside(stream.getNames()[i])) continue;
        if (IDirect3DTexture9 * texture = stream.loadFrame(static_cast<int>(i))) texture->Release();
    }
    // Past either end there is no frame.
    if (stream.loadFrame(-1) || stream.loadFrame(static_cast<int>(frames))) std::abort();
    return 0;
}
