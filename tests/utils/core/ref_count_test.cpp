/*
 * Tests the reference count, where release deletes at zero and decRef does not. It also tests a
 * singleton whose instance pointer starts null, is created on first use and is cleared by
 * dropRegistry. The Singleton test expects no instance on entry and drops it on exit, so the
 * shared pointer is null again afterwards.
 */
#include <gtest/gtest.h>

#include "utils/CSingleton.h"
#include "utils/RefCount.h"

namespace {

class Resource : public utils::ref_count {
public:
    explicit Resource(bool & deleted) : mDeleted(deleted) {}
    // Sets the caller's flag, so a test can see whether the count deleted the object.
    ~Resource() override { mDeleted = true; }

private:
    bool & mDeleted;
};

class Registry {
public:
    int value = 7;

private:
    friend class CSingleton<Registry>;
    friend Registry & registry();
    static Registry * createInstance() {
        // Creates the instance only when none exists, so repeated calls share one object.
        if (!CSingleton<Registry>::mSingleInstance) CSingleton<Registry>::mSingleInstance = new Registry;
        return CSingleton<Registry>::mSingleInstance;
    }
    static int deleteInstance(Registry & r) {
        delete &r;
        // Clearing the pointer after delete lets the next registry call create a fresh instance.
        CSingleton<Registry>::mSingleInstance = nullptr;
        return 0;
    }
    friend void dropRegistry();
};

Registry & registry() {
    if (!CSingleton<Registry>::mSingleInstance) Registry::createInstance();
    return *CSingleton<Registry>::mSingleInstance;
}

void dropRegistry() { Registry::deleteInstance(*CSingleton<Registry>::mSingleInstance); }

}  // namespace

TEST(RefCount, ReleaseOfTheLastReferenceDeletesTheObject) {
    bool deleted = false;
    Resource * r = new Resource(deleted);
    EXPECT_EQ(r->getRefCount(), 1);
    EXPECT_EQ(r->incRef(), 2);
    EXPECT_EQ(r->release(), 1);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(r->release(), 0);
    EXPECT_TRUE(deleted);
}

TEST(RefCount, DecRefToZeroDoesNotDelete) {
    bool deleted = false;
    Resource * r = new Resource(deleted);
    EXPECT_FALSE(r->isDead());
    // The count may reach zero without deleting, and the object is then only marked dead, so the
    // test must delete it itself.
    EXPECT_EQ(r->decRef(), 0);
    EXPECT_TRUE(r->isDead());
    EXPECT_FALSE(deleted);
    delete r;
    EXPECT_TRUE(deleted);
}

TEST(Singleton, InstanceIsNullUntilCreatedAndThenShared) {
    EXPECT_EQ(CSingleton<Registry>::mSingleInstance, nullptr);
    registry().value = 42;
    EXPECT_NE(CSingleton<Registry>::mSingleInstance, nullptr);
    EXPECT_EQ(registry().value, 42);
    dropRegistry();
    EXPECT_EQ(CSingleton<Registry>::mSingleInstance, nullptr);
}
