#pragma once
// Holds one reference of a COM interface: copying adds a reference,
// assignment and destruction release the one held. Empty holds null.

template <class T>
class com_ptr {
public:
    com_ptr() : mPointer(nullptr) {}
    // Takes over the reference the caller owns (as a creation call returns it).
    explicit com_ptr(T * pointer) : mPointer(pointer) {}
    com_ptr(com_ptr const & other) : mPointer(other.mPointer) {
        if (mPointer) mPointer->AddRef();
    }
    // Moving hands the reference over and leaves other empty.
    com_ptr(com_ptr && other) noexcept : mPointer(other.mPointer) { other.mPointer = nullptr; }
    com_ptr & operator=(com_ptr const & other) {
        // Add first: other may hold the only other reference to ours.
        if (other.mPointer) other.mPointer->AddRef();
        T * const old = mPointer;
        mPointer = other.mPointer;
        if (old) old->Release();
        return *this;
    }
    com_ptr & operator=(com_ptr && other) noexcept {
        if (this != &other) {
            T * const old = mPointer;
            mPointer = other.mPointer;
            other.mPointer = nullptr;
            if (old) old->Release();
        }
        return *this;
    }
    ~com_ptr() {
        if (mPointer) mPointer->Release();
    }

    T * get() const { return mPointer; }
    // Gives the reference held to the caller and leaves the holder empty.
    T * detach() {
        T * const pointer = mPointer;
        mPointer = nullptr;
        return pointer;
    }
    // Releases the reference held and hands out the slot, for a creation
    // call that returns its new reference through a T ** argument.
    T ** put() {
        reset();
        return &mPointer;
    }
    // Releases the reference held and leaves the holder empty.
    void reset() {
        T * const old = mPointer;
        mPointer = nullptr;
        if (old) old->Release();
    }
    T * operator->() const { return mPointer; }
    T & operator*() const { return *mPointer; }
    explicit operator bool() const { return mPointer != nullptr; }

private:
    T * mPointer;
};
