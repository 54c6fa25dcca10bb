#pragma once
// Holder of a process-wide instance that the program creates when it wants
// it and that is deleted at exit.
#include <memory>

template <class T>
struct Singleton {
    static std::unique_ptr<T> mInstance;
};

template <class T>
std::unique_ptr<T> Singleton<T>::mInstance;
