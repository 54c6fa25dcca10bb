/*
 * Holds a bit table of line-of-sight answers between coarse ground cells at several eye heights,
 * and moves it between memory and disk. build fills the table by marching a sampled ray for every
 * ordered cell pair at each level. shrink folds the table to half the horizontal resolution, and
 * load and save read and write a six-byte tag, four one-byte dimensions and the raw bits. Every
 * method goes through bitIndex and setBit or the same byte layout, so the index order and the
 * least-significant-first bit order must stay the same everywhere.
 */
#include "engine/terrain/TerrainPVS.h"

#include "engine/resource/ResourceId.h"
#include "utils/InputFiles.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// Six bytes with no terminator; load compares and save writes exactly sizeof magic bytes, so its
// length is part of the file format.
char const magic[6] = {'T', 'E', 'R', 'P', 'V', 'S'};

// Owns one stdio handle: the destructor closes whatever close has not already taken, and copying
// is deleted so a handle is never closed twice. A null handle from a failed open is allowed and is
// checked through get.
class File {
public:
    File(std::string const & path, char const * mode) : mFile(std::fopen(path.c_str(), mode)) {}
    explicit File(std::FILE * file) : mFile(file) {}
    ~File() {
        if (mFile) std::fclose(mFile);
    }
    File(File const &) = delete;
    File & operator=(File const &) = delete;
    std::FILE * get() const { return mFile; }
    // Closes now; false when buffered data could not be written.
    bool close() {
        std::FILE * const file = mFile;
        mFile = nullptr;
        // Nulling the member first means the destructor will not close the handle again, even when
        // fclose reports a failure.
        return file && std::fclose(file) == 0;
    }

private:
    std::FILE * mFile;
};

// Bytes from the current position to the end of the file.
std::uint64_t bytesLeft(std::FILE * file) {
    // Measures by seeking to the end and back; any failing ftell or fseek yields 0, so a caller
    // comparing a needed size against it treats an unmeasurable file as too short.
    long const here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return 0;
    long const end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return end > here ? std::uint64_t(end - here) : 0;
}

}  // namespace

CTerrainPVS::CTerrainPVS() : mCellsX(0), mCellsZ(0), mLevels(0), mLevelStep(0) {}

CTerrainPVS::~CTerrainPVS() = default;

std::uint64_t CTerrainPVS::byteCount(std::uint64_t cellsX, std::uint64_t cellsZ, std::uint64_t levels) {
    // One bit per ordered cell pair per level, rounded up to whole bytes: 3 x 3 cells and 1 level
    // give 81 bits, and (81 + 7) / 8 = 11 bytes. build bounds the fourth powers before calling
    // this.
    return (cellsX * cellsX * cellsZ * cellsZ * levels + 7) / 8;
}

void CTerrainPVS::clear() {
    mCellsX = mCellsZ = mLevels = mLevelStep = 0;
    mBits.clear();
    // shrink_to_fit gives the memory back as well, so an emptied table holds no storage.
    mBits.shrink_to_fit();
}

std::uint64_t CTerrainPVS::bitIndex(int x1, int z1, int level, int x2, int z2) const {
    std::uint64_t const cx = std::uint64_t(mCellsX);
    std::uint64_t const cz = std::uint64_t(mCellsZ);
    // x2 varies fastest, then z2, x1, z1 and level. With 4 x 4 cells, level 0, observer (1, 0) and
    // target (2, 3): ((0 * 4 + 0) * 4 + 1) * 4 + 3 = 7, then 7 * 4 + 2 = 30, which is byte 3, bit
    // 6.
    return (((std::uint64_t(level) * cz + std::uint64_t(z1)) * cx + std::uint64_t(x1)) * cz + std::uint64_t(z2)) *
               cx +
           std::uint64_t(x2);
}

void CTerrainPVS::setBit(std::uint64_t index, bool visible) {
    // Bit index % 8 inside byte index / 8, least significant first; index 30 gives mask 1 << 6 in
    // byte 3.
    unsigned char const mask = static_cast<unsigned char>(1u << (index % 8));
    if (visible)
        mBits[index / 8] |= mask;
    else
        mBits[index / 8] &= static_cast<unsigned char>(~mask);
}

bool CTerrainPVS::isVisible(int x1, int z1, int level, int x2, int z2) const {
    // Every coordinate is range-checked, so an empty or unloaded table answers visible for any
    // question instead of indexing into mBits.
    if (x1 < 0 || x1 >= mCellsX || x2 < 0 || x2 >= mCellsX || z1 < 0 || z1 >= mCellsZ || z2 < 0 || z2 >= mCellsZ ||
        level < 0 || level >= mLevels)
        return true;
    std::uint64_t const index = bitIndex(x1, z1, level, x2, z2);
    return (mBits[index / 8] >> (index % 8)) & 1;
}

