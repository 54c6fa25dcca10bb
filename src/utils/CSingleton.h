#pragma once
// CSingleton<T>: holder of a process-wide instance of T. T provides the
// private static functions createInstance() (constructs the instance unless
// it exists, stores it in mSingleInstance and returns it) and
// deleteInstance(T &), and befriends CSingleton<T>.
//
// Owner: T itself; the instance is created on first use (or by a cache's
// static init) and lives to the end of the process unless deleteInstance
// runs. Threads: creation and deletion are not synchronised, so they belong
// to the game's main thread, before other threads use the instance; what T
// allows from other threads is T's own business. Tests reset it by deleting
// the instance and setting mSingleInstance back to null (or through T's
// deleteInstance).
//
// Which of the engine's instances are never destroyed and which go at exit
// is listed in one place: engine/StartupRegistrations.h.

template <class T>
class CSingleton {
public:
    static T * mSingleInstance;
};

template <class T>
T * CSingleton<T>::mSingleInstance = nullptr;
