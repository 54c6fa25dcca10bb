#pragma once
// A potentially-visible set over a coarse grid of ground cells: for an
// observer in one cell at one of several eye heights, one bit per target
// cell says whether the target can be seen. Built offline, reduced, saved
// and loaded as a "TERPVS" file.
//
// Bit index of (x1, z1, level, x2, z2): ((((level * cellsZ + z1) * cellsX +
// x1) * cellsZ + z2) * cellsX + x2), least significant bit first in each
// byte; a set bit means visible.
#include "utils/RefCount.h"

#include <cstdint>
#include <vector>

class CResourceId;

class CTerrainPVS : public utils::ref_count {
public:
    // An empty table: every question is answered "visible".
    CTerrainPVS();
    ~CTerrainPVS() override;
    CTerrainPVS(CTerrainPVS const &) = delete;
    CTerrainPVS & operator=(CTerrainPVS const &) = delete;

    // Reads the file the id names. Any failure leaves an empty table and
    // returns false.
    bool load(CResourceId const & id);
    // Writes the table to the file the id names, resolved as load resolves
    // it. False when there is nothing to write, a dimension does not fit a
    // byte, or the file cannot be written whole.
    bool save(CResourceId const & id) const;
    // True whenever an index lies outside the table.
    bool isVisible(int x1, int z1, int level, int x2, int z2) const;
    // Marches a line of sight from every cell at each eye height
    // ((level + 1) * levelStep - 1) to the target height of every other
    // cell; both arrays hold a byte per cell (x + z * cellsX). Progress
    // goes to "./progress.log".
    void build(unsigned char const * groundHeights, unsigned char const * targetHeights, unsigned cellsX,
               unsigned cellsZ, unsigned levels, unsigned levelStep);
    // Halves the horizontal resolution: a coarse pair is visible when any of
    // its sixteen fine pairs is.
    void shrink();

    int getCellsX() const { return mCellsX; }
    int getCellsZ() const { return mCellsZ; }
    int getLevels() const { return mLevels; }
    int getLevelStep() const { return mLevelStep; }
    std::vector<unsigned char> const & getBits() const { return mBits; }

    // (cellsX² * cellsZ² * levels + 7) / 8
    static std::uint64_t byteCount(std::uint64_t cellsX, std::uint64_t cellsZ, std::uint64_t levels);

private:
    std::uint64_t bitIndex(int x1, int z1, int level, int x2, int z2) const;
    void setBit(std::uint64_t index, bool visible);
    void clear();

    int mCellsX;
    int mCellsZ;
    int mLevels;
    int mLevelStep;
    std::vector<unsigned char> mBits;
};
