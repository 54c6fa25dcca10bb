// The case-insensitive resource cache: hashing, lookup, ownership of what it
// holds, null entries and the process-wide instance helpers.
#include "engine/resource/BundleInstance.h"
#include "engine/resource/StorageResourceBundle.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A reference-counted resource that tells how many of its kind are alive.
struct Counted {
    static int alive;
    explicit Counted(std::string n) : name(std::move(n)) { ++alive; }
    ~Counted() { --alive; }
    void addRef() { ++refs; }
    void release() {
        if (--refs == 0)
            delete this;
    }
    std::string name;
    int refs = 1;
};
int Counted::alive = 0;

// A pointer cache like the engine's: the loader creates, release drops the
// cache's reference. It can also throw or ask itself for a substitute.
class CountedBundle : public CStorageResourceBundle<Counted *> {
public:
    ~CountedBundle() override { clear(); }

    int loads = 0;
    int accesses = 0;
    char const * failOn = nullptr;         // the loader throws for this name
    char const * substituteFor = nullptr;  // the loader answers this name with "fallback"
    std::vector<std::string> released;

protected:
    Counted * loadResource(CResourceId const & id) override {
        ++loads;
        if (failOn && id.getId() == failOn)
            throw std::runtime_error("cannot load " + id.getId());
        if (substituteFor && id.getId() == substituteFor) {
            Counted * fallback = getResourceById(CResourceId("fallback"));
            fallback->addRef();
            return fallback;
        }
        return new Counted(id.getId());
    }
    void onResourceAccess(Counted *) override { ++accesses; }
    void clearResource(Counted * resource, CResourceId const & id) override {
        released.push_back(id.getId());
        resource->release();
    }
};

// A shared-pointer cache whose loader may come back empty, as the sound
// cache's does without a sound device.
class SharedBundle : public CStorageResourceBundle<std::shared_ptr<int>> {
public:
    bool produceEmpty = true;
    int loads = 0;
    std::vector<std::string> released;

protected:
    std::shared_ptr<int> loadResource(CResourceId const &) override {
        ++loads;
        return produceEmpty ? std::shared_ptr<int>() : std::make_shared<int>(loads);
    }
    void onResourceAccess(std::shared_ptr<int>) override {}
    void clearResource(std::shared_ptr<int>, CResourceId const & id) override { released.push_back(id.getId()); }
};

using Hash = CStorageResourceBundle<int *>;

TEST(ResourceNameHash, SamplesNamesAndFoldsOnlyAsciiLetters) {
    struct Case {
        char const * name;
        unsigned expected;
    };
    unsigned const seed = 0xdeadbeefu;
    Case const cases[] = {
        {"", seed},
        {"A", seed + 97},
        {"a", seed + 97},
        // 15 characters: every one is summed (97 + ... + 111).
        {"abcdefghijklmno", seed + 1560},
        {"ABCDEFGHIJKLMNO", seed + 1560},
        // 16 characters: step 2, indices 0, 2, ..., 14.
        {"abcdefghijklmnop", seed + 832},
        // 32 characters: step 3, the ten indices 0, 3, ..., 27 (a d g j m p s v y 1).
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", seed + 1030},
        // Bytes above 0x7F count as negative and never fold.
        {"\xC0", seed - 64},
        {"\xE0", seed - 32},
        // Neighbours of the letters do not fold.
        {"@", seed + '@'},
        {"[", seed + '['},
    };
    for (Case const & c : cases)
        EXPECT_EQ(Hash::icase_hash(c.name), c.expected) << '"' << c.name << '"';
}

TEST(ResourceNameHash, MyToLowerFoldsOnlyAsciiCapitals) {
    int const cases[][2] = {
        {'A', 'a'}, {'Z', 'z'}, {'M', 'm'}, {'a', 'a'}, {'z', 'z'}, {'@', '@'},
        {'[', '['}, {'`', '`'}, {'{', '{'}, {'0', '0'}, {0xC0, 0xC0}, {-64, -64}, {0, 0},
    };
    for (auto const & c : cases)
        EXPECT_EQ(Hash::mytolower(c[0]), c[1]) << c[0];
}

