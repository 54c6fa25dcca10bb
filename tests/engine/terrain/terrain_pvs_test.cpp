// Visibility tables: the bit layout, building with lines of sight, the
// progress log, shrinking, and the "TERPVS" file.
#include "support/temp_dir.h"
#include "support/volume_writer.h"

#include "engine/resource/ResourceId.h"
#include "engine/resource/ResourcePrefix.h"
#include "engine/terrain/TerrainPVS.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string header(int cellsX, int cellsZ, int levels, int levelStep) {
    return std::string("TERPVS") + char(cellsX) + char(cellsZ) + char(levels) + char(levelStep);
}

void writeFile(std::string const & path, std::string const & bytes) { std::ofstream(path, std::ios::binary) << bytes; }

bool load(CTerrainPVS & pvs, std::string const & path) { return pvs.load(CResourceId(path)); }

// Bit k of an all-clear table of the given dimensions set.
std::string tableWithBit(int cellsX, int cellsZ, int levels, std::uint64_t bit) {
    std::string bytes(static_cast<std::size_t>(CTerrainPVS::byteCount(cellsX, cellsZ, levels)), '\0');
    bytes[bit / 8] = char(1 << (bit % 8));
    return header(cellsX, cellsZ, levels, 1) + bytes;
}

void expectEmpty(CTerrainPVS const & pvs) {
    EXPECT_EQ(pvs.getCellsX(), 0);
    EXPECT_EQ(pvs.getCellsZ(), 0);
    EXPECT_EQ(pvs.getLevels(), 0);
    EXPECT_TRUE(pvs.getBits().empty());
    EXPECT_TRUE(pvs.isVisible(0, 0, 0, 0, 0));
}

class VisibilityTable : public ::testing::Test {
protected:
    vfs_test::ScratchDirectory scratch;  // the working directory: progress.log lands here
};

TEST_F(VisibilityTable, BitsAreReadInIndexOrderLowestBitFirst) {
    // 2 x 2 cells, one level: 16 bits; bits 0, 6 and 15 set.
    writeFile("small.pvs", header(2, 2, 1, 9) + "\x41\x80");
    CTerrainPVS pvs;
    ASSERT_TRUE(load(pvs, "small.pvs"));
    EXPECT_EQ(pvs.getCellsX(), 2);
    EXPECT_EQ(pvs.getCellsZ(), 2);
    EXPECT_EQ(pvs.getLevels(), 1);
    EXPECT_EQ(pvs.getLevelStep(), 9);
    EXPECT_EQ(pvs.getBits().size(), 2u);
    struct Case {
        int x1, z1, level, x2, z2;
        bool visible;
    };
    Case const cases[] = {
        {0, 0, 0, 0, 0, true},   // bit 0
        {1, 0, 0, 0, 0, false},  // bit 4
        {1, 0, 0, 0, 1, true},   // bit 6: z1 0, x1 1, z2 1, x2 0
        {1, 1, 0, 1, 1, true},   // bit 15
        {1, 1, 0, 0, 1, false},  // bit 14
        // Outside the table: visible.
        {-1, 0, 0, 0, 0, true},
        {0, 2, 0, 0, 0, true},
        {0, 0, 1, 1, 1, true},
        {0, 0, -1, 1, 1, true},
        {1, 1, 0, 2, 1, true},
    };
    for (Case const & c : cases)
        EXPECT_EQ(pvs.isVisible(c.x1, c.z1, c.level, c.x2, c.z2), c.visible)
            << c.x1 << "," << c.z1 << " " << c.level << " " << c.x2 << "," << c.z2;
}

TEST_F(VisibilityTable, LinesOfSightStopAtHigherGround) {
    // Three cells in a row; the middle one 50 high.
    unsigned char const ground[3] = {0, 50, 0};
    unsigned char const target[3] = {0, 0, 0};
    struct Case {
        unsigned levelStep;
        bool farSideVisible;
    };
    // Eye 109: the line is 54 high over the wall; eye 99: 49, below it.
    Case const cases[] = {{110, true}, {100, false}};
    for (Case const & c : cases) {
        CTerrainPVS pvs;
        pvs.build(ground, target, 3, 1, 1, c.levelStep);
        EXPECT_EQ(pvs.getLevelStep(), int(c.levelStep));
        EXPECT_EQ(pvs.isVisible(0, 0, 0, 2, 0), c.farSideVisible) << c.levelStep;
        EXPECT_EQ(pvs.isVisible(2, 0, 0, 0, 0), c.farSideVisible) << c.levelStep;
        EXPECT_TRUE(pvs.isVisible(1, 0, 0, 1, 0));
        // The wall itself stands above its own target height.
        EXPECT_FALSE(pvs.isVisible(0, 0, 0, 1, 0));
        EXPECT_TRUE(pvs.isVisible(1, 0, 0, 0, 0));
    }
}

