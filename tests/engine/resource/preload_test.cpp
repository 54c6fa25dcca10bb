// Recording load requests, the preload list format, and walking a list back
// through the caches.
#include "engine/BaseError.h"
#include "engine/console/Console.h"
#include "engine/resource/PrecacheIterator.h"
#include "engine/resource/ResourcePreload.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// Found by argument lookup for the entry type, which lives in the global
// namespace.
static bool operator==(CResourcePreload::Entry const & a, CResourcePreload::Entry const & b) {
    // Entries count as equal when both the type and the id match, which the vector comparisons in
    // these tests rely on.
    return a.type == b.type && a.id == b.id;
}

// Prints an entry as {type, "id"} so failed comparisons show readable values.
static std::ostream & operator<<(std::ostream & out, CResourcePreload::Entry const & e) {
    return out << '{' << e.type << ", \"" << e.id << "\"}";
}

namespace {

using Preload = CResourcePreload;
using Entries = std::vector<Preload::Entry>;

// Takes the kind as a plain int so cases can name it by its letter, e.g. entry('T', ...) for a
// texture as in the written list; the cast also admits values outside the named kinds, such as
// -64.
Preload::Entry entry(int type, std::string id) { return Preload::Entry{static_cast<Preload::Type>(type), id}; }

// Captures what write() emits so the list format can be compared as one string.
std::string written(Preload const & preload) {
    std::ostringstream out;
    preload.write(out);
    return out.str();
}

// A recorder built with false ignores loading(): nothing is kept and the written list is empty.
TEST(ResourcePreload, RecordsNothingWhenNotRecording) {
    Preload preload(false);
    preload.loading(Preload::TYPE_TEXTURE, "grass.dds");
    preload.loading(Preload::TYPE_EFFECT, "water.fx");
    EXPECT_TRUE(preload.getEntries().empty());
    EXPECT_EQ(written(preload), "");
}

// The empty mesh id is dropped while grass.dds is kept twice, so recording neither removes
// duplicates nor reorders; each entry writes as its type letter, a space, the id and a newline.
TEST(ResourcePreload, RecordsEveryNonEmptyRequestInOrder) {
    Preload preload(true);
    preload.loading(Preload::TYPE_TEXTURE, "grass.dds");
    preload.loading(Preload::TYPE_MESH, "");
    preload.loading(Preload::TYPE_SOUND, "click.wav");
    preload.loading(Preload::TYPE_TEXTURE, "grass.dds");
    EXPECT_EQ(preload.getEntries(),
              (Entries{entry('T', "grass.dds"), entry('N', "click.wav"), entry('T', "grass.dds")}));
    EXPECT_EQ(written(preload), "T grass.dds\nN click.wav\nT grass.dds\n");
}

// sort() orders by type letter alone, so the two textures may come out either way round and the
// first check accepts both.
TEST(ResourcePreload, SortGroupsKindsInLetterOrder) {
    Preload preload(true);
    preload.loading(Preload::TYPE_TEXTURE, "a.dds");
    preload.loading(Preload::TYPE_EFFECT, "b.fx");
    preload.loading(Preload::TYPE_TEXTURE, "c.dds");
    preload.sort();
    std::string const text = written(preload);
    EXPECT_TRUE(text == "E b.fx\nT a.dds\nT c.dds\n" || text == "E b.fx\nT c.dds\nT a.dds\n") << text;

    Preload all(true);
    // Every named kind letter plus '!'; by character value '!' (0x21) sorts before the capitals,
    // giving the expected order ! A C E M N P S T.
    char const kinds[] = "TSPNMECA!";
    for (char const * k = kinds; *k; ++k)
        all.loading(static_cast<Preload::Type>(*k), std::string("r") + *k);
    all.sort();
    EXPECT_EQ(written(all), "! r!\nA rA\nC rC\nE rE\nM rM\nN rN\nP rP\nS rS\nT rT\n");
}

// Ids with spaces, slashes or a '#' survive a write and read; "#not a comment here" is written
// after its type letter, so its line does not start with '#'.
TEST(ResourcePreload, WrittenListReadsBackUnchanged) {
    Preload preload(true);
    preload.loading(Preload::TYPE_VOLUME, "textures.vfs");
    preload.loading(Preload::TYPE_CUBE_TEXTURE, "sky/Cube Map.dds");
    preload.loading(Preload::TYPE_SKINNED_CHARACTER, "units/worker.x");
    preload.loading(Preload::TYPE_ANIMATION_SET, "#not a comment here");
    std::istringstream in(written(preload));
    EXPECT_EQ(Preload::read(in), preload.getEntries());
}

// read() takes the first byte as the type, skips the second byte, keeps the rest as the id, drops
// one final CR, and skips empty lines and lines starting with '#'.
TEST(ResourcePreload, ReadingAList) {
    struct Case {
        char const * what;
        std::string text;
        Entries expected;
    };
    Case const cases[] = {
        {"comment and empty lines are skipped", "# a comment\n\nT grass.dds\n", {entry('T', "grass.dds")}},
        {"last line without a break", "E a.fx\nM b.x", {entry('E', "a.fx"), entry('M', "b.x")}},
        {"CRLF line ends", "# saved on Windows\r\n\r\nT grass.dds\r\nE water.fx\r\n",
         {entry('T', "grass.dds"), entry('E', "water.fx")}},
        {"one character gives an empty id", "T\nN\r\nS", {entry('T', ""), entry('N', ""), entry('S', "")}},
        {"two characters give an empty id", "T \nAx", {entry('T', ""), entry('A', "")}},
        {"the second character is skipped whatever it is", "Xfoo\n", {entry('X', "oo")}},
        {"nothing is trimmed", "T  spaced name.dds \n", {entry('T', " spaced name.dds ")}},
        {"only a final CR is dropped", "T a\rb.dds\r\r\n", {entry('T', "a\rb.dds\r")}},
        {"a high first byte is a signed type", "\xC0 x\n", {entry(-64, "x")}},
        {"empty stream", "", {}},
    };
    // Each case's description goes into its failure message, so the failing rule is named.
    for (Case const & c : cases) {
        std::istringstream in(c.text);
        EXPECT_EQ(Preload::read(in), c.expected) << c.what;
    }
}

// instance() throws EBaseError while the singleton slot is empty; the slot is emptied here and
// again at the end so no recorder leaks into other tests.
TEST(ResourcePreload, UseBeforeInitIsAClearErrorAndInitReplaces) {
    Singleton<Preload>::mInstance.reset();
    EXPECT_THROW(Preload::instance(), EBaseError);

    Preload::init(true);
    Preload::instance().loading(Preload::TYPE_TEXTURE, "a.dds");
    EXPECT_EQ(Preload::instance().getEntries().size(), 1u);

    // A second init starts afresh; the earlier recorder is freed.
    Preload::init(false);
    EXPECT_FALSE(Preload::instance().isRecording());
    EXPECT_TRUE(Preload::instance().getEntries().empty());
    Singleton<Preload>::mInstance.reset();
}

// Console lines of the iterator land here.
struct CapturedLines : con::IConsoleRenderingContext {
    // Appends every rendered piece, so a test can compare the exact text including the channel
    // prefix and newline.
    void write(std::string const & text) override { lines += text; }
    std::string lines;
};

// Fetchers standing in for the caches: they note what was requested.
std::vector<std::string> gFetched;
// Each fetcher records its kind letter and id in gFetched, which SetUp clears, so the order of
// fetches can be checked.
void fetchTexture(CResourceId const & id) { gFetched.push_back("T:" + id.getId()); }
void fetchEffect(CResourceId const & id) { gFetched.push_back("E:" + id.getId()); }
// Throws instead of loading, so a test can check that the fetcher's exception escapes the
// iterator.
void fetchBroken(CResourceId const & id) { throw std::runtime_error("cannot load " + id.getId()); }

class PrecacheIteratorTest : public ::testing::Test {
protected:
    // Routes console output into the shared sink and installs fetchers for textures and effects
    // only; meshes have none unless a test sets one.
    void SetUp() override {
        gFetched.clear();
        sink().lines.clear();
        con::CConsole::getConsole()->setDefaultRenderingContext(sink());
        Preload::PrecacheIterator::setFetcher(Preload::TYPE_TEXTURE, &fetchTexture);
        Preload::PrecacheIterator::setFetcher(Preload::TYPE_EFFECT, &fetchEffect);
    }
    // Fetchers are static on PrecacheIterator, so they are reset to null to keep one test's
    // fetchers from reaching the next; mesh is reset too because one test installs a mesh fetcher.
    void TearDown() override {
        Preload::PrecacheIterator::setFetcher(Preload::TYPE_TEXTURE, nullptr);
        Preload::PrecacheIterator::setFetcher(Preload::TYPE_EFFECT, nullptr);
        Preload::PrecacheIterator::setFetcher(Preload::TYPE_MESH, nullptr);
    }
    // A single sink lives for the whole run and is only cleared between tests, because the console
    // is handed it by reference.
    static CapturedLines & sink() {
        static CapturedLines lines;
        return lines;
    }
};

// The walk runs from the last entry to the first: fetch() loads the current entry and step() moves
// on. Progress is steps over entries, so with 3 entries it reads 1/3 after the first step and 1
// after the third.
TEST_F(PrecacheIteratorTest, FetchesFromTheLastEntryToTheFirstWithProgress) {
    std::istringstream list("# recorded\nE a.fx\nT b.dds\r\nT c.dds\n");
    Preload::PrecacheIterator it(list);
    ASSERT_EQ(it.getEntries().size(), 3u);
    EXPECT_FLOAT_EQ(it.progress(), 0.0f);
    EXPECT_FALSE(it.done());

    std::vector<float> progress;
    while (!it.done()) {
        it.fetch();
        it.step();
        progress.push_back(it.progress());
    }
    EXPECT_EQ(gFetched, (std::vector<std::string>{"T:c.dds", "T:b.dds", "E:a.fx"}));
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_FLOAT_EQ(progress[0], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(progress[2], 1.0f);
}

// After one step over a one-entry list the iterator is done; further fetch() and step() calls
// fetch nothing and progress stays at 1.
TEST_F(PrecacheIteratorTest, FetchAtTheFirstEntryDoesNothing) {
    std::istringstream list("T a.dds\n");
    Preload::PrecacheIterator it(list);
    it.step();
    ASSERT_TRUE(it.done());
    it.fetch();
    it.step();
    it.fetch();
    EXPECT_TRUE(gFetched.empty());
    EXPECT_FLOAT_EQ(it.progress(), 1.0f);
}

// With no entries, progress reports 1 instead of computing 0/0, which would be NaN.
TEST_F(PrecacheIteratorTest, EmptyListIsDoneAtOnce) {
    std::istringstream list("# nothing recorded\n\n");
    Preload::PrecacheIterator it(list);
    EXPECT_TRUE(it.done());
    EXPECT_FALSE(std::isnan(it.progress()));
    EXPECT_FLOAT_EQ(it.progress(), 1.0f);
    it.fetch();
    EXPECT_TRUE(gFetched.empty());
}

// 'X' is no known kind: fetch() logs the id on the error channel and skips the entry instead of
// throwing.
TEST_F(PrecacheIteratorTest, UnknownLetterIsLoggedAndSkipped) {
    std::istringstream list("Xfoo\n");
    Preload::PrecacheIterator it(list);
    it.fetch();
    EXPECT_TRUE(gFetched.empty());
    EXPECT_EQ(sink().lines, "error> preload: unknown type for resource: oo\n");
}

// The empty id read from "T\r\n" still reaches the texture fetcher, as an empty string.
TEST_F(PrecacheIteratorTest, EmptyIdIsRequestedFromItsCache) {
    std::istringstream list("T\r\n");
    Preload::PrecacheIterator it(list);
    it.fetch();
    EXPECT_EQ(gFetched, std::vector<std::string>{"T:"});
}

// Mesh is a known kind with no fetcher installed, so fetch() throws EBaseError naming the id and
// saying the cache was used before its init.
TEST_F(PrecacheIteratorTest, KindWithoutItsCacheIsAClearError) {
    std::istringstream list("M house.x\n");
    Preload::PrecacheIterator it(list);
    try {
        it.fetch();
        FAIL() << "no error";
    } catch (EBaseError const & e) {
        EXPECT_NE(std::string(e.what()).find("house.x"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("before its init"), std::string::npos) << e.what();
    }
}

// The fetcher's exception passes through fetch() unchanged, and the entry is not counted as done.
TEST_F(PrecacheIteratorTest, LoadFailureReachesTheCaller) {
    Preload::PrecacheIterator::setFetcher(Preload::TYPE_MESH, &fetchBroken);
    std::istringstream list("M house.x\n");
    Preload::PrecacheIterator it(list);
    EXPECT_THROW(it.fetch(), std::runtime_error);
    EXPECT_FALSE(it.done());
}

} // namespace
