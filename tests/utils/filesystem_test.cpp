/*
 * Exercises file-system helpers written against the Windows API as the platform layer provides it
 * on a POSIX host: path queries, directory creation, file deletion, wildcard directory listing and
 * read-only file mapping. Paths mix backslashes, forward slashes and letter case, and the expected
 * results show that the helpers match names without regard to case. Tests that open searches or
 * mappings compare the platform's open-handle and mapped-view counts before and after, so a leaked
 * handle fails them. One test forks a child that gives up root, so that a permission denial can
 * really happen.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include "platform/testing.h"
#include "support/temp_dir.h"
#include "utils/DirectoryIterator.h"
#include "utils/FileSystem.h"
#include "utils/PlainFileView.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

TEST(FileSystem, ExistenceAndDirectoryQueries) {
    TempDir dir;
    std::string file = dir.write("Maps/level1.map", "m");
    struct Case {
        std::string path;
        bool exists, directory;
    };
    // Directory queries accept either separator, any letter case and a trailing separator. A file
    // used as a directory, a name with a character invalid on Windows, and the empty path all
    // count as absent.
    Case const cases[] = {
        {file, true, false},
        {dir / "maps", true, true},
        {dir.path() + "\\MAPS\\LEVEL1.MAP", true, false},
        {dir / "maps/", true, true},
        {dir / "missing.map", false, false},
        {dir / "nowhere/missing.map", false, false},
        {file + "/below", false, false},
        {dir / "bad<name", false, false},
        {"", false, false},
    };
    for (Case const & c : cases) {
        EXPECT_EQ(utils::path_exists(c.path), c.exists) << c.path;
        EXPECT_EQ(utils::is_directory(c.path), c.directory) << c.path;
    }
}

// A path that cannot be examined for lack of rights still exists. Root passes
// every permission check, so the check runs in a child that gives up root.
TEST(FileSystem, PathBehindAccessDenialCountsAsExisting) {
    TempDir dir;
    std::string locked = dir / "locked";
    ASSERT_EQ(mkdir(locked.c_str(), 0700), 0);
    std::string inside = locked + "/anything.txt";  // need not exist
    bool root = geteuid() == 0;
    // Root ignores mode bits, so for root the folder keeps 0700 and the test relies on the child
    // giving up root. Any other user removes all rights from the folder instead.
    if (!root) {
        ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    }
    // Exit codes carry the results back. 10 means root could not be given up, 11 means the path
    // was still readable, 12 means the error code differed, and 0 or 1 is the answer of
    // path_exists.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, because after setuid the process no longer has the right to
        // change its group.
        if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
        if (GetFileAttributesA(inside.c_str()) != INVALID_FILE_ATTRIBUTES) _exit(11);
        if (GetLastError() != ERROR_ACCESS_DENIED) _exit(12);
        // _exit leaves the forked child without running the exit handlers and test framework
        // teardown it inherited.
        _exit(utils::path_exists(inside) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    int code = WEXITSTATUS(status);
    // Without a denial the test proves nothing, so it skips rather than fails.
    if (code == 10) GTEST_SKIP() << "cannot give up root here, so access cannot be denied";
    EXPECT_NE(code, 11) << "access was not denied";
    EXPECT_NE(code, 12) << "the denial did not report ERROR_ACCESS_DENIED";
    EXPECT_EQ(code, 0) << "path_exists said the denied path does not exist";
}

TEST(FileSystem, CreateDirectoriesBuildsMissingParentsAndReportsTheFinalCreation) {
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "a").c_str(), 0755), 0);
    std::string file = dir.write("plain.txt", "x");

    // Only a exists beforehand, so b and c are both created and the call returns true.
    EXPECT_TRUE(utils::create_directories(dir.path() + "\\a\\b\\c"));
    EXPECT_TRUE(utils::is_directory(dir / "a/b"));
    EXPECT_TRUE(utils::is_directory(dir / "a/b/c"));
    // The result is true only when the last directory is created. If it already exists, under any
    // letter case, the answer is false.
    EXPECT_FALSE(utils::create_directories(dir.path() + "\\a\\b\\c")) << "already there";
    EXPECT_FALSE(utils::create_directories(dir.path() + "/A/B")) << "already there in another case";
    EXPECT_FALSE(utils::create_directories(""));
    EXPECT_TRUE(utils::create_directories(dir.path() + "/x/y/")) << "a trailing separator names the same directory";
    EXPECT_TRUE(utils::is_directory(dir / "x/y"));
    // Below a plain file nothing can be created, and the result says so.
    EXPECT_FALSE(utils::create_directories(file + "\\sub\\deeper"));
    EXPECT_FALSE(utils::path_exists(file + "/sub"));
    // A character invalid on Windows in a middle component stops the creation.
    EXPECT_FALSE(utils::create_directories(dir.path() + "/bad|name/sub"));
}

TEST(FileSystem, DeleteFileReportsSuccess) {
    TempDir dir;
    std::string file = dir.write("gone.txt", "x");
    // Deletion matches the name without regard to case. A second deletion and a directory both
    // report false.
    EXPECT_TRUE(utils::delete_file(dir.path() + "\\GONE.TXT"));
    EXPECT_FALSE(utils::path_exists(file));
    EXPECT_FALSE(utils::delete_file(file));
    EXPECT_FALSE(utils::delete_file(dir.path()));
}

namespace {
// Collects entries until the iterator equals a default-constructed one, which serves as the end.
std::vector<std::string> walk(std::string const & pattern) {
    std::vector<std::string> names;
    for (utils::directory_iterator it(pattern), end; it != end; ++it) names.push_back(*it);
    return names;
}
}  // namespace

TEST(DirectoryIterator, ListsMatchingNamesAndEndsAtOnceWithoutMatches) {
    TempDir dir;
    dir.write("Shaders/water.fx", "x");
    dir.write("Shaders/sky.FX", "x");
    dir.write("Shaders/readme.txt", "x");
    dir.write("Shaders/old/unused.fx", "x");
    size_t handles = platform::testing::openHandleCount();

    // *.* lists the dot entries and the subfolder as well as the files. A set is used so that
    // listing order does not matter.
    std::vector<std::string> all = walk(dir.path() + "\\shaders\\*.*");
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()),
              (std::set<std::string>{".", "..", "old", "readme.txt", "sky.FX", "water.fx"}));
    EXPECT_EQ(all.size(), 6u);
    // The pattern matches .FX too, and nothing is taken from inside the old subfolder.
    EXPECT_EQ(walk(dir.path() + "/Shaders/*.fx"), (std::vector<std::string>{"sky.FX", "water.fx"}));

    utils::directory_iterator none(dir.path() + "/Shaders/*.png");
    // With no match, the iterator starts at the end and dereferences to an empty string.
    EXPECT_TRUE(none == utils::directory_iterator());
    EXPECT_EQ(*none, "");
    EXPECT_TRUE(utils::directory_iterator(dir.path() + "/missing/*.*") == utils::directory_iterator());
    EXPECT_TRUE(utils::directory_iterator(dir.path() + "/a|b/*.*") == utils::directory_iterator());
    EXPECT_EQ(platform::testing::openHandleCount(), handles) << "every search is closed";
}

TEST(DirectoryIterator, CopiesShareTheSearchButKeepTheirEntry) {
    TempDir dir;
    for (char const * name : {"a.dat", "b.dat", "c.dat", "d.dat"}) dir.write(name, "x");
    size_t handles = platform::testing::openHandleCount();
    {
        utils::directory_iterator first(dir / "*.dat");
        utils::directory_iterator end;
        ASSERT_TRUE(first != end);
        EXPECT_EQ(*first, "a.dat");
        // Copies share one search but each keeps its own current entry. Advancing either one takes
        // the next entry from the shared search, which is why copy jumps from a.dat to c.dat after
        // first has taken b.dat.
        utils::directory_iterator copy = first;
        EXPECT_TRUE(copy == first);
        ++first;
        EXPECT_EQ(*first, "b.dat");
        EXPECT_EQ(*copy, "a.dat") << "the copy keeps its own entry";
        ++copy;
        EXPECT_EQ(*copy, "c.dat") << "but advances the shared search";
        ++first;
        EXPECT_EQ(*first, "d.dat");
        ++first;
        EXPECT_TRUE(first == end);
        EXPECT_EQ(*first, "");
        EXPECT_TRUE(copy != end) << "ending one copy leaves the other holding the search";
        ++copy;
        EXPECT_TRUE(copy == end);
        ++copy;
        EXPECT_TRUE(copy == end) << "advancing the end stays at the end";

        utils::directory_iterator assigned;
        utils::directory_iterator again(dir / "*.dat");
        // Assignment shares the existing search instead of opening another, so only one extra
        // handle is open.
        assigned = again;
        EXPECT_EQ(platform::testing::openHandleCount(), handles + 1);
    }
    EXPECT_EQ(platform::testing::openHandleCount(), handles) << "the last copy closes the search";
}

TEST(PlainFileView, MapsAWholeFileAndNothingForEmptyOrMissingFiles) {
    TempDir dir;
    // The explicit length keeps the embedded NUL and the 0xFF byte. 14 header bytes plus 5000
    // filler bytes make up the file.
    std::string content = std::string("header\0binary\xff", 14) + std::string(5000, 'z');
    dir.write("Data/Blob.bin", content);
    dir.write("empty.bin", "");
    size_t views = platform::testing::mappedViewCount();
    size_t handles = platform::testing::openHandleCount();
    {
        utils::PlainFileView view((dir.path() + "\\DATA\\blob.BIN").c_str());
        ASSERT_TRUE(view.good());
        ASSERT_EQ(view.getFileSize(), content.size());
        EXPECT_EQ(std::string(view.getPointer(), view.getFileSize()), content);
        // The view stays readable after the file and mapping handles have been closed.
        EXPECT_EQ(platform::testing::openHandleCount(), handles) << "file and mapping handles are closed at once";

        // Moving hands over the mapping. The source is left empty, and the view count rises by
        // only one.
        utils::PlainFileView moved(std::move(view));
        EXPECT_FALSE(view.good());
        EXPECT_EQ(view.getFileSize(), 0u);
        ASSERT_TRUE(moved.good());
        EXPECT_EQ(moved.getPointer()[0], 'h');
        EXPECT_EQ(platform::testing::mappedViewCount(), views + 1);

        // An empty file is not mapped: it reports not good, a null pointer and size 0, just as a
        // missing file does.
        utils::PlainFileView empty((dir / "empty.bin").c_str());
        EXPECT_FALSE(empty.good());
        EXPECT_EQ(empty.getPointer(), nullptr);
        EXPECT_EQ(empty.getFileSize(), 0u);

        utils::PlainFileView missing((dir / "missing.bin").c_str());
        EXPECT_FALSE(missing.good());
        EXPECT_EQ(missing.getPointer(), nullptr);
        EXPECT_EQ(missing.getFileSize(), 0u);

        moved = std::move(missing);
        EXPECT_FALSE(moved.good());
        EXPECT_EQ(platform::testing::mappedViewCount(), views) << "assigning over a view unmaps it";
    }
    EXPECT_EQ(platform::testing::mappedViewCount(), views);
    EXPECT_EQ(platform::testing::openHandleCount(), handles);
}
