// Loads arbitrary bytes as a visibility table and asks it questions. A file
// that does not load is fine, but it must leave an empty table; crashes,
// hangs, out-of-bounds reads and allocations the file cannot back are not.
#include "engine/resource/ResourceId.h"
#include "engine/terrain/TerrainPVS.h"

#include "input_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    std::string const path = fuzz_input::writeFile("pvs", data, size);
    if (path.empty()) return 0;

    CTerrainPVS * pvs = new CTerrainPVS;
    bool const loaded = pvs->load(CResourceId(path));
    if (!loaded && (pvs->getCellsX() != 0 || !pvs->getBits().empty())) std::abort();
    if (loaded && pvs->getBits().size() != CTerrainPVS::byteCount(pvs->getCellsX(), pvs->getCellsZ(), pvs->getLevels()))
        std::abort();
    // Every cell pair of the first level and a few outside the table.
    int const cx = pvs->getCellsX();
    int const cz = pvs->getCellsZ();
    if (std::uint64_t(cx) * cx * cz * cz <= 65536) {
        for (int z1 = 0; z1 < cz; ++z1)
            for (int x1 = 0; x1 < cx; ++x1)
                for (int z2 = 0; z2 < cz; ++z2)
                    for (int x2 = 0; x2 < cx; ++x2) pvs->isVisible(x1, z1, 0, x2, z2);
    }
    if (!pvs->isVisible(-1, 0, 0, 0, 0) || !pvs->isVisible(cx, 0, 0, 0, 0) ||
        !pvs->isVisible(0, 0, pvs->getLevels(), 0, 0))
        std::abort();
    // Small tables also shrink.
    if (std::uint64_t(cx) * cx * cz * cz * pvs->getLevels() <= 65536) pvs->shrink();
    pvs->release();
    return 0;
}
