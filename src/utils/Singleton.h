#pragma once
// Singleton<T>: an owning holder of a process-wide instance of T that the
// program creates when it wants it and that is deleted at exit.
//
// Owner: the holder (mInstance); whoever creates the instance hands it over
// and the runtime deletes it at exit. Threads: setting and resetting the
// instance belong to the game's main thread; what T allows from other
// threads is T's own business. Tests reset it with mInstance.reset().
//
// Which of the engine's instances are never destroyed and which go at exit
// is listed in one place: engine/StartupRegistrations.h.
#include <memory>

template <class T>
struct Singleton {
    static std::unique_ptr<T> mInstance;
};

template <class T>
std::unique_ptr<T> Singleton<T>::mInstance;
