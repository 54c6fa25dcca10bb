// Named per-frame statistics: what each kind makes of its values, how the
// registry sums, flushes and prints them, and who owns the data.
#include "engine/console/Console.h"
#include "engine/stats/Statistics.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace debug;

// Console lines of the registry land here.
struct CapturedLines : con::IConsoleRenderingContext {
    void write(std::string const & text) override { lines += text; }
    std::string lines;
};

// A statistic that notes what the registry does with it.
struct Probe : IStatisticData {
    explicit Probe(int * destroyed) : destroyed(destroyed) {}
    ~Probe() override { ++*destroyed; }
    void reset() override {}
    std::string toString() override { return "probe"; }
    void nextFrame() override { ++frames; }
    void processValue(std::int64_t value) override { values.push_back(value); }
    int * destroyed;
    int frames = 0;
    std::vector<std::int64_t> values;
};

// Registers statistics in the process-wide registry and removes them again,
// so each test sees only its own.
class StatisticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        sink().lines.clear();
        con::CConsole::getConsole()->setDefaultRenderingContext(sink());
    }
    void TearDown() override {
        for (char const * name : added)
            stats().removeStatistic(name);
    }
    template <class T>
    T & add(char const * name, T * data, int group = 1, bool visible = true) {
        stats().addStatistic(name, *data, group, visible);
        added.push_back(name);
        return *data;
    }
    static CStatistics & stats() { return *CStatistics::createInstance(); }
    static CapturedLines & sink() {
        static CapturedLines lines;
        return lines;
    }
    std::vector<char const *> added;
};

TEST(StatisticData, CountedKeepsTheLatestValueOfZeroOrMore) {
    CCountedStatisticData draws("draws");
    EXPECT_EQ(draws.toString(), "draws no data.");
    draws.processValue(5);
    draws.processValue(-3);
    draws.nextFrame();
    EXPECT_EQ(draws.toString(), "draws5");
    draws.processValue(5000000000LL);
    EXPECT_EQ(draws.toString(), "draws5000000000");
    draws.processValue(0);
    EXPECT_EQ(draws.toString(), "draws0");
    draws.reset();
    EXPECT_EQ(draws.toString(), "draws no data.");

    CCountedStatisticData copy(draws);
    copy.processValue(7);
    EXPECT_EQ(copy.toString(), "draws7");
    EXPECT_EQ(draws.toString(), "draws no data.");
}

TEST(StatisticData, StandardFollowsMinimumMaximumAndCurrent) {
    CStandardStatisticData patches("patches", 10);
    EXPECT_EQ(patches.toString(), "patches no data.");
    patches.processValue(-1);
    patches.nextFrame();
    EXPECT_EQ(patches.toString(), "patches no data.");

    patches.processValue(40);
    patches.nextFrame();
    EXPECT_EQ(patches.toString(), "patches Min: 40  Max: 40  Average: 0.000  Current: 40");
    patches.processValue(10);
    patches.nextFrame();
    patches.processValue(70);
    patches.nextFrame();
    EXPECT_EQ(patches.toString(), "patches Min: 10  Max: 70  Average: 0.000  Current: 70");
    // A frame without data zeroes the current value only.
    patches.processValue(-1);
    patches.nextFrame();
    EXPECT_EQ(patches.toString(), "patches Min: 10  Max: 70  Average: 0.000  Current: 0");

    patches.reset();
    EXPECT_EQ(patches.toString(), "patches no data.");
    patches.processValue(20);
    EXPECT_EQ(patches.toString(), "patches Min: 20  Max: 20  Average: 0.000  Current: 20");
}

TEST(StatisticData, AverageCoversEachCompletePeriod) {
    CStandardStatisticData load("load", 10);
    // Frames 1..10 bring 1..10 (sum 55); the average appears on the tenth.
    for (int frame = 1; frame <= 10; ++frame) {
        load.processValue(frame);
        load.nextFrame();
        if (frame < 10) {
            EXPECT_NE(load.toString().find("Average: 0.000"), std::string::npos) << frame;
        }
    }
    EXPECT_NE(load.toString().find("Average: 5.500"), std::string::npos) << load.toString();
    // It holds through the next period, frames without data counting as 0.
    for (int frame = 0; frame < 9; ++frame) {
        load.processValue(frame < 5 ? 100 : -1);
        load.nextFrame();
        EXPECT_NE(load.toString().find("Average: 5.500"), std::string::npos) << frame;
    }
    load.processValue(-1);
    load.nextFrame();
    EXPECT_NE(load.toString().find("Average: 50.000"), std::string::npos) << load.toString();
}

