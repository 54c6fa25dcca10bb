/*
 * Tests the Win32 file functions as they run on a POSIX host, comparing each result and each
 * GetLastError code with Windows behaviour. Each test builds its files in a fresh TempDir, drives
 * them through Win32 calls, and then checks what is on disk through POSIX calls such as access,
 * stat and read, or through readAll. The cases cover creation dispositions, seeking and
 * truncation, access and share modes, case-blind paths with either separator, error codes, special
 * files, read-only files, wildcard searches, file mappings, moves and replaces, wide names,
 * temporary names and the current directory. The two local helpers, readThrough and
 * openForReading, are shared by several tests.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include "platform/testing.h"
#include "support/special_files.h"
#include "support/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads from the handle's current position until ReadFile fails or reports zero bytes, so it
// returns everything left in the file; end of file shows up as a successful read of zero bytes,
// not as an error.
std::string readThrough(HANDLE file) {
    std::string text;
    char buffer[7];  // small on purpose: several reads per file
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) text.append(buffer, got);
    return text;
}

// Opens an existing file for reading and shares reading only, so other readers can open it while
// any writer or delete is turned away with ERROR_SHARING_VIOLATION for as long as the handle stays
// open.
HANDLE openForReading(std::string const & path) {
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

}  // namespace

// Table-driven: each row says whether a file exists beforehand, which access and disposition are
// asked for, and what the call, the last error and the file on disk must look like afterwards.
TEST(Win32Files, CreationDispositionsActAndReportAsOnWindows) {
    TempDir dir;
    struct Case {
        char const * name;
        bool existsBefore;
        DWORD access;
        DWORD disposition;
        bool succeeds;
        DWORD lastError;
        char const * contentAfter;  // null: no file afterwards
    };
    Case const cases[] = {
        {"create new", false, GENERIC_WRITE, CREATE_NEW, true, ERROR_SUCCESS, ""},
        {"create new over a file", true, GENERIC_WRITE, CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
        {"create always", false, GENERIC_WRITE, CREATE_ALWAYS, true, ERROR_SUCCESS, ""},
        {"create always over a file", true, GENERIC_WRITE, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
        {"open existing", true, GENERIC_READ, OPEN_EXISTING, true, ERROR_SUCCESS, "old"},
        {"open missing", false, GENERIC_READ, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"open always over a file", true, GENERIC_READ, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
        {"open always", false, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
        {"truncate existing", true, GENERIC_WRITE, TRUNCATE_EXISTING, true, ERROR_SUCCESS, ""},
        {"truncate missing", false, GENERIC_WRITE, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"truncate without write access", true, GENERIC_READ, TRUNCATE_EXISTING, false, ERROR_INVALID_PARAMETER, "old"},
    };
    // The counter gives every row its own file name, case0, case1 and so on, so no row sees a file
    // left behind by an earlier one.
    int n = 0;
    for (Case const & c : cases) {
        std::string path = dir / ("case" + std::to_string(n++));
        // dir.write takes a name relative to the directory, so the root and its separator are cut
        // off; a root of /tmp/t and a path of /tmp/t/case1 leave "case1".
        if (c.existsBefore) dir.write(path.substr(dir.path().size() + 1), "old");
        // A nonzero error is planted first, so a row that expects ERROR_SUCCESS proves the call
        // itself cleared the code rather than inheriting zero.
        SetLastError(12345);
        HANDLE file = CreateFileA(path.c_str(), c.access, 0, nullptr, c.disposition, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.succeeds) << c.name;
        // On success CREATE_ALWAYS and OPEN_ALWAYS still set ERROR_ALREADY_EXISTS when the file
        // was there, while a fresh creation sets ERROR_SUCCESS.
        EXPECT_EQ(GetLastError(), c.lastError) << c.name;
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        // A failed call must leave no file behind, and a successful one must leave a file whose
        // content matches the row, so that a truncate empties the old text and an open keeps it.
        EXPECT_EQ(access(path.c_str(), F_OK) == 0, c.contentAfter != nullptr) << c.name;
        if (c.contentAfter) {
            EXPECT_EQ(readAll(path), c.contentAfter) << c.name;
        }
    }
}

TEST(Win32Files, ReadWriteSeekSizeAndTruncateWorkOnOneHandle) {
    TempDir dir;
    std::string path = dir / "data.bin";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "0123456789", 10, &written, nullptr));
    EXPECT_EQ(written, 10u);
    // Seeded with 99 so the check proves GetFileSize overwrote the high half with zero for a
    // 10-byte file.
    DWORD high = 99;
    EXPECT_EQ(GetFileSize(file, &high), 10u);
    EXPECT_EQ(high, 0u);

    // Moving 4 bytes back from the end of a 10-byte file lands on position 6, so the remaining
    // read is "6789".
    EXPECT_EQ(SetFilePointer(file, -4, nullptr, FILE_END), 6u);
    EXPECT_EQ(readThrough(file), "6789");
    // Seeded with 77 so the check proves a read at end of file sets the count to zero.
    DWORD got = 77;
    char c;
    EXPECT_TRUE(ReadFile(file, &c, 1, &got, nullptr)) << "end of file is not an error";
    EXPECT_EQ(got, 0u);

    LARGE_INTEGER move, position;
    move.QuadPart = 3;
    ASSERT_TRUE(SetFilePointerEx(file, move, &position, FILE_BEGIN));
    EXPECT_EQ(position.QuadPart, 3);
    // SetEndOfFile cuts the file at the current position, 3, so the size read back afterwards is
    // 3.
    ASSERT_TRUE(SetEndOfFile(file));
    ASSERT_TRUE(FlushFileBuffers(file));
    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 3);

    // A position before the start is refused with INVALID_SET_FILE_POINTER and
    // ERROR_NEGATIVE_SEEK, and the pointer is left usable for the next seek.
    EXPECT_EQ(SetFilePointer(file, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    // A position past the end is allowed; writing there extends the file.
    EXPECT_EQ(SetFilePointer(file, 5, nullptr, FILE_BEGIN), 5u);
    ASSERT_TRUE(WriteFile(file, "x", 1, &written, nullptr));
    CloseHandle(file);
    // After the cut to "012", the write at position 5 leaves a gap at positions 3 and 4 that reads
    // back as zero bytes; the explicit length of 6 keeps those embedded nulls in the expected
    // string.
    EXPECT_EQ(readAll(path), std::string("012\0\0x", 6));
}

TEST(Win32Files, HandlesOnlyDoWhatTheirAccessAllows) {
    TempDir dir;
    std::string path = dir.write("a.txt", "abc");
    HANDLE reader = openForReading(path);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // Seeded with 5 so the check proves a refused write still reports zero bytes written.
    DWORD written = 5;
    EXPECT_FALSE(WriteFile(reader, "x", 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(written, 0u);
    // Truncation also needs write access, so a read-only handle cannot cut the file.
    EXPECT_FALSE(SetEndOfFile(reader));
    CloseHandle(reader);

    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    char c;
    DWORD got = 0;
    EXPECT_FALSE(ReadFile(writer, &c, 1, &got, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(writer);
    // The handle was closed just above, so the same value is now stale and must fail with
    // ERROR_INVALID_HANDLE rather than reaching the file.
    EXPECT_FALSE(ReadFile(writer, &c, 1, &got, nullptr)) << "a closed handle";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Win32Files, ShareModesAreHonouredBetweenHandles) {
    TempDir dir;
    std::string path = dir.write("shared.txt", "abc");
    // A share mode of 0 makes this handle exclusive: while it is open a second reader and a delete
    // are both refused.
    HANDLE exclusive = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
    EXPECT_EQ(openForReading(path), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(exclusive);

    // Two readers that both share reading can coexist, unlike the exclusive handle before.
    HANDLE first = openForReading(path);
    HANDLE second = openForReading(path);
    EXPECT_NE(first, INVALID_HANDLE_VALUE);
    EXPECT_NE(second, INVALID_HANDLE_VALUE);
    // Both readers share reading only, so a writer is turned away.
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                          nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(first);
    CloseHandle(second);
    // Deletion succeeds only once every handle on the file has been closed.
    EXPECT_TRUE(DeleteFileA(path.c_str()));
}

TEST(Win32Files, PathsResolveWithEitherSeparatorAndAnyCase) {
    TempDir dir;
    // The file is stored with mixed-case names, and each lookup below spells it differently to
    // show that resolution ignores case.
    dir.write("Data/Textures/Grass.DDS", "grass");
    std::string root = dir.path();

    HANDLE file = openForReading(root + "\\data\\TEXTURES\\grass.dds");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(readThrough(file), "grass");
    CloseHandle(file);

    // Forward and back slashes may be mixed in one path, and a directory reports exactly
    // FILE_ATTRIBUTE_DIRECTORY.
    EXPECT_EQ(GetFileAttributesA((root + "/DATA\\textures").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    // hostPath rewrites a Windows path to the spelling actually on disk, with forward slashes and
    // the stored case of every component.
    EXPECT_EQ(platform::win32::hostPath(root + "\\data\\textures\\GRASS.dds"), root + "/Data/Textures/Grass.DDS");
    // A missing file keeps its own name inside the resolved directories.
    EXPECT_EQ(platform::win32::hostPath(root + "\\data\\New.txt"), root + "/Data/New.txt");

    // Created through a wrongly cased directory name, the file lands in the existing Data
    // directory and keeps the case it was given, new.txt.
    HANDLE created = CreateFileA((root + "\\DATA\\new.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    CloseHandle(created);
    EXPECT_EQ(access((root + "/Data/new.txt").c_str(), F_OK), 0);

    WIN32_FIND_DATAA found;
    // The search pattern mixes separators and case, yet the entry comes back under its stored name
    // with its size of 5 bytes.
    HANDLE search = FindFirstFileA((root + "\\data/TEXTURES\\*.dds").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(found.cFileName, "Grass.DDS");
    EXPECT_EQ(found.nFileSizeLow, 5u);
    // Only one file matches, so the next call ends the search with ERROR_NO_MORE_FILES.
    EXPECT_FALSE(FindNextFileA(search, &found));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(search));
}

TEST(Win32Files, FailuresCarryTheWin32ErrorCodes) {
    TempDir dir;
    std::string file = dir.write("file.txt", "x");
    std::string full = dir.write("full/inner.txt", "y");
    std::string sub = dir / "full";
    std::string root = dir.path();
    struct Case {
        char const * what;
        // A plain function pointer works here because every lambda below captures nothing and so
        // converts to one.
        BOOL (*call)(std::string const &);
        std::string path;
        DWORD error;
    };
    // GetFileAttributesA does not return a BOOL, so its sentinel is turned into FALSE to fit the
    // shared call signature.
    auto attributes = [](std::string const & p) -> BOOL { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; };
    auto makeDir = [](std::string const & p) -> BOOL { return CreateDirectoryA(p.c_str(), nullptr); };
    auto removeDir = [](std::string const & p) -> BOOL { return RemoveDirectoryA(p.c_str()); };
    auto removeFile = [](std::string const & p) -> BOOL { return DeleteFileA(p.c_str()); };
    // The handle is closed on success so that no row leaves an open handle behind; every row here
    // expects failure anyway.
    auto openFile = [](std::string const & p) -> BOOL {
        HANDLE h = CreateFileA(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return FALSE;
        CloseHandle(h);
        return TRUE;
    };
    Case const cases[] = {
        {"attributes of a missing file", attributes, root + "/missing.txt", ERROR_FILE_NOT_FOUND},
        {"attributes below a missing directory", attributes, root + "/nowhere/missing.txt", ERROR_PATH_NOT_FOUND},
        {"attributes below a file", attributes, file + "\\inner", ERROR_PATH_NOT_FOUND},
        {"a forbidden character", attributes, root + "/a<b", ERROR_INVALID_NAME},
        {"a wildcard outside a search", attributes, root + "/a*", ERROR_INVALID_NAME},
        {"a drive-like colon", attributes, "C:\\games", ERROR_INVALID_NAME},
        {"an empty path", attributes, "", ERROR_PATH_NOT_FOUND},
        {"creating an existing directory", makeDir, sub, ERROR_ALREADY_EXISTS},
        {"creating below a missing directory", makeDir, root + "/nowhere/deeper", ERROR_PATH_NOT_FOUND},
        {"removing a full directory", removeDir, sub, ERROR_DIR_NOT_EMPTY},
        {"removing a file as a directory", removeDir, file, ERROR_DIRECTORY},
        {"deleting a directory", removeFile, sub, ERROR_ACCESS_DENIED},
        {"deleting a missing file", removeFile, root + "/missing.txt", ERROR_FILE_NOT_FOUND},
        {"opening a directory as a file", openFile, sub, ERROR_ACCESS_DENIED},
        {"opening below a missing directory", openFile, root + "\\nowhere\\x.txt", ERROR_PATH_NOT_FOUND},
    };
    for (Case const & c : cases) {
        // The error is cleared before each call, so the code checked afterwards can only have been
        // set by that call.
        SetLastError(0);
        EXPECT_FALSE(c.call(c.path)) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    // The failed directory removal must not have touched the file inside it.
    EXPECT_EQ(readAll(full), "y");
}

TEST(Win32Files, FilesThatAreNotRegularFailAtOnceWithoutBlocking) {
    TempDir dir;
    BlockingGuard guard;
    std::string const fifo = dir / "pipe";
    // The FIFO sits in the temporary directory, so the rows below can point at it by full path.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        char const * what;
        std::string path;
        DWORD access;
        DWORD disposition;
        DWORD error;
    };
    // Every row but the last two expects ERROR_CANT_ACCESS_FILE at once instead of an open that
    // could hang or read forever; CREATE_NEW instead fails with ERROR_FILE_EXISTS because the name
    // is taken, and a directory gets ERROR_ACCESS_DENIED.
    Case const cases[] = {
        {"reading a FIFO with no writer", fifo, GENERIC_READ, OPEN_EXISTING, ERROR_CANT_ACCESS_FILE},
        {"writing a FIFO with no reader", fifo, GENERIC_WRITE, OPEN_EXISTING, ERROR_CANT_ACCESS_FILE},
        {"replacing a FIFO", fifo, GENERIC_WRITE, CREATE_ALWAYS, ERROR_CANT_ACCESS_FILE},
        {"opening or making a FIFO", fifo, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, ERROR_CANT_ACCESS_FILE},
        {"attributes only of a FIFO", fifo, 0, OPEN_EXISTING, ERROR_CANT_ACCESS_FILE},
        {"a new file where a FIFO is", fifo, GENERIC_WRITE, CREATE_NEW, ERROR_FILE_EXISTS},
        {"reading a device that never ends", "/dev/zero", GENERIC_READ, OPEN_EXISTING, ERROR_CANT_ACCESS_FILE},
        {"reading a device that is always empty", "/dev/null", GENERIC_READ, OPEN_EXISTING, ERROR_CANT_ACCESS_FILE},
        {"reading a kernel file that says it is empty", "/proc/self/status", GENERIC_READ, OPEN_EXISTING,
         ERROR_CANT_ACCESS_FILE},
        {"and another", "/proc/self/cmdline", GENERIC_READ, OPEN_EXISTING, ERROR_CANT_ACCESS_FILE},
        {"reading a directory", dir.path(), GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        EXPECT_EQ(CreateFileA(c.path.c_str(), c.access, FILE_SHARE_READ, nullptr, c.disposition, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
        // Only rows that ask for plain reading are checked a second time through
        // openFileDescriptor, so the write, read-write and zero-access rows skip it.
        if (c.access != GENERIC_READ) continue;
        // Readers that hand the file to a C library open it the same way.
        SetLastError(0);
        EXPECT_EQ(platform::win32::openFileDescriptor(c.path), -1);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // The buffer is zeroed and large enough for the whole message, so the exact text including its
    // trailing carriage return and line feed can be compared.
    char text[64] = {};
    EXPECT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_CANT_ACCESS_FILE, 0, text, sizeof text, nullptr),
              0u);
    EXPECT_STREQ(text, "The file cannot be accessed by the system.\r\n");

    // Written output may still go to a device: discarded, or a full disk.
    HANDLE sink = CreateFileA("/dev/null", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(sink, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(sink, "abc", 3, &written, nullptr));
    EXPECT_EQ(written, 3u);
    CloseHandle(sink);

    // An empty file is no kernel file, and a descriptor reads what the file holds.
    HANDLE empty = openForReading(dir.write("empty.txt", ""));
    ASSERT_NE(empty, INVALID_HANDLE_VALUE);
    // An ordinary empty file opens fine and reports size 0, unlike the kernel files above that
    // also report being empty.
    EXPECT_EQ(GetFileSize(empty, nullptr), 0u);
    CloseHandle(empty);
    dir.write("Data/Text.txt", "held");
    // The descriptor path mixes case and a backslash, yet resolves to Data/Text.txt; the read asks
    // for 8 bytes and gets the 4 stored, and the zeroed buffer keeps the string terminated.
    int const fd = platform::win32::openFileDescriptor(dir / "data\\TEXT.txt");
    ASSERT_GE(fd, 0);
    char held[8] = {};
    EXPECT_EQ(read(fd, held, sizeof held), 4);
    EXPECT_STREQ(held, "held");
    close(fd);
}

TEST(Win32Files, ReadOnlyFilesRefuseWritesAndDeletionEvenForAdministrators) {
    TempDir dir;
    std::string path = dir.write("locked.txt", "keep");
    // Mode 0444 removes every write bit, which must show up as FILE_ATTRIBUTE_READONLY and nothing
    // else.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(GetFileAttributesA(path.c_str()), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // CREATE_ALWAYS cannot replace the read-only file either, and after both refusals and the
    // failed delete its content is unchanged.
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(readAll(path), "keep");
    // Reading a read-only file stays allowed.
    HANDLE reader = openForReading(path);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);
}

TEST(Win32Files, SearchesMatchWildcardsTheWindowsWay) {
    TempDir dir;
    for (char const * name : {"a.txt", "B.Txt", "ab.txt", "README", "notes.md"}) dir.write(name, "x");
    dir.write("sub/inner.txt", "x");
    // Collects the names of every match in the order the search returns them, or nothing when
    // FindFirstFileA finds no match.
    auto names = [&](std::string const & pattern) {
        std::vector<std::string> result;
        WIN32_FIND_DATAA data;
        HANDLE search = FindFirstFileA((dir.path() + "\\" + pattern).c_str(), &data);
        if (search == INVALID_HANDLE_VALUE) return result;
        do {
            result.push_back(data.cFileName);
        } while (FindNextFileA(search, &data));
        // The loop may end only because the entries ran out, not because of some other error.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        FindClose(search);
        return result;
    };
    typedef std::vector<std::string> Names;
    // The listing includes the . and .. entries first, then sorts without regard to case, so
    // ab.txt comes before B.Txt; README matches *.* though it has no dot.
    EXPECT_EQ(names("*.*"), (Names{".", "..", "a.txt", "ab.txt", "B.Txt", "notes.md", "README", "sub"}));
    EXPECT_EQ(names("*"), names("*.*"));
    EXPECT_EQ(names("*.TXT"), (Names{"a.txt", "ab.txt", "B.Txt"}));
    // A question mark stands for exactly one character, so ab.txt is left out.
    EXPECT_EQ(names("?.txt"), (Names{"a.txt", "B.Txt"}));
    EXPECT_EQ(names("readme.*"), (Names{"README"}));
    EXPECT_EQ(names("A.TXT"), (Names{"a.txt"}));
    EXPECT_EQ(names("s*"), (Names{"sub"}));

    WIN32_FIND_DATAA data;
    EXPECT_EQ(FindFirstFileA((dir.path() + "/*.png").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFileA((dir.path() + "/nowhere/*.*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // A wildcard is allowed only in the last component, so one in a directory name is refused with
    // ERROR_INVALID_NAME.
    EXPECT_EQ(FindFirstFileA((dir.path() + "/s*b/*.*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));

    // A pattern without wildcards naming a directory finds that directory itself, not its
    // contents.
    HANDLE search = FindFirstFileA((dir.path() + "/sub").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(FindClose(search));
    // A second FindClose on the same handle fails with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(FindClose(search));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Win32Files, MappedViewsReadTheFileAndOutliveTheirHandles) {
    TempDir dir;
    std::string content(100000, '\0');
    // Each byte is the low eight bits of i times 7, so the content does not repeat at the view
    // offset and a view placed at the wrong spot fails the comparison.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    std::string path = dir.write("big.bin", content);
    size_t handlesBefore = platform::testing::openHandleCount();
    size_t viewsBefore = platform::testing::mappedViewCount();

    HANDLE file = openForReading(path);
    // A size of 0 and 0 maps the whole file.
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    void const * whole = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    // The tail view starts at offset 65536, which is accepted, while the offset of 100 below fails
    // with ERROR_MAPPED_ALIGNMENT.
    void const * tail = MapViewOfFile(mapping, FILE_MAP_READ, 0, 65536, 0);
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 100, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MAPPED_ALIGNMENT));
    // A write view cannot be made from a mapping created with PAGE_READONLY.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Closing the file and the mapping returns the handle count to where it was before, even
    // though both views are still mapped and are read below.
    CloseHandle(file);
    CloseHandle(mapping);
    EXPECT_EQ(platform::testing::openHandleCount(), handlesBefore);

    ASSERT_NE(whole, nullptr);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(std::memcmp(whole, content.data(), content.size()), 0);
    EXPECT_EQ(std::memcmp(tail, content.data() + 65536, content.size() - 65536), 0);
    // The mapping keeps the file in use, as on Windows.
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    // The two failed view attempts left nothing mapped, so exactly the two good views are counted.
    EXPECT_EQ(platform::testing::mappedViewCount(), viewsBefore + 2);
    EXPECT_TRUE(UnmapViewOfFile(whole));
    EXPECT_TRUE(UnmapViewOfFile(tail));
    // Unmapping the same view twice fails the second time.
    EXPECT_FALSE(UnmapViewOfFile(tail));
    EXPECT_EQ(platform::testing::mappedViewCount(), viewsBefore);
    EXPECT_TRUE(DeleteFileA(path.c_str()));
}

TEST(Win32Files, AnEmptyFileCannotBeMapped) {
    TempDir dir;
    std::string path = dir.write("empty.bin", "");
    HANDLE file = openForReading(path);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // A mapping of the whole file is refused when the file is empty, with ERROR_FILE_INVALID.
    EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_INVALID));
    CloseHandle(file);
}

TEST(Win32Files, MoveAndCopyRefuseToOverwriteUnlessAsked) {
    TempDir dir;
    std::string a = dir.write("a.txt", "first");
    std::string b = dir.write("b.txt", "second");
    // Move and copy report a clash with different codes: MoveFileA gives ERROR_ALREADY_EXISTS, and
    // CopyFileA with fail-if-exists set gives ERROR_FILE_EXISTS.
    EXPECT_FALSE(MoveFileA(a.c_str(), b.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CopyFileA(a.c_str(), b.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(readAll(b), "second");

    // With fail-if-exists cleared the copy overwrites b.txt.
    EXPECT_TRUE(CopyFileA(a.c_str(), b.c_str(), FALSE));
    EXPECT_EQ(readAll(b), "first");
    // The source is named A.TXT but resolves to the stored a.txt, which is gone afterwards.
    EXPECT_TRUE(MoveFileA((dir.path() + "\\A.TXT").c_str(), (dir.path() + "\\c.txt").c_str()));
    EXPECT_EQ(readAll(dir / "c.txt"), "first");
    EXPECT_NE(access(a.c_str(), F_OK), 0);
    // Changing only the case of a name is a rename, not a clash.
    EXPECT_TRUE(MoveFileA((dir / "c.txt").c_str(), (dir / "C.TXT").c_str()));
    EXPECT_EQ(readAll(dir / "C.TXT"), "first");
    // Moving a name that does not exist fails with ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(MoveFileA((dir / "missing").c_str(), (dir / "d.txt").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Win32Files, AReadOnlyFileIsNeverReplaced) {
    TempDir dir;
    std::string const fresh = dir.write("fresh.txt", "new");
    std::string const target = dir.write("target.txt", "old");
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    // Even with MOVEFILE_REPLACE_EXISTING, a read-only target is refused, and so is ReplaceFileA,
    // leaving both files as they were.
    EXPECT_FALSE(MoveFileExA(fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(ReplaceFileA(target.c_str(), fresh.c_str(), nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(readAll(target), "old");
    EXPECT_EQ(readAll(fresh), "new");

    // A writable one is replaced and keeps its permission bits.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    // ReplaceFileA takes the replaced file first and the replacement second: target gets the new
    // text, keeps mode 0640, and fresh is gone.
    EXPECT_TRUE(ReplaceFileA(target.c_str(), fresh.c_str(), nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(readAll(target), "new");
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_NE(access(fresh.c_str(), F_OK), 0);
}

TEST(Win32Files, WidePathsAreUtf8OnDisk) {
    TempDir dir;
    // Each byte of the root is widened on its own to start the wide path.
    std::wstring wide(dir.path().begin(), dir.path().end());
    wide += L"/\u00dcbung\u20ac\U0001F600.txt";
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    // The escaped bytes are the expected on-disk spelling of the wide name created above.
    EXPECT_EQ(access((dir.path() + "/\xC3\x9C" "bung\xE2\x82\xAC\xF0\x9F\x98\x80.txt").c_str(), F_OK), 0);
    EXPECT_EQ(GetFileAttributesW(wide.c_str()), FILE_ATTRIBUTE_NORMAL);
    std::wstring lone = L"x";
    // A lone high surrogate with no low half cannot be converted to UTF-8, so the name is refused
    // with ERROR_INVALID_NAME.
    lone += static_cast<wchar_t>(0xD800);
    EXPECT_EQ(GetFileAttributesW(lone.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
}

TEST(Win32Files, TemporaryNamesAreFreshFilesInTheTemporaryDirectory) {
    char temp[MAX_PATH];
    // The returned length counts the characters without the terminator, and the path ends in a
    // forward slash.
    DWORD length = GetTempPathA(MAX_PATH, temp);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(temp[length - 1], '/');
    // When the buffer is too small the call returns the size needed including the terminator, one
    // more than the length.
    EXPECT_EQ(GetTempPathA(2, temp), length + 1) << "too small a buffer reports the size needed";

    TempDir dir;
    char first[MAX_PATH], second[MAX_PATH];
    // A unique number of 0 makes the call pick a fresh number and create the file, so two calls
    // yield different numbers and names.
    UINT a = GetTempFileNameA(dir.path().c_str(), "capture", 0, first);
    UINT b = GetTempFileNameA(dir.path().c_str(), "capture", 0, second);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_STRNE(first, second);
    std::string name = first;
    // Only the first three characters of the prefix are used, so "capture" becomes "cap".
    EXPECT_EQ(name.substr(0, dir.path().size() + 4), dir.path() + "/cap");
    EXPECT_EQ(name.substr(name.size() - 4), ".TMP");
    EXPECT_EQ(access(first, F_OK), 0);

    char named[MAX_PATH];
    // A given number is returned as is and shows up in uppercase hexadecimal in the name,
    // x1AB.TMP, but no file is created.
    EXPECT_EQ(GetTempFileNameA(dir.path().c_str(), "x", 0x1AB, named), 0x1ABu);
    EXPECT_EQ(std::string(named), dir.path() + "/x1AB.TMP");
    EXPECT_NE(access(named, F_OK), 0) << "a given number creates nothing";
    // A missing directory makes the call fail with 0.
    EXPECT_EQ(GetTempFileNameA((dir.path() + "/nowhere").c_str(), "x", 0, named), 0u);
}

TEST(Win32Files, CurrentDirectoryFollowsCaseBlindPaths) {
    TempDir dir;
    dir.write("Work/x.txt", "x");
    char before[4096];
    // The starting directory is saved so the test can restore it, because the current directory is
    // shared by the whole process.
    ASSERT_GT(GetCurrentDirectoryA(sizeof(before), before), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA((dir.path() + "\\WORK").c_str()));
    char now[4096];
    DWORD length = GetCurrentDirectoryA(sizeof(now), now);
    // The new directory is reported in its on-disk spelling, Work, with a forward slash.
    EXPECT_EQ(std::string(now, length), dir.path() + "/Work");
    // With a 3-byte buffer the call returns the size needed, length plus the terminator.
    EXPECT_EQ(GetCurrentDirectoryA(3, now), length + 1);
    // Relative names resolve against the new directory without regard to case.
    EXPECT_EQ(GetFileAttributesA("X.TXT"), FILE_ATTRIBUTE_NORMAL);
    // A file is no directory, so it is refused with ERROR_DIRECTORY.
    EXPECT_FALSE(SetCurrentDirectoryA("x.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    ASSERT_TRUE(SetCurrentDirectoryA(before));
}
