#pragma once
// Opening a volume writes debug.log into the working directory; the fuzz
// targets run each input inside a scratch directory of their own and step
// back out afterwards, so relative corpus paths keep working.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz_scratch {

// A plain buffer, so the exit handler never sees a destroyed string.
inline char const * directory() {
    static char dir[4096] = {};
    if (!dir[0]) {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz_vfs_XXXXXX").string();
        if (pattern.size() >= sizeof dir || !mkdtemp(&pattern[0]))
            std::abort();
        pattern.copy(dir, pattern.size());
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        });
    }
    return dir;
}

class Inside {
public:
    Inside() : mPrevious(open(".", O_RDONLY | O_DIRECTORY)) {
        if (mPrevious < 0 || chdir(directory()) != 0)
            std::abort();
    }
    ~Inside() {
        if (fchdir(mPrevious) != 0)
            std::abort();
        close(mPrevious);
    }
    Inside(Inside const &) = delete;
    Inside & operator=(Inside const &) = delete;

private:
    int mPrevious;
};

} // namespace fuzz_scratch