TEST(StatisticData, EachKindShowsItsOwnUnits) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);

    CFrameRateStatisticData fps("fps", 2);
    fps.processValue(60000);
    fps.processValue(30500);
    fps.nextFrame();
    fps.nextFrame();
    EXPECT_EQ(fps.toString(), "fps Min: 30.50 FPS  Max: 60.00 FPS  Average: 45.25 FPS  Current: 30.50 FPS");

    CMemoryStatisticData heap("heap", 1);
    heap.processValue(2048);
    heap.nextFrame();
    EXPECT_EQ(heap.toString(), "heap Min:  2.00 kb  Max:  2.00 kb  Average:  2.00 kb  Current:  2.00 kb");

    CPerformanceCountedStatisticData update("update", 1);
    update.processValue(frequency.QuadPart / 4);  // a quarter of a second
    update.nextFrame();
    EXPECT_EQ(update.toString(),
              "update Min: 250.000 ms  Max: 250.000 ms  Average: 250.000 ms  Current: 250.000 ms");

    CCountedMemoryStatisticData textures("textures");
    EXPECT_EQ(textures.toString(), "textures no data.");
    textures.processValue(3 * 1048576);
    EXPECT_EQ(textures.toString(), "textures 3.0000 Mb");
}

TEST_F(StatisticsTest, MemoryCounterSumsContributionsOfAFrame) {
    static char const name[] = "texture_memory";
    CCountedMemoryStatisticData & counter = add(name, new CCountedMemoryStatisticData(name));
    stats().processValue(name, 3 * 1048576);
    stats().flush(1);
    EXPECT_EQ(counter.toString(), "texture_memory 3.0000 Mb");

    // Freed bytes first, then allocated ones: both count.
    stats().processValue(name, -1048576);
    stats().processValue(name, 524288);
    stats().flush(1);
    EXPECT_EQ(counter.toString(), "texture_memory 2.5000 Mb");

    stats().processValue(name, 1000 - 2621440);
    stats().processValue(name, -400);
    stats().flush(1);
    EXPECT_EQ(counter.toString(), "texture_memory 0.0006 Mb");  // 600 bytes

    // More freed than held stops at zero.
    stats().processValue(name, -5000);
    stats().flush(1);
    EXPECT_EQ(counter.toString(), "texture_memory 0.0000 Mb");
}

TEST_F(StatisticsTest, MemoryCounterWithoutContributionIsUnchanged) {
    // 53 bytes show as 0.0001 Mb and 52 as 0.0000, so a lost byte shows.
    static char const name[] = "mesh_memory";
    CCountedMemoryStatisticData & counter = add(name, new CCountedMemoryStatisticData(name));
    stats().flush(1);
    EXPECT_EQ(counter.toString(), "mesh_memory no data.");

    // Freeing from an empty counter leaves it empty.
    stats().processValue(name, -400);
    stats().flush(1);
    EXPECT_EQ(counter.toString(), "mesh_memory no data.");

    // The empty marker is not part of the first sum.
    stats().processValue(name, 53);
    stats().flush(1);
    EXPECT_EQ(counter.toString(), "mesh_memory 0.0001 Mb");

    for (int frame = 0; frame < 3; ++frame)
        stats().flush(1);
    EXPECT_EQ(counter.toString(), "mesh_memory 0.0001 Mb");

    // A single freed byte is a real contribution.
    stats().processValue(name, -1);
    stats().flush(1);
    EXPECT_EQ(counter.toString(), "mesh_memory 0.0000 Mb");
}

