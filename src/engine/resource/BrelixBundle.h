#pragma once
// The cache of animation sets, read from binary data files on disk.
#include "engine/resource/StorageResourceBundle.h"
#include "utils/CSingleton.h"

#include <string>

namespace brelix {
class anim_character_set;
}

class CBrelixBundle : public CStorageResourceBundle<brelix::anim_character_set *> {
public:
    // Deletes every set: a cache replaced by a later init must not leak them.
    ~CBrelixBundle() override;

    // Creates the cache for the files under prefix and makes it the
    // process-wide instance, destroying an earlier one.
    static void init(std::string const & prefix);
    // The process-wide instance; EBaseError when init has not run.
    static CBrelixBundle & instance();

protected:
    brelix::anim_character_set * loadResource(CResourceId const & id) override;
    void onResourceAccess(brelix::anim_character_set *) override {}
    void clearResource(brelix::anim_character_set * set, CResourceId const & id) override;

private:
    explicit CBrelixBundle(std::string const & prefix) : mPrefix(prefix) {}

    std::string mPrefix;
};
