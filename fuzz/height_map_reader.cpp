// Reads arbitrary bytes as a 16-bit height-map payload and, when it reads,
// loads the map into a height grid and asks it about the ground. The first
// byte chooses a plain or a compressed payload; the rest is the payload.
// Errors are fine; crashes, hangs, out-of-bounds reads and allocations the
// data cannot back are not.
#include "brelix_fuzz.h"
#include "engine/terrain/HeightMap.h"
#include "engine/terrain/HeightMap16.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    if (size == 0) return 0;
    std::unique_ptr<SHeightMap16Desc> desc;
    try {
        desc = SHeightMap16Reader(brelix_fuzz::payloadStream(data, size)).read();
    } catch (std::runtime_error const &) {
        return 0;
    }
    if (desc->width == 0 || desc->height == 0 || desc->heights.size() != std::size_t(desc->width) * desc->height)
        std::abort();
    // Small maps only from here: the grid work grows with the samples.
    if (desc->heights.size() > 4096) return 0;
    desc->flipVertical();
    desc->flipHorizontal();
    std::unique_ptr<SHeightMap16Desc> resampled = desc->resample(desc->width / 2 + 1, desc->height / 2 + 1);
    CHeightMap map;
    map.loadHeightMapFromRaw16(*resampled);
    map.generateNormals(10.0f, 100.0f, 10.0f, 4);
    D3DXVECTOR3 out;
    for (float x : {-1e30f, -3.0f, 0.0f, 0.5f, 7.25f, 1e30f}) {
        map.projectDown(D3DXVECTOR3(x, 0.0f, x * 0.5f), out);
        map.projectDownBound(D3DXVECTOR3(x, 0.0f, -x), out);
    }
    return 0;
}