TEST_F(VisibilityTable, ALineThatGrazesAWallTopExactlyIsNotBlocked) {
    // Four cells in a row, the second a wall 6 high; eye 9, targets on the
    // ground. From cell 0 to cell 3 the march samples the wall at t = 1/3,
    // where the line is exactly 9 - 9/3 = 6 high: not below the wall.
    unsigned char const ground[4] = {0, 6, 0, 0};
    unsigned char const target[4] = {0, 0, 0, 0};
    CTerrainPVS pvs;
    pvs.build(ground, target, 4, 1, 1, 10);
    EXPECT_TRUE(pvs.isVisible(0, 0, 0, 3, 0));
    // From cell 3 back to 0 the wall is met at t = 2/3, 3 high: blocked.
    EXPECT_FALSE(pvs.isVisible(3, 0, 0, 0, 0));
    // Bits by observer, target cells lowest first: 0 sees 0 and 3 (the wall
    // at 1 and the line to 2 at 4.5 are below 6); 1 (on the wall) sees all;
    // 2 and 3 see only 2 and 3.
    ASSERT_TRUE(pvs.save(CResourceId("graze.pvs")));
    EXPECT_EQ(readAll("graze.pvs"), header(4, 1, 1, 10) + "\xf9\xcc");
}

TEST_F(VisibilityTable, FlatGroundSeesEverythingAndTheBuildLogsItsProgress) {
    std::vector<unsigned char> const zero(36, 0);
    CTerrainPVS pvs;
    pvs.build(zero.data(), zero.data(), 6, 6, 1, 4);
    ASSERT_EQ(pvs.getBits().size(), 162u);  // 1296 bits
    for (unsigned char byte : pvs.getBits()) EXPECT_EQ(byte, 0xff);
    std::string const first = "Total PVS cells to be processed: 1296 \n"
                              "Starting processing...\n"
                              "Processed 1000  of total 1296d PVS cells...\n";
    EXPECT_EQ(readAll("progress.log"), first);
    // A second build appends.
    pvs.build(zero.data(), zero.data(), 1, 1, 2, 4);
    EXPECT_EQ(readAll("progress.log"), first + "Total PVS cells to be processed: 2 \nStarting processing...\n");
    EXPECT_EQ(pvs.getBits(), std::vector<unsigned char>{0x03});
}

TEST_F(VisibilityTable, SavedFilesHoldTheHeaderAndTheBitsAndLoadBack) {
    unsigned char const ground[4] = {0, 200, 0, 0};
    unsigned char const target[4] = {0, 0, 0, 0};
    CTerrainPVS built;
    built.build(ground, target, 2, 2, 1, 7);
    // Cell (1, 0) stands 200 high, above every eye: it sees only itself and
    // only lines that end on it are blocked (diagonal marches stop short of
    // their target). Bits by observer (0,0) (1,0) (0,1) (1,1), 4 each.
    std::string const bits = "\x2d\xdf";
    ASSERT_TRUE(built.save(CResourceId("table.pvs")));
    EXPECT_EQ(readAll("table.pvs"), header(2, 2, 1, 7) + bits);
    EXPECT_EQ(std::filesystem::file_size("table.pvs"), 12u);

    CTerrainPVS loaded;
    ASSERT_TRUE(load(loaded, "table.pvs"));
    EXPECT_EQ(loaded.getBits(), built.getBits());
    EXPECT_EQ(loaded.getLevelStep(), 7);
    EXPECT_FALSE(loaded.isVisible(0, 0, 0, 1, 0));
    EXPECT_TRUE(loaded.isVisible(1, 0, 0, 1, 0));
    EXPECT_FALSE(loaded.isVisible(1, 0, 0, 0, 1));
}

