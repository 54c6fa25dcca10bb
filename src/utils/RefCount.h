#pragma once
// Intrusive reference count of shared resources. Not atomic: resources live
// on the game's main thread.

namespace utils {

class ref_count {
public:
    ref_count() : mCount(1) {}
    virtual ~ref_count() = default;

    // Change the count by one and return the new count; never delete.
    long incRef() { return ++mCount; }
    long decRef() { return --mCount; }
    long getRefCount() const { return mCount; }
    bool isDead() const { return mCount == 0; }

    // Drops one reference and deletes the object when it was the last one.
    long release() {
        long const count = --mCount;
        if (count == 0) delete this;
        return count;
    }

private:
    // A copy is a new object with its own single reference; assigning leaves
    // the count alone.
    ref_count(ref_count const &) : mCount(1) {}
    ref_count & operator=(ref_count const &) { return *this; }

    long mCount;
};

}  // namespace utils