TEST_F(StatisticsTest, FlushPassesTheFramesSumOrNothingMarker) {
    static char const name[] = "draw_calls";
    static char const sameText[] = "draw_calls";
    static char const other[] = "other_group";
    // Outlives the test body: the fixture removes the probes after it.
    static int destroyed;
    destroyed = 0;
    Probe & probe = add(name, new Probe(&destroyed));
    Probe & elsewhere = add(other, new Probe(&destroyed), 2);

    stats().processValue(name, 3);
    stats().processValue(name, 4);
    stats().processValue(sameText, 100);  // equal text, other pointer
    stats().processValue("never_registered", 1);
    processCounted(name, 50);             // marks only
    stats().flush(1);
    stats().flush(1);
    EXPECT_EQ(probe.values, (std::vector<std::int64_t>{7, -1}));
    EXPECT_EQ(probe.frames, 2);
    EXPECT_TRUE(elsewhere.values.empty());

    stats().processValue(other, 5);
    stats().flush(2);
    EXPECT_EQ(elsewhere.values, std::vector<std::int64_t>{5});
    EXPECT_EQ(probe.frames, 2);
}

TEST_F(StatisticsTest, CountedAndStandardThroughTheRegistry) {
    static char const counted[] = "loaded_textures";
    static char const standard[] = "terrain_patches";
    CCountedStatisticData & textures = add(counted, new CCountedStatisticData(counted), 2);
    CStandardStatisticData & patches = add(standard, new CStandardStatisticData(standard, 10), 2);
    stats().processValue(counted, 12);
    stats().processValue(standard, 30);
    stats().flush(2);
    stats().flush(2);
    EXPECT_EQ(textures.toString(), "loaded_textures12");
    EXPECT_EQ(patches.toString(), "terrain_patches Min: 30  Max: 30  Average: 0.000  Current: 0");
}

TEST_F(StatisticsTest, RegistryOwnsAndDeletesItsData) {
    static char const name[] = "owned";
    static char const twice[] = "owned_twice";
    // Outlives the test body: the fixture removes the probes after it.
    static int destroyed;
    destroyed = 0;
    Probe * first = new Probe(&destroyed);
    add(name, first);

    // Re-adding the same object under its own name keeps it alive.
    add(name, first, 3, false);
    EXPECT_EQ(destroyed, 0);
    stats().processValue(name, 9);
    stats().flush(3);
    EXPECT_EQ(first->values, std::vector<std::int64_t>{9});

    // The same object under a second name is shared, not owned twice.
    add(twice, first);
    stats().removeStatistic(name);
    EXPECT_EQ(destroyed, 0);
    stats().removeStatistic(twice);
    EXPECT_EQ(destroyed, 1);

    // Replacing with another object deletes the old one.
    add(name, new Probe(&destroyed));
    add(name, new Probe(&destroyed));
    EXPECT_EQ(destroyed, 2);
    stats().removeStatistic(name);
    EXPECT_EQ(destroyed, 3);
    stats().removeStatistic(name);
    EXPECT_EQ(destroyed, 3);
}

TEST_F(StatisticsTest, RenderWritesVisibleStatisticsInNameAddressOrder) {
    // Two names in one array: the first element has the lower address.
    static char const names[2][8] = {"zeta", "alpha"};
    static char const hidden[] = "hidden";
    add(names[1], new CCountedStatisticData(names[1]));
    add(names[0], new CCountedStatisticData(names[0]));
    add(hidden, new CCountedStatisticData(hidden), 1, false);

    stats().render();
    EXPECT_EQ(sink().lines, "info> zeta no data.\ninfo> alpha no data.\n");

    sink().lines.clear();
    stats().setVisibility(names[0], false);
    stats().setVisibility(hidden, true);
    stats().setVisibility("unknown", true);
    stats().processValue(hidden, 2);
    stats().flush(1);
    stats().render();
    EXPECT_TRUE(sink().lines == "info> alpha no data.\ninfo> hidden2\n" ||
                sink().lines == "info> hidden2\ninfo> alpha no data.\n")
        << sink().lines;
}

TEST_F(StatisticsTest, RenderWithNothingVisibleWritesNothing) {
    static char const name[] = "quiet";
    add(name, new CCountedStatisticData(name), 1, false);
    stats().render();
    EXPECT_EQ(sink().lines, "");
}

TEST(StatisticsInstance, IsCreatedOnceOnFirstUse) {
    CStatistics * first = CStatistics::createInstance();
    EXPECT_EQ(CStatistics::createInstance(), first);
    EXPECT_EQ(CSingleton<CStatistics>::mSingleInstance, first);
}

}  // namespace
