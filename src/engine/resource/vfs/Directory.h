#pragma once
// A node of a volume's directory tree. Directory and file names are
// separate name spaces; each name occurs once in each. Names are stored
// lower-case, so lookups of lower-cased paths ignore ASCII case.
#include <map>
#include <memory>
#include <string>

#include "engine/resource/vfs/CompressedFile.h"

namespace vfs {

class CDirectory {
public:
    CDirectory(CDirectory * parent = nullptr, std::string const & name = std::string())
        : mParent(parent), mName(name) {}
    ~CDirectory();
    CDirectory(CDirectory const &) = delete;
    CDirectory & operator=(CDirectory const &) = delete;

    // Both throw EVFSError when the name is absent.
    CDirectory * findDirectory(std::string const & name) const;
    CCompressedFile * findFile(std::string const & name) const;

    // Both take ownership and throw EVFSError when the name is taken.
    CDirectory * addDirectory(std::string const & name, std::unique_ptr<CDirectory> directory);
    CCompressedFile * addFile(std::string const & name, std::unique_ptr<CCompressedFile> file);

    CDirectory * getParent() const { return mParent; }
    std::string const & getName() const { return mName; }
    std::map<std::string, CDirectory *> const & getDirectories() const { return mDirectories; }
    std::map<std::string, CCompressedFile *> const & getFiles() const { return mFiles; }

private:
    std::map<std::string, CDirectory *> mDirectories;
    std::map<std::string, CCompressedFile *> mFiles;
    CDirectory * mParent;
    std::string mName;
};

} // namespace vfs