void CTerrainPVS::build(unsigned char const * groundHeights, unsigned char const * targetHeights, unsigned cellsX,
                        unsigned cellsZ, unsigned levels, unsigned levelStep) {
    // The bit count must fit 64 bits and the dimensions an int.
    double const estimate = double(cellsX) * cellsX * double(cellsZ) * cellsZ * double(levels);
    // These checks run before clear, so a rejected call leaves the old table as it was. The
    // estimate is taken in double so that it cannot wrap the way the 64-bit product below could.
    if (estimate > double(1ull << 62) || cellsX > 0x7fffffffu || cellsZ > 0x7fffffffu || levels > 0x7fffffffu ||
        levelStep > 0x7fffffffu)
        throw std::runtime_error("CTerrainPVS::build : dimensions too large");
    // Zero cells need no height arrays; otherwise both arrays must be given.
    if (cellsX > 0 && cellsZ > 0 && (!groundHeights || !targetHeights))
        throw std::runtime_error("CTerrainPVS::build : no heights");
    std::uint64_t const total = std::uint64_t(cellsX) * cellsX * cellsZ * cellsZ * levels;
    // From here the old table is gone; the new bits start at zero and the loops below write every
    // one of them.
    clear();
    mBits.assign(static_cast<std::size_t>(byteCount(cellsX, cellsZ, levels)), 0);
    mCellsX = static_cast<int>(cellsX);
    mCellsZ = static_cast<int>(cellsZ);
    mLevels = static_cast<int>(levels);
    mLevelStep = static_cast<int>(levelStep);

    std::FILE * log = std::fopen("./progress.log", "a+");
    if (log) {
        std::fprintf(log, "Total PVS cells to be processed: %ld \n", static_cast<long>(total));
        std::fprintf(log, "Starting processing...\n");
        std::fflush(log);
    }

    long processed = 0;
    int const cx = mCellsX;
    int const cz = mCellsZ;
    // Eye height for level n is (n + 1) * levelStep - 1, taken in 64 bits: a levelStep of 16 puts
    // level 0 at 15 and level 1 at 31.
    for (int level = 0; level < mLevels; ++level) {
        // The whole march is in float: a ray height computed from a float t in
        // double keeps t's rounding, and a line that just grazes a wall top
        // would drop a unit below it.
        float const eye = static_cast<float>(std::int64_t(level + 1) * mLevelStep - 1);
        for (int z1 = 0; z1 < cz; ++z1) {
            for (int x1 = 0; x1 < cx; ++x1) {
                for (int z2 = 0; z2 < cz; ++z2) {
                    for (int x2 = 0; x2 < cx; ++x2) {
                        std::uint64_t const index = bitIndex(x1, z1, level, x2, z2);
                        // Set first, so a pair counts as visible unless a sample proves it hidden;
                        // a cell always sees itself.
                        setBit(index, true);
                        if (x1 != x2 || z1 != z2) {
                            float const dx = static_cast<float>(x2 - x1);
                            float const dz = static_cast<float>(z2 - z1);
                            // One step per cell of distance, so a line three cells long samples t
                            // = 0, 1/3, 2/3 and onward while t stays at most 1. The floor of
                            // 0.0001 caps the sample count near ten thousand for very long lines.
                            float const dt = std::max(1.0f / std::sqrt(dx * dx + dz * dz), 0.0001f);
                            // The ray runs from the eye height to the target cell's target height,
                            // so a positive rise looks upward.
                            float const rise = static_cast<float>(targetHeights[x2 + z2 * cx]) - eye;
                            for (float t = 0.0f; t <= 1.0f; t += dt) {
                                // The sample cell is the truncated point on the segment, clamped
                                // into the grid. t = 0 samples the observer's own cell, so ground
                                // above the eye there hides every target.
                                int const sx = std::min(static_cast<int>(static_cast<float>(x1) + t * dx), cx - 1);
                                int const sz = std::min(static_cast<int>(static_cast<float>(z1) + t * dz), cz - 1);
                                float const climb = t * rise;  // no fused multiply-add: the same rounding everywhere
                                float const ray = std::trunc(eye + climb);
                                // With eye 15 and target height 30 the rise is 15; at t = 1/3 the
                                // ray is trunc(15 + 5) = 20, so a ground height of 21 in that
                                // sample cell hides the target and a height of 20 does not.
                                if (ray < static_cast<float>(groundHeights[sx + sz * cx])) {
                                    setBit(index, false);
                                    break;
                                }
                            }
                        }
                        // Every pair is counted, a cell with itself included, so the count climbs
                        // toward the total logged before the loops.
                        ++processed;
                        if (log && processed % 1000 == 0) {
                            std::fprintf(log, "Processed %ld  of total %ud PVS cells...\n", processed,
                                         static_cast<unsigned>(total));
                            std::fflush(log);
                        }
                    }
                }
            }
        }
    }
    if (log) std::fclose(log);
}