// Requests name a, then name b: one load means the cache took them for one
// entry.
struct SameEntryCase {
    char const * a;
    char const * b;
    bool same;
};

SameEntryCase const kSameEntryCases[] = {
    {"Grass.DDS", "grass.dds", true},
    {"TITLE.dds", "title.DDS", true},
    {"textures/Tree_01.dds", "TEXTURES/tree_01.DDS", true},
    {"grass.dds", "grass.dds ", false},
    {"ab", "abc", false},
    {"\xC0x", "\xE0x", false},  // Latin-1 capital and small A grave
    {"\xDD", "\xFD", false},    // Latin-5 capital dotted I and dotless i
    {"[", "{", false},          // 0x5B and 0x7B differ by 32 but are not letters
    {"@", "`", false},
    {"", "", true},
};

void expectEntries(SameEntryCase const & c) {
    CountedBundle bundle;
    Counted * first = bundle.getResourceById(CResourceId(c.a));
    Counted * second = bundle.getResourceById(CResourceId(c.b));
    EXPECT_EQ(bundle.loads, c.same ? 1 : 2) << '"' << c.a << "\" / \"" << c.b << '"';
    EXPECT_EQ(first == second, c.same) << '"' << c.a << "\" / \"" << c.b << '"';
    if (c.same) {
        EXPECT_EQ(Hash::icase_hash(c.a), Hash::icase_hash(c.b));
    }
}

TEST(ResourceBundle, NamesDifferingOnlyInAsciiCaseShareOneEntry) {
    for (SameEntryCase const & c : kSameEntryCases)
        expectEntries(c);
}

TEST(ResourceBundle, EveryByteValueFoldsOnlyAsAsciiLetter) {
    // One varying byte at positions across the word boundaries of a name:
    // the 256 values make 230 entries, each capital sharing its small letter's.
    for (std::size_t pos : {0u, 7u, 8u, 15u, 20u}) {
        CountedBundle bundle;
        std::vector<Counted *> byValue(256);
        for (int b = 0; b < 256; ++b) {
            std::string name = "textures/terrain/grass.dds";
            name.insert(pos, 1, static_cast<char>(b));
            byValue[b] = bundle.getResourceById(CResourceId(name));
        }
        EXPECT_EQ(bundle.loads, 230) << pos;
        for (int b = 0; b < 256; ++b) {
            int const folded = (b >= 'A' && b <= 'Z') ? b + 32 : b;
            EXPECT_EQ(byValue[b], byValue[folded]) << pos << ' ' << b;
        }
    }
}

// A locale whose case mapping reaches beyond ASCII (Turkish dotted and
// dotless i, Latin-5 letters above 0x7F), built by the system's own tool.
class ResourceBundleUnderLocale : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string const dir = ::testing::TempDir() + "/resource_locales";
        std::string const command = "mkdir -p '" + dir + "' && localedef -c -i tr_TR -f ISO-8859-9 '" + dir +
                                    "/tr_TR.ISO-8859-9' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return;
        setenv("LOCPATH", dir.c_str(), 1);
        available = std::setlocale(LC_ALL, "tr_TR.ISO-8859-9") != nullptr;
    }
    static void TearDownTestSuite() {
        std::setlocale(LC_ALL, "C");
        unsetenv("LOCPATH");
    }
    static bool available;
};
bool ResourceBundleUnderLocale::available = false;

TEST_F(ResourceBundleUnderLocale, MatchingDoesNotFollowTheCLocale) {
    if (!available)
        GTEST_SKIP() << "tr_TR.ISO-8859-9 could not be built";
    // The locale really differs from ASCII folding here.
    ASSERT_NE(std::tolower('I'), 'i');
    for (SameEntryCase const & c : kSameEntryCases)
        expectEntries(c);
}