TEST_F(VisibilityTable, SaveAndLoadResolveTheIdTheSameWay) {
    std::filesystem::create_directories("prefix");
    global::setGlobalResourcePrefix("prefix/");
    std::vector<unsigned char> const zero(4, 0);
    CTerrainPVS pvs;
    pvs.build(zero.data(), zero.data(), 2, 2, 1, 1);
    bool const saved = pvs.save(CResourceId("same.pvs"));
    global::setGlobalResourcePrefix("");
    ASSERT_TRUE(saved);
    CTerrainPVS back;
    EXPECT_TRUE(load(back, "same.pvs"));
    EXPECT_FALSE(std::filesystem::exists("prefix/same.pvs"));
}

TEST_F(VisibilityTable, ShrinkingKeepsAPairVisibleWhenAnyFinePairIs) {
    auto bit = [](int x1, int z1, int x2, int z2) { return std::uint64_t(((z1 * 3 + x1) * 3 + z2) * 3 + x2); };
    // 3 x 3 cells: only the fine pair (1, 0) -> (0, 1) is visible.
    std::uint64_t const fine = bit(1, 0, 0, 1);
    writeFile("one.pvs", tableWithBit(3, 3, 1, fine));
    CTerrainPVS pvs;
    ASSERT_TRUE(load(pvs, "one.pvs"));
    ASSERT_FALSE(pvs.isVisible(0, 0, 0, 0, 0));
    pvs.shrink();
    EXPECT_EQ(pvs.getCellsX(), 1);
    EXPECT_EQ(pvs.getCellsZ(), 1);
    EXPECT_EQ(pvs.getLevels(), 1);
    EXPECT_EQ(pvs.getLevelStep(), 1);
    EXPECT_EQ(pvs.getBits(), std::vector<unsigned char>{0x01});

    // A pair in the dropped last column leaves nothing visible.
    std::uint64_t const dropped = bit(2, 0, 0, 0);
    writeFile("edge.pvs", tableWithBit(3, 3, 1, dropped));
    ASSERT_TRUE(load(pvs, "edge.pvs"));
    pvs.shrink();
    EXPECT_EQ(pvs.getBits(), std::vector<unsigned char>{0x00});
}

TEST_F(VisibilityTable, AFailedLoadLeavesAnEmptyAllVisibleTable) {
    writeFile("good.pvs", header(2, 2, 1, 1) + std::string("\0\0", 2));
    struct Case {
        char const * what;
        std::string path;
        std::string bytes;  // written unless empty
    };
    Case const cases[] = {
        {"no id", "", ""},
        {"no file", "missing.pvs", ""},
        {"another magic", "magic.pvs", "TERPVX\x02\x02\x01\x01\xff\xff"},
        {"a short header", "short.pvs", "TERPVS\x02\x02"},
        {"bits cut short", "cut.pvs", header(2, 2, 1, 1) + "\xff"},
        {"a table far larger than the file", "huge.pvs", header(255, 255, 255, 255) + "\xff\xff"},
    };
    for (Case const & c : cases) {
        if (!c.bytes.empty()) writeFile(c.path, c.bytes);
        CTerrainPVS pvs;
        ASSERT_TRUE(load(pvs, "good.pvs"));
        EXPECT_FALSE(pvs.isVisible(0, 0, 0, 0, 0));
        EXPECT_FALSE(load(pvs, c.path)) << c.what;
        expectEmpty(pvs);
    }
}

TEST_F(VisibilityTable, SavesThatCannotBeRightAreRefused) {
    CTerrainPVS empty;
    EXPECT_FALSE(empty.save(CResourceId("empty.pvs")));
    EXPECT_FALSE(std::filesystem::exists("empty.pvs"));

    std::vector<unsigned char> const zero(1, 0);
    CTerrainPVS tall;
    tall.build(zero.data(), zero.data(), 1, 1, 1, 300);  // a level step no byte holds
    EXPECT_FALSE(tall.save(CResourceId("tall.pvs")));
    EXPECT_FALSE(std::filesystem::exists("tall.pvs"));

    CTerrainPVS small;
    small.build(zero.data(), zero.data(), 1, 1, 1, 3);
    EXPECT_FALSE(small.save(CResourceId("")));
    EXPECT_FALSE(small.save(CResourceId("no/such/dir/t.pvs")));
    EXPECT_TRUE(small.save(CResourceId("ok.pvs")));
}

TEST_F(VisibilityTable, ATableLivesUntilItsLastReference) {
    CTerrainPVS * pvs = new CTerrainPVS;
    EXPECT_EQ(pvs->getRefCount(), 1);
    pvs->incRef();
    EXPECT_EQ(pvs->release(), 1);
    EXPECT_EQ(pvs->release(), 0);  // deleted
}

}  // namespace
