#pragma once
// The cache interface every kind of resource is requested through.
#include "engine/resource/ResourceId.h"

template <class T>
class IResourceBundle {
public:
    virtual ~IResourceBundle() = 0;

    // The cached object for the name, loaded on a miss. The caller borrows
    // it: it stays valid until the name is rejected or the cache cleared.
    virtual T getResourceById(CResourceId const & id) = 0;
    // Releases and forgets the entry of the name.
    virtual void rejectResource(CResourceId const & id) = 0;
    // Releases and forgets every entry.
    virtual void clear() = 0;
};

template <class T>
inline IResourceBundle<T>::~IResourceBundle() {}