TEST(ResourceBundle, HitReturnsTheCachedObjectWithoutAddingAReference) {
    CountedBundle bundle;
    Counted * first = bundle.getResourceById(CResourceId("Rock.dds"));
    Counted * again = bundle.getResourceById(CResourceId("ROCK.DDS"));
    EXPECT_EQ(first, again);
    EXPECT_EQ(first->refs, 1);
    EXPECT_EQ(bundle.loads, 1);
    EXPECT_EQ(bundle.accesses, 2);
    EXPECT_EQ(bundle.findResource(CResourceId("rock.dds")), first);
}

TEST(ResourceBundle, KeepsTheNameAsFirstGiven) {
    CountedBundle bundle;
    bundle.getResourceById(CResourceId("Rock.DDS"));
    bundle.getResourceById(CResourceId("rock.dds"));
    bundle.clear();
    EXPECT_EQ(bundle.released, std::vector<std::string>{"Rock.DDS"});
}

TEST(ResourceBundle, RejectReleasesTheCachesOnlyReference) {
    int const before = Counted::alive;
    CountedBundle bundle;
    bundle.getResourceById(CResourceId("a.x"));
    bundle.getResourceById(CResourceId("b.x"));
    EXPECT_EQ(Counted::alive, before + 2);

    bundle.rejectResource(CResourceId("A.X"));
    EXPECT_EQ(Counted::alive, before + 1);
    EXPECT_EQ(bundle.released, std::vector<std::string>{"A.X"});
    EXPECT_EQ(bundle.findResource(CResourceId("a.x")), nullptr);

    bundle.rejectResource(CResourceId("missing.x"));
    EXPECT_EQ(Counted::alive, before + 1);
    EXPECT_EQ(bundle.released.size(), 1u);

    // A rejected name loads again.
    bundle.getResourceById(CResourceId("a.x"));
    EXPECT_EQ(bundle.loads, 3);
}

TEST(ResourceBundle, ClearReleasesEverythingAndStaysUsable) {
    int const before = Counted::alive;
    CountedBundle bundle;
    bundle.clear();
    EXPECT_TRUE(bundle.released.empty());

    bundle.getResourceById(CResourceId("a"));
    bundle.getResourceById(CResourceId("b"));
    bundle.getResourceById(CResourceId("c"));
    bundle.clear();
    EXPECT_EQ(Counted::alive, before);
    EXPECT_EQ(bundle.released.size(), 3u);

    bundle.getResourceById(CResourceId("a"));
    EXPECT_EQ(bundle.loads, 4);
}

TEST(ResourceBundle, FailedLoadLeavesNoEntryAndIsRetried) {
    CountedBundle bundle;
    bundle.failOn = "broken.fx";
    EXPECT_THROW(bundle.getResourceById(CResourceId("broken.fx")), std::runtime_error);
    EXPECT_EQ(bundle.findResource(CResourceId("broken.fx")), nullptr);
    EXPECT_THROW(bundle.getResourceById(CResourceId("broken.fx")), std::runtime_error);
    EXPECT_EQ(bundle.loads, 2);
    bundle.clear();
    EXPECT_TRUE(bundle.released.empty());
}

TEST(ResourceBundle, FindNeverLoads) {
    CountedBundle bundle;
    EXPECT_EQ(bundle.findResource(CResourceId("absent")), nullptr);
    EXPECT_EQ(bundle.loads, 0);
}

TEST(ResourceBundle, LoaderMayFetchItsSubstituteFromTheSameCache) {
    int const before = Counted::alive;
    {
        CountedBundle bundle;
        bundle.substituteFor = "missing.dds";
        // Fill the table so the nested insertion may rehash it.
        for (int i = 0; i < 50; ++i)
            bundle.getResourceById(CResourceId("t" + std::to_string(i)));
        Counted * missing = bundle.getResourceById(CResourceId("missing.dds"));
        EXPECT_EQ(missing, bundle.findResource(CResourceId("fallback")));
        EXPECT_EQ(missing, bundle.findResource(CResourceId("MISSING.DDS")));
        EXPECT_EQ(missing->refs, 2);
    }
    EXPECT_EQ(Counted::alive, before);
}

