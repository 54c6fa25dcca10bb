#pragma once
// A volume: one file holding a directory tree of zlib-compressed files,
// enciphered in 8-byte blocks. One volume object serves every reader of
// its cache; reads share the stream and must not interleave.
#include <memory>
#include <string>
#include <vector>

#include "engine/resource/vfs/BlowIFStream.h"
#include "engine/resource/vfs/CompressedFile.h"
#include "engine/resource/vfs/Directory.h"
#include "engine/resource/vfs/Path.h"
#include "engine/resource/vfs/VFSErrors.h"

namespace vfs {

template <class Stream, class File>
class CVolume {
public:
    // Opens its own stream on the volume file, keyed before the first byte is read.
    CVolume(std::string const & path, std::unique_ptr<CDirectory> root, std::string const & key)
        : mRoot(std::move(root)), mCurrent(mRoot.get()), mStream(path.c_str(), key) {
        if (!mStream.good())
            THROW_VFS_ERROR("Volume failed to open .vfs file '" + path + "'.");
    }
    CVolume(CVolume const &) = delete;
    CVolume & operator=(CVolume const &) = delete;

    // The whole unpacked file. Paths are normalised and compared without
    // regard to ASCII case. Throws EVFSError.
    std::unique_ptr<std::vector<unsigned char>> readFile(std::string const & path) {
        std::string const p = lowerCase(normalisePath(path));
        std::string::size_type const k = p.rfind('/');
        if (k == 0)
            THROW_VFS_ERROR("Bad file path specified. Path shouldn't begin with leading '/'.");
        std::string const dirPart = k == std::string::npos ? std::string() : p.substr(0, k + 1);
        std::string const name = k == std::string::npos ? p : p.substr(k + 1);

        // The last directory walked is kept, so reads from one directory walk once.
        if (dirPart != mCurrentPath)
            walk(dirPart);
        File const & record = *mCurrent->findFile(name);
        auto data = File::readData(mStream, record);
        mStream.clear();
        return data;
    }

    CDirectory const & getRoot() const { return *mRoot; }
    CDirectory const & getCurrentDirectory() const { return *mCurrent; }
    // Directory part of the last path read, lower-case, ending with '/'; empty for the root.
    std::string const & getCurrentPath() const { return mCurrentPath; }

private:
    // Changes the current directory and path only when the whole walk succeeds.
    void walk(std::string const & dirPart) {
        CDirectory * directory = mRoot.get();
        std::string built;
        std::string::size_type start = 0;
        while (start < dirPart.size()) {
            std::string::size_type const end = dirPart.find('/', start);
            std::string const segment = dirPart.substr(start, end - start);
            start = end + 1;
            if (segment == "..") {
                if (directory->getParent())
                    directory = directory->getParent();
                if (!built.empty()) {
                    built.pop_back();
                    std::string::size_type const cut = built.rfind('/');
                    built.erase(cut == std::string::npos ? 0 : cut + 1);
                }
            } else {
                directory = directory->findDirectory(segment);
                built += segment + '/';
            }
        }
        mCurrent = directory;
        mCurrentPath = built;
    }

    std::unique_ptr<CDirectory> mRoot;
    CDirectory * mCurrent;
    std::string mCurrentPath;
    Stream mStream;
};

// Reads the table, builds the tree and opens the volume. A missing file is
// EVFSFileNotFound; a damaged table EVFSBadFileTable or EVFSError.
std::unique_ptr<CVolume<CBlowIFStream, CCompressedFile>> openVolume(std::string const & path, std::string const & key);

} // namespace vfs
