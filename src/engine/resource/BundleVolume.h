#pragma once
// How the texture, cube texture and mesh caches use the volume of their
// resource directory: a directory without a volume gives none, and a read
// that fails for any reason lets the caller fall back to the disk file.
#include "engine/resource/VFSBundle.h"

#include <memory>
#include <string>
#include <vector>

namespace resource {

typedef CVFSBundle::Volume BundleVolume;

// The volume of dir, or null when the directory has none (or volumes are
// switched off). Other volume failures reach the caller.
BundleVolume * volumeOfDirectory(std::string const & dir);

// The unpacked file, or null when there is no volume or the read fails.
std::unique_ptr<std::vector<unsigned char>> readFromVolume(BundleVolume * volume, std::string const & path);

}  // namespace resource
