#pragma once
// A fresh directory under the system's temporary directory, removed with
// everything in it at the end of the test.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "core-test-XXXXXX").string();
        char * made = mkdtemp(&pattern[0]);
        if (made) mPath = made;
    }
    ~TempDir() {
        std::error_code ignored;
        // Read-only files and locked directories must not stop the clean-up.
        for (auto it = std::filesystem::recursive_directory_iterator(mPath, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            chmod(it->path().c_str(), 0755);
        }
        std::filesystem::remove_all(mPath, ignored);
    }
    TempDir(TempDir const &) = delete;
    TempDir & operator=(TempDir const &) = delete;

    std::string const & path() const { return mPath; }
    std::string operator/(std::string const & relative) const { return mPath + "/" + relative; }

    // Writes a file (and its directories) below the temporary directory.
    std::string write(std::string const & relative, std::string const & content) const {
        std::filesystem::path full = std::filesystem::path(mPath) / relative;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << content;
        return full.string();
    }

private:
    std::string mPath;
};

inline std::string readAll(std::string const & path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
