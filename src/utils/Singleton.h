#pragma once
// Holder of a process-wide instance. T provides the private static functions
// createInstance() (constructs the instance unless it exists, stores it in
// mSingleInstance and returns it) and deleteInstance(T &), and befriends
// CSingleton<T>.

template <class T>
class CSingleton {
public:
    static T * mSingleInstance;
};

template <class T>
T * CSingleton<T>::mSingleInstance = nullptr;
