#pragma once
// The cache of level data, read from binary data files on disk. Level data
// are not recorded for the preload list.
#include "engine/resource/StorageResourceBundle.h"
#include "utils/CSingleton.h"

#include <string>

namespace data {
class CLevelData;
}

class CLevelBundle : public CStorageResourceBundle<data::CLevelData *> {
public:
    // Releases the cache's reference of every level, then logs.
    ~CLevelBundle() override;

    // Creates the cache for the files under prefix and makes it the
    // process-wide instance, destroying an earlier one.
    static void init(std::string const & prefix);
    // The process-wide instance; EBaseError when init has not run.
    static CLevelBundle & instance();

protected:
    data::CLevelData * loadResource(CResourceId const & id) override;
    void onResourceAccess(data::CLevelData *) override {}
    void clearResource(data::CLevelData * level) override;

private:
    explicit CLevelBundle(std::string const & prefix) : mPrefix(prefix) {}

    std::string mPrefix;
};
