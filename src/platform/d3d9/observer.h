#pragma once
// Whoever watches the device front: the frame log, or a test's own observer.
// The front tells observers every call, state change, draw, present, loss
// and reset; with none attached it does no work for them at all.
#include "d3d9/backend.h"
#include "platform/testing/d3d9.h"

#include <initializer_list>
#include <vector>

namespace platform {
namespace d3d9 {

class Device;

// A view of values that live as long as the call that hands it out.
template <class T>
struct Span {
    T const * data = nullptr;
    size_t size = 0;

    Span() = default;
    Span(T const * first, size_t count) : data(first), size(count) {}
    Span(std::initializer_list<T> list) : data(list.begin()), size(list.size()) {}
    Span(std::vector<T> const & values) : data(values.data()), size(values.size()) {}
    T const * begin() const { return data; }
    T const * end() const { return data + size; }
};

// One device call as the frame log keeps it: integer arguments in call order
// (objects as their addresses), float arguments, and bytes it carries.
struct Call {
    testing::d3d9::Op op;
    HRESULT result;
    Span<int64_t> args;
    Span<float> values = {};
    Span<BYTE> bytes = {};
};

// A draw the backend took: the application's arguments, and what was drawn.
struct Draw {
    testing::d3d9::Op op;
    Span<int64_t> args;
    DrawCall const & call;
};

class Observer {
public:
    virtual ~Observer() = default;
    // Every call the front reports, refused or not, draws that were refused too.
    virtual void called(Device &, Call const &) {}
    // A change of the device's own state (not of a state block being recorded).
    virtual void changed(Device &, StateChange const &) {}
    // Many states changed at once: a state block applied, a reset.
    virtual void replaced(Device &) {}
    virtual void drawn(Device &, Draw const &) {}
    // A frame was shown (its Present was reported as a call first).
    virtual void presented(Device &) {}
    virtual void lost(Device &) {}
    virtual void reset(Device &) {}
    // The device goes; nothing of it may be kept.
    virtual void gone(Device &) {}
};

// Observers watch every device. Attaching one twice or detaching one that is
// not attached does nothing.
void attachObserver(Observer & observer);
void detachObserver(Observer & observer);

// The attached observers; their count is read on every device call (a plain
// number, so that it is valid before any constructor runs).
std::vector<Observer *> const & attachedObservers();
extern size_t observerCount;
inline bool observed() { return observerCount != 0; }
template <class Tell>
void tellObservers(Tell tell) {
    for (Observer * observer : attachedObservers()) tell(*observer);
}

}  // namespace d3d9
}  // namespace platform
