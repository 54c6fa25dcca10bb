#pragma once
// The one implementation of the cache interface: a hash table from names to
// objects, keyed without regard to ASCII case. A concrete cache supplies the
// loader and the release step of its kind.
#include "engine/resource/ResourceBundle.h"
#include "engine/resource/ResourceNameHash.h"

#include <string>
#include <unordered_map>

template <class T>
class CStorageResourceBundle : public IResourceBundle<T> {
public:
    // Frees the table without releasing what it holds; concrete caches that
    // own their objects call clear() in their own destructor.
    ~CStorageResourceBundle() override = 0;

    T getResourceById(CResourceId const & id) override;
    void rejectResource(CResourceId const & id) override;
    void clear() override;

    // The cached value (possibly null), or null when the name is absent.
    // Never loads.
    T findResource(CResourceId const & id) const;

    static unsigned icase_hash(char const * s) {
        return resource_names::hash(s, std::strlen(s));
    }
    static int mytolower(int c) { return resource_names::foldAscii(c); }

protected:
    virtual T loadResource(CResourceId const & id) = 0;
    virtual void onResourceAccess(T resource) = 0;
    virtual void clearResource(T resource, CResourceId const & id);
    virtual void clearResource(T resource);

private:
    typedef std::unordered_map<std::string, T, resource_names::Hash, resource_names::Equal> Table;
    Table mTable;
};

template <class T>
inline CStorageResourceBundle<T>::~CStorageResourceBundle() {}

template <class T>
T CStorageResourceBundle<T>::getResourceById(CResourceId const & id) {
    typename Table::iterator it = mTable.find(id.getId());
    if (it != mTable.end() && it->second) {
        T resource = it->second;
        onResourceAccess(resource);
        return resource;
    }
    // No position is held across the load: a loader may request its own
    // substitute from this cache, which can grow the table.
    T resource = loadResource(id);
    mTable.emplace(id.getId(), resource);
    onResourceAccess(resource);
    return resource;
}

template <class T>
void CStorageResourceBundle<T>::rejectResource(CResourceId const & id) {
    typename Table::iterator it = mTable.find(id.getId());
    if (it == mTable.end() || !it->second)
        return;
    T resource = it->second;
    clearResource(resource, id);
    mTable.erase(id.getId());
}

template <class T>
void CStorageResourceBundle<T>::clear() {
    while (!mTable.empty()) {
        typename Table::iterator it = mTable.begin();
        std::string const name = it->first;
        T resource = it->second;
        clearResource(resource, CResourceId(name));
        mTable.erase(name);
    }
}

template <class T>
T CStorageResourceBundle<T>::findResource(CResourceId const & id) const {
    typename Table::const_iterator it = mTable.find(id.getId());
    return it == mTable.end() ? T() : it->second;
}

template <class T>
void CStorageResourceBundle<T>::clearResource(T resource, CResourceId const &) {
    clearResource(resource);
}

template <class T>
void CStorageResourceBundle<T>::clearResource(T) {}
