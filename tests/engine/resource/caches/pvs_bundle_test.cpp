// The visibility-table cache: tables read from disk behind the prefix, and
// a table that cannot be read cached empty, so it is reported once.
#include "support/caches_fixture.h"

#include "engine/resource/PrecacheIterator.h"
#include "engine/resource/PVSBundle.h"
#include "engine/terrain/TerrainPVS.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using cachestest::EngineCacheTest;

class PVSBundle : public EngineCacheTest {
protected:
    // The base fixture's teardown is extended so the PVS cache is destroyed between tests as well.
    void destroyCaches() override {
        EngineCacheTest::destroyCaches();
        cachetest::destroyInstance<CPVSBundle>();
    }
};

// 2 x 2 cells, 1 level, eye step 4: 16 bits, of which bit 0 (cell 0,0 sees
// itself) and bit 15 are set.
std::string const kTable = std::string("TERPVS") + '\x02' + '\x02' + '\x01' + '\x04' + '\x01' + '\x80';

TEST_F(PVSBundle, LoadsTablesBehindItsPrefix) {
    writeFile("maps/pvs/hills.pvs", kTable);
    ChannelCapture resource("resource");
    CPVSBundle::init(*device, "maps/pvs/");
    CTerrainPVS * pvs = CPVSBundle::instance().getResourceById(CResourceId("hills.pvs"));
    ASSERT_NE(pvs, nullptr);
    EXPECT_EQ(pvs->getCellsX(), 2);
    EXPECT_EQ(pvs->getLevels(), 1);
    // Bit 0 is cell (0,0) seeing (0,0); the pair (0,0) to (1,0) is clear.
    EXPECT_TRUE(pvs->isVisible(0, 0, 0, 0, 0));
    EXPECT_FALSE(pvs->isVisible(0, 0, 0, 1, 0));
    // With 4 cells and 16 bits, bit 15 is the last cell seeing itself (3 * 4 + 3), here cell
    // (1,1).
    EXPECT_TRUE(pvs->isVisible(1, 1, 0, 1, 1));
    EXPECT_EQ(CPVSBundle::instance().getResourceById(CResourceId("HILLS.pvs")), pvs);
    // Each table adds a "P <id>" line.
    EXPECT_EQ(recorded(), "P hills.pvs\n");
    EXPECT_EQ(resource.text(), "resource> PVS file 'hills.pvs' loaded successfully\n");
}

TEST_F(PVSBundle, AnUnreadableTableIsCachedEmptyAndReportedOnce) {
    // Eleven of the twelve bytes: the header is whole but the bit byte is missing.
    writeFile("pvs/cut.pvs", kTable.substr(0, 11));
    // Same dimensions and bits, but the first six bytes do not match.
    writeFile("pvs/wrong.pvs", "TERPVX" + kTable.substr(6));
    CPVSBundle::init(*device, "pvs/");
    for (char const * id : {"missing.pvs", "cut.pvs", "wrong.pvs"}) {
        ChannelCapture resource("resource");
        CTerrainPVS * pvs = CPVSBundle::instance().getResourceById(CResourceId(id));
        ASSERT_NE(pvs, nullptr) << id;
        // A failed read still returns a table, with no bits, and it reports every pair as visible.
        EXPECT_TRUE(pvs->getBits().empty()) << id;
        EXPECT_TRUE(pvs->isVisible(0, 0, 0, 1, 1)) << id;
        EXPECT_EQ(CPVSBundle::instance().getResourceById(CResourceId(id)), pvs) << id;
        // The capture is made new for each id and holds one line, so the second lookup reuses the
        // empty table without logging again.
        EXPECT_EQ(resource.text(), std::string("resource> Failed to load PVS file pvs/") + id +
                                       ", will generate pvs data automatically...\n");
    }
    // Failed tables are recorded like good ones.
    EXPECT_EQ(recorded(), "P missing.pvs\nP cut.pvs\nP wrong.pvs\n");
}

TEST_F(PVSBundle, TablesAreSharedThroughTheirCount) {
    writeFile("pvs/a.pvs", kTable);
    CPVSBundle::init(*device, "pvs/");
    CTerrainPVS * pvs = CPVSBundle::instance().getResourceById(CResourceId("a.pvs"));
    pvs->incRef();  // the terrain keeps it
    // The reject drops the cache's count; the terrain's reference keeps the table alive and
    // readable.
    CPVSBundle::instance().rejectResource(CResourceId("a.pvs"));
    EXPECT_EQ(pvs->getRefCount(), 1);
    EXPECT_TRUE(pvs->isVisible(0, 0, 0, 0, 0));
    pvs->release();

    CPVSBundle::instance().getResourceById(CResourceId("a.pvs"));
    ChannelCapture resource("resource");
    cachetest::destroyInstance<CPVSBundle>();
    // Destroying the cache logs one line even with a table still loaded.
    EXPECT_EQ(resource.text(), "resource> PVS bundle destroyed\n");
}

TEST_F(PVSBundle, APreloadListFetchesTables) {
    writeFile("pvs/a.pvs", kTable);
    CPVSBundle::init(*device, "pvs/");
    std::istringstream list("P a.pvs\n");
    CResourcePreload::PrecacheIterator it(list);
    // A "P" line in a preload list is fetched through the PVS cache.
    it.fetch();
    EXPECT_NE(CPVSBundle::instance().findResource(CResourceId("a.pvs")), nullptr);
}

}  // namespace