TEST(ResourceBundle, EmptyEntryIsLoadedAgainOnEveryRequestAndNeverReplaced) {
    SharedBundle bundle;
    EXPECT_FALSE(bundle.getResourceById(CResourceId("click.wav")));
    EXPECT_EQ(bundle.loads, 1);

    // The next load succeeds: the caller gets the fresh sound, the entry
    // stays empty.
    bundle.produceEmpty = false;
    std::shared_ptr<int> fresh = bundle.getResourceById(CResourceId("CLICK.wav"));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(*fresh, 2);
    EXPECT_EQ(fresh.use_count(), 1);
    EXPECT_FALSE(bundle.findResource(CResourceId("click.wav")));
    bundle.getResourceById(CResourceId("click.wav"));
    EXPECT_EQ(bundle.loads, 3);

    // Rejecting an empty entry leaves it; clear still visits it.
    bundle.rejectResource(CResourceId("click.wav"));
    EXPECT_TRUE(bundle.released.empty());
    bundle.clear();
    EXPECT_EQ(bundle.released, std::vector<std::string>{"click.wav"});
}

TEST(ResourceBundle, SharedEntryGivesEachCallerItsOwnShare) {
    SharedBundle bundle;
    bundle.produceEmpty = false;
    std::shared_ptr<int> a = bundle.getResourceById(CResourceId("boom.ogg"));
    std::shared_ptr<int> b = bundle.getResourceById(CResourceId("BOOM.ogg"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.use_count(), 3);  // two callers and the cache
    bundle.rejectResource(CResourceId("boom.ogg"));
    EXPECT_EQ(a.use_count(), 2);
}

TEST(ResourceBundle, CopyDuplicatesTheTableNotTheObjects) {
    CountedBundle bundle;
    Counted * a = bundle.getResourceById(CResourceId("a"));
    SharedBundle shared;
    shared.produceEmpty = false;
    std::shared_ptr<int> s = shared.getResourceById(CResourceId("s"));
    SharedBundle copy(shared);
    EXPECT_EQ(copy.findResource(CResourceId("S")), s);
    EXPECT_EQ(s.use_count(), 3);
    EXPECT_EQ(bundle.findResource(CResourceId("A")), a);
}

// The process-wide slot of a cache.
struct Slotted {
    static int destroyed;
    ~Slotted() { ++destroyed; }
};
int Slotted::destroyed = 0;

TEST(ResourceBundleInstance, UseBeforeInitIsAClearError) {
    Slotted * slot = nullptr;
    try {
        REQUIRE_RESOURCE_INSTANCE(slot, "CTextureBundle");
        FAIL() << "no error";
    } catch (EBaseError const & e) {
        EXPECT_STREQ(e.what(), "CTextureBundle used before its init");
        EXPECT_NE(e.getFileName().find("resource_bundle_test.cpp"), std::string::npos);
    }
}

TEST(ResourceBundleInstance, SecondInitDestroysTheEarlierInstance) {
    Slotted * slot = nullptr;
    Slotted::destroyed = 0;
    resource::replaceInstance(slot, std::make_unique<Slotted>());
    Slotted * first = slot;
    EXPECT_EQ(&resource::requireInstance(slot, "cache"), first);
    resource::replaceInstance(slot, std::make_unique<Slotted>());
    EXPECT_EQ(Slotted::destroyed, 1);
    EXPECT_NE(slot, nullptr);
    resource::replaceInstance(slot, std::unique_ptr<Slotted>());
    EXPECT_EQ(Slotted::destroyed, 2);
    EXPECT_EQ(slot, nullptr);
}

} // namespace
