#include "engine/resource/BundleVolume.h"

namespace resource {

BundleVolume * volumeOfDirectory(std::string const & dir) {
    try {
        return CVFSBundle::instance().getResourceByDir(dir);
    } catch (vfs::EVFSFileNotFound const &) {
        return nullptr;
    }
}

std::unique_ptr<std::vector<unsigned char>> readFromVolume(BundleVolume * volume, std::string const & path) {
    if (!volume)
        return nullptr;
    try {
        return volume->readFile(path);
    } catch (...) {
        // Missing from the volume, unreadable or not inflatable: the disk
        // file is tried next, so the reason does not matter here.
        return nullptr;
    }
}

}  // namespace resource
