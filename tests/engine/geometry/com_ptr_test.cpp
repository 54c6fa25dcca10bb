/*
 * Tests com_ptr's reference counting against Counted, an object that starts with one reference and
 * deletes itself when the last one is released. Construction from a raw pointer adopts that
 * creation reference without adding one. Copying adds a reference, and assigning releases the old
 * object. Detach, put, move and reset each hand a reference over or drop it; the tests trace the
 * count after every step.
 */
#include <gtest/gtest.h>

#include "engine/com_ptr.h"

#include <utility>

namespace {

// Counts its references and says when the last one goes.
class Counted {
public:
    explicit Counted(bool * destroyed) : mDestroyed(destroyed) {}
    // references starts at 1, standing for the reference the creator holds.
    unsigned long AddRef() { return ++references; }
    // Deletes itself at zero, so the object must come from new, and the flag it points to must
    // outlive it.
    unsigned long Release() {
        unsigned long const left = --references;
        if (left == 0) {
            *mDestroyed = true;
            delete this;
        }
        return left;
    }
    unsigned long references = 1;

private:
    bool * mDestroyed;
};

}  // namespace

TEST(ComPtr, HoldsExactlyOneReference) {
    bool destroyed = false;
    Counted * object = new Counted(&destroyed);
    {
        com_ptr<Counted> held(object);  // takes the creation reference
        EXPECT_EQ(held.get(), object);
        EXPECT_EQ(object->references, 1u);
        {
            // Copy construction adds a reference (1 to 2) and copy assignment another (2 to 3).
            com_ptr<Counted> copy(held);
            EXPECT_EQ(object->references, 2u);
            com_ptr<Counted> assigned;
            EXPECT_FALSE(assigned);
            assigned = copy;
            EXPECT_TRUE(assigned);
            EXPECT_EQ(object->references, 3u);
            com_ptr<Counted> const & itself = assigned;
            assigned = itself;  // self-assignment keeps the count
            EXPECT_EQ(object->references, 3u);
            EXPECT_EQ(&*assigned, object);
        }
        // Leaving the inner scope releases the copy and the assigned holder, bringing the count
        // back to 1.
        EXPECT_EQ(held->references, 1u);
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
}

TEST(ComPtr, AssignmentReleasesTheOldObject) {
    bool firstGone = false, secondGone = false;
    com_ptr<Counted> a(new Counted(&firstGone));
    com_ptr<Counted> b(new Counted(&secondGone));
    // a held the only reference to the first object, so replacing it deletes that object, while
    // b's object goes to 2.
    a = b;
    EXPECT_TRUE(firstGone);
    EXPECT_FALSE(secondGone);
    EXPECT_EQ(b->references, 2u);
    a = com_ptr<Counted>();
    EXPECT_FALSE(a);
    EXPECT_EQ(b->references, 1u);
}

TEST(ComPtr, DetachHandsTheReferenceOverAndPutRefillsTheSlot) {
    bool firstGone = false, secondGone = false;
    Counted * first = new Counted(&firstGone);
    com_ptr<Counted> held(first);
    // detach leaves the count at 1 and empties the holder; releasing that reference is now up to
    // the caller.
    Counted * taken = held.detach();
    EXPECT_EQ(taken, first);
    EXPECT_FALSE(held);
    EXPECT_EQ(first->references, 1u);  // the caller's now

    // A creation call writing through put(): the old reference goes first.
    held = com_ptr<Counted>(taken);
    // put() first releases what the holder had, here deleting the first object, and returns the
    // nulled slot. A pointer written through the slot is adopted with its creation reference, so
    // the count stays 1.
    Counted ** slot = held.put();
    EXPECT_TRUE(firstGone);
    EXPECT_EQ(*slot, nullptr);
    *slot = new Counted(&secondGone);
    EXPECT_EQ(held->references, 1u);
    held = com_ptr<Counted>();
    EXPECT_TRUE(secondGone);
}

TEST(ComPtr, MovingHandsTheReferenceOverAndResetReleasesIt) {
    bool firstGone = false, secondGone = false;
    Counted * first = new Counted(&firstGone);
    com_ptr<Counted> held(first);
    // A move hands the reference over unchanged; the source ends empty and the count stays 1.
    com_ptr<Counted> moved(std::move(held));
    EXPECT_FALSE(held);
    EXPECT_EQ(moved.get(), first);
    EXPECT_EQ(first->references, 1u);

    // Move assignment releases what the target held and takes the source's.
    com_ptr<Counted> other(new Counted(&secondGone));
    other = std::move(moved);
    EXPECT_TRUE(secondGone);
    EXPECT_FALSE(moved);
    EXPECT_EQ(other.get(), first);
    EXPECT_EQ(first->references, 1u);
    com_ptr<Counted> & itself = other;
    other = std::move(itself);  // self-move keeps the reference
    EXPECT_EQ(other.get(), first);
    EXPECT_EQ(first->references, 1u);

    // reset drops the only reference, which deletes the object; calling it again on an empty
    // holder does nothing.
    other.reset();
    EXPECT_TRUE(firstGone);
    EXPECT_FALSE(other);
    other.reset();  // an empty holder stays empty
    EXPECT_FALSE(other);
}