void CTerrainPVS::shrink() {
    // The fine table takes over the old bits by swap, so no copy is made; mLevels and mLevelStep
    // keep their values.
    CTerrainPVS fine;
    fine.mCellsX = mCellsX;
    fine.mCellsZ = mCellsZ;
    fine.mLevels = mLevels;
    fine.mBits.swap(mBits);

    mCellsX = fine.mCellsX / 2;
    // Integer halving drops an odd last row or column: 5 cells become 2, and fine column 4 is
    // never read.
    mCellsZ = fine.mCellsZ / 2;
    mBits.assign(static_cast<std::size_t>(byteCount(mCellsX, mCellsZ, mLevels)), 0);
    for (int level = 0; level < mLevels; ++level)
        for (int z1 = 0; z1 < mCellsZ; ++z1)
            for (int x1 = 0; x1 < mCellsX; ++x1)
                for (int z2 = 0; z2 < mCellsZ; ++z2)
                    for (int x2 = 0; x2 < mCellsX; ++x2) {
                        bool visible = false;
                        // Coarse cell (x, z) covers fine cells (2x + k % 2, 2z + k / 2) for k =
                        // 0..3, so up to four observers times four targets are tried, stopping at
                        // the first visible pair.
                        for (int fine1 = 0; fine1 < 4 && !visible; ++fine1)
                            for (int fine2 = 0; fine2 < 4 && !visible; ++fine2)
                                visible = fine.isVisible(2 * x1 + fine1 % 2, 2 * z1 + fine1 / 2, level,
                                                         2 * x2 + fine2 % 2, 2 * z2 + fine2 / 2);
                        // The new bits start at zero, so only visible pairs need writing.
                        if (visible) setBit(bitIndex(x1, z1, level, x2, z2), true);
                    }
}

bool CTerrainPVS::load(CResourceId const & id) {
    // Cleared first, so every early false return leaves an empty table that answers visible
    // everywhere.
    clear();
    if (id.getId().empty()) return false;
    File file(utils::open_for_reading(id.getId()));
    if (!file.get()) return false;
    char head[6];
    if (std::fread(head, 1, sizeof head, file.get()) != sizeof head || std::memcmp(head, magic, sizeof magic) != 0)
        return false;
    unsigned char dims[4];
    if (std::fread(dims, 1, sizeof dims, file.get()) != sizeof dims) return false;
    // Each dimension is a single byte, so the bit count is at most 255^4 * 255 and fits easily in
    // 64 bits.
    std::uint64_t const bytes = byteCount(dims[0], dims[1], dims[2]);
    // Nothing is allocated for bits the file does not hold.
    if (bytes > bytesLeft(file.get())) return false;
    std::vector<unsigned char> bits(static_cast<std::size_t>(bytes));
    // A zero byte count skips the read and loads an empty table that keeps the stored dimensions.
    if (bytes > 0 && std::fread(bits.data(), 1, bits.size(), file.get()) != bits.size()) return false;
    // Members change only after every read has succeeded.
    mCellsX = dims[0];
    mCellsZ = dims[1];
    mLevels = dims[2];
    mLevelStep = dims[3];
    mBits.swap(bits);
    return true;
}

bool CTerrainPVS::save(CResourceId const & id) const {
    // An empty bit table, as left by a failed load or a build with zero levels, is never written.
    if (mBits.empty() || id.getId().empty()) return false;
    // The header stores each dimension in one byte.
    for (int dimension : {mCellsX, mCellsZ, mLevels, mLevelStep})
        if (dimension < 0 || dimension > 255) return false;
    File file(platform::win32::hostPath(id.getId()), "wb");
    if (!file.get()) return false;
    unsigned char const dims[4] = {static_cast<unsigned char>(mCellsX), static_cast<unsigned char>(mCellsZ),
                                   static_cast<unsigned char>(mLevels), static_cast<unsigned char>(mLevelStep)};
    bool const written = std::fwrite(magic, 1, sizeof magic, file.get()) == sizeof magic &&
                         std::fwrite(dims, 1, sizeof dims, file.get()) == sizeof dims &&
                         std::fwrite(mBits.data(), 1, mBits.size(), file.get()) == mBits.size();
    // close runs whether or not the writes succeeded, and a failure while flushing on close also
    // makes the save return false.
    return file.close() && written;
}
