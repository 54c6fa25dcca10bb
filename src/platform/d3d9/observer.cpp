// The observers of the device front.
#include "d3d9/observer.h"

#include <algorithm>

namespace platform {
namespace d3d9 {

size_t observerCount = 0;

namespace {
std::vector<Observer *> & list() {
    // Allocated once and never deleted, so attaching or detaching from a static destructor still
    // finds a valid list.
    static auto * instance = new std::vector<Observer *>;   // outlives static destructors
    return *instance;
}
}  // namespace

std::vector<Observer *> const & attachedObservers() { return list(); }

void attachObserver(Observer & observer) {
    if (std::find(list().begin(), list().end(), &observer) == list().end()) list().push_back(&observer);
    // Mirrored after each change so that observed() reads a plain number rather than the vector.
    observerCount = list().size();
}

void detachObserver(Observer & observer) {
    list().erase(std::remove(list().begin(), list().end(), &observer), list().end());
    observerCount = list().size();
}

}  // namespace d3d9
}  // namespace platform
