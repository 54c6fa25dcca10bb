// Volumes: path rule, table parsing, the directory tree and reading files back.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "engine/resource/vfs/Directory.h"
#include "engine/resource/vfs/FileTable.h"
#include "engine/resource/vfs/KeyMaterial.h"
#include "engine/resource/vfs/Path.h"
#include "engine/resource/vfs/VFSErrors.h"
#include "engine/resource/vfs/Volume.h"
#include "support/volume_writer.h"

namespace {

using vfs_test::asText;
using vfs_test::ScratchDirectory;
using vfs_test::VolumeWriter;

// Backslashes become slashes, repeated and leading separators go, and "seg/.." removes the segment
// before it. A leading "..", "." segments, a trailing "/.." and a trailing slash are kept, as is
// case. For example, in "../a/../../b" the "a/.." pair cancels and leaves "../../b".
TEST(NormalisePath, Table) {
    struct Case { char const * in; char const * out; } const cases[] = {
        {"\\data//textures\\grass.dds", "data/textures/grass.dds"},
        {"a/b/../c.dds", "a/c.dds"},
        {"abc/../x", "x"},
        {"../a/b", "../a/b"},
        {"a/./b", "a/./b"},
        {"a/b/..", "a/b/.."},
        {"//\\x", "x"},
        {"x", "x"},
        {"", ""},
        {"a/", "a/"},
        {"./../a/b/../c", "./../a/c"},
        {"Keep/CASE.Dds", "Keep/CASE.Dds"},
        // Climbing above the leading segments keeps one more leading "..".
        {"../a/../../b", "../../b"},
        {"./a/../../b", "./../b"},
    };
    for (auto const & c : cases)
        EXPECT_EQ(vfs::normalisePath(c.in), c.out) << c.in;
}

class Volumes : public ::testing::Test {
protected:
    // Opens v.vfs in the scratch directory with the given key string; each test writes that file
    // first.
    std::unique_ptr<vfs::CVolume<vfs::CBlowIFStream, vfs::CCompressedFile>> open(std::string const & key = "") {
        return vfs::openVolume("v.vfs", key);
    }
    ScratchDirectory scratch;
};

// dir() descends into a new directory and up() returns to its parent, so the tree is Readme.TXT,
// Textures with grass.dds, ui/button.dds and sky.dds, and sounds with empty.wav and a second
// grass.dds. lineEnd ends each table line.
VolumeWriter nestedVolume(std::string const & lineEnd = "\n") {
    VolumeWriter w(lineEnd);
    w.file("Readme.TXT", "top level")
        .dir("Textures")
        .file("grass.dds", std::string(3000, 'g') + "end")
        .dir("ui")
        .file("button.dds", "button")
        .up()
        .file("sky.dds", "sky")
        .up()
        .dir("sounds")
        .file("empty.wav", "")
        .file("grass.dds", "not a texture");
    return w;
}

TEST_F(Volumes, EveryFileReadsBackWithAndWithoutKey) {
    for (std::string key : {"", "secret key"}) {
        nestedVolume().write("v.vfs", key);
        auto volume = open(key);
        // Names were written in mixed case and are looked up in lowercase.
        EXPECT_EQ(asText(*volume->readFile("readme.txt")), "top level") << key;
        EXPECT_EQ(asText(*volume->readFile("textures/grass.dds")), std::string(3000, 'g') + "end");
        EXPECT_EQ(asText(*volume->readFile("textures/ui/button.dds")), "button");
        EXPECT_EQ(asText(*volume->readFile("textures/sky.dds")), "sky");
        EXPECT_EQ(asText(*volume->readFile("sounds/empty.wav")), "");
        EXPECT_EQ(asText(*volume->readFile("sounds/grass.dds")), "not a texture");
    }
}

TEST_F(Volumes, FilesOfEverySizeReadBackInAnyOrder) {
    // Stored bytes go through a buffer kept between reads; a file larger
    // than that buffer may grow to (noise stores at about 1.25 MiB) gets one of its own.
    std::string noise(5u << 18, '\0');
    unsigned seed = 1;
    for (char & c : noise) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    std::string const medium = std::string(70000, 'm') + "end";
    VolumeWriter().file("small", "small file").file("noise", noise).file("medium", medium).write("v.vfs");
    auto volume = open();
    // The order mixes the small, medium and large files, so a read follows both larger and smaller
    // ones.
    for (char const * name : {"small", "medium", "noise", "small", "noise", "medium", "small"}) {
        std::string const expected = name[0] == 's' ? "small file" : name[0] == 'm' ? medium : noise;
        EXPECT_TRUE(asText(*volume->readFile(name)) == expected) << name;   // no megabyte diff on failure
    }
}

TEST_F(Volumes, WrongKeyOrStoredPieceCannotOpen) {
    nestedVolume().write("v.vfs", "right");
    // A wrong key string fails, and so does the right one under a different stored piece.
    // Restoring the default piece makes the volume open again and leaves the state as later tests
    // expect.
    EXPECT_THROW(open("wrong"), vfs::EVFSError);
    vfs::setStoredKeyPiece("0123456789abcdef0123456789abcdef");
    EXPECT_THROW(open("right"), vfs::EVFSError);
    vfs::setStoredKeyPiece(vfs::kDefaultStoredKeyPiece);
    EXPECT_NO_THROW(open("right"));
}

TEST_F(Volumes, PathsIgnoreAsciiCaseAndSeparators) {
    nestedVolume().write("v.vfs", "k");
    auto volume = open("k");
    EXPECT_EQ(asText(*volume->readFile("Textures\\Grass.DDS")), std::string(3000, 'g') + "end");
    // The current path is kept normalised and lowercased, whatever case and separators the request
    // used.
    EXPECT_EQ(volume->getCurrentPath(), "textures/");
    // The request normalises to textures/grass.dds.
    EXPECT_EQ(asText(*volume->readFile("/textures//ui/../grass.dds")), std::string(3000, 'g') + "end");
    EXPECT_EQ(asText(*volume->readFile("README.txt")), "top level");
}

TEST_F(Volumes, NamesFoldOnlyAsciiLettersWhateverTheLocale) {
    VolumeWriter w;
    w.dir("\xC4" "Bc").file("\xD6.txt", "latin");
    w.write("v.vfs");
    // Under a Latin-1 locale tolower would change 0xC4 and 0xD6; names must not.
    char const * previous = std::setlocale(LC_ALL, nullptr);
    // Copied into a string because the next setlocale call may overwrite the buffer that setlocale
    // returned.
    std::string const saved = previous ? previous : "C";
    // Tries two Latin-1 locale names; if neither is installed, the test runs under the current
    // locale.
    std::setlocale(LC_ALL, "de_DE.ISO-8859-1") || std::setlocale(LC_ALL, "en_US.ISO-8859-1");
    auto volume = open();
    // ASCII 'C' folds to 'c', while the byte 0xC4 must match itself exactly.
    EXPECT_EQ(asText(*volume->readFile("\xC4" "BC/\xD6.TXT")), "latin");
    // 0xE4 is not treated as the same letter as 0xC4, so the lookup fails.
    EXPECT_THROW(volume->readFile("\xE4" "bc/\xD6.txt"), vfs::EVFSError);
    std::setlocale(LC_ALL, saved.c_str());
}

TEST_F(Volumes, CurrentDirectoryChangesOnlyOnASuccessfulWalk) {
    nestedVolume().write("v.vfs");
    auto volume = open();
    volume->readFile("textures/ui/button.dds");
    EXPECT_EQ(volume->getCurrentPath(), "textures/ui/");
    EXPECT_EQ(volume->getCurrentDirectory().getName(), "ui");

    try {
        // A walk that fails leaves the current directory where it was. The next read of
        // textures/sky.dds still works, so paths resolve from the root rather than from the
        // current directory.
        volume->readFile("textures/missing/x");
        FAIL();
    } catch (vfs::EVFSError const & e) {
        EXPECT_STREQ(e.what(), "Requested directory not found 'missing'.");
    }
    EXPECT_EQ(volume->getCurrentPath(), "textures/ui/");
    EXPECT_EQ(volume->getCurrentDirectory().getName(), "ui");
    EXPECT_EQ(asText(*volume->readFile("textures/sky.dds")), "sky");

    volume->readFile("readme.txt");
    // Reading a file at the top level moves the current directory back to the root, whose path is
    // empty.
    EXPECT_EQ(volume->getCurrentPath(), "");
    EXPECT_EQ(&volume->getCurrentDirectory(), &volume->getRoot());
}

TEST_F(Volumes, LastFileReadsBackWhateverTheVolumeLength) {
    // The last file's end falls on every byte of a block, plain and enciphered.
    for (std::string key : {"", "k"}) {
        std::set<std::size_t> endsModEight;
        for (int extra = 0; extra < 24; ++extra) {
            // Bytes that do not compress, so the stored size grows with each one.
            std::string last;
            for (int i = 0; i < extra; ++i)
                last += static_cast<char>((i * 167 + extra * 31) % 251);
            VolumeWriter w;
            w.file("first", "first file").file("last", last);
            w.write("v.vfs", key);
            endsModEight.insert(w.bytes().size() % 8);
            auto volume = open(key);
            EXPECT_EQ(asText(*volume->readFile("last")), last) << "key '" << key << "' extra " << extra;
            EXPECT_EQ(asText(*volume->readFile("first")), "first file");
        }
        EXPECT_EQ(endsModEight.size(), 8u);
    }
}

TEST_F(Volumes, ShortTableStillDeciphersItsFirstBlock) {
    // A 6-byte table whose third line is the end marker itself: the file
    // named "|" starts at byte 7, inside block 0.
    std::string const stored = vfs_test::deflateBytes("abc");
    // The table is the unpacked size 3, the stored size, and the name "|", which is also the
    // end-marker text. The NUL that follows ends the table, so the table and file data share block
    // 0, and that block must be deciphered even though the table is shorter than a block.
    std::string const table = "3\n" + std::to_string(stored.size()) + "\n|";
    ASSERT_LT(table.size(), 7u);
    VolumeWriter::writeBytes("v.vfs", table + '\0' + stored, "k");
    auto volume = open("k");
    EXPECT_EQ(asText(*volume->readFile("|")), "abc");
}

TEST_F(Volumes, CrlfTablesReadLikeLfTables) {
    nestedVolume("\r\n").write("v.vfs", "k");
    auto volume = open("k");
    EXPECT_EQ(asText(*volume->readFile("textures/ui/button.dds")), "button");
    EXPECT_EQ(asText(*volume->readFile("readme.txt")), "top level");
    // The debug log holds no '\r', so CRLF line ends are stripped before names are used.
    EXPECT_EQ(vfs_test::readText("debug.log").find('\r'), std::string::npos);
}

TEST_F(Volumes, DebugLogListsEveryFileAndIsRewrittenOnEachOpen) {
    nestedVolume().write("v.vfs");
    open();
    // Opening writes one line per file, in table order, with the name lowercased and the unpacked
    // size; for example grass.dds is 3000 g's plus "end", 3003 bytes.
    EXPECT_EQ(vfs_test::readText("debug.log"),
              "adding readme.txt, 9 bytes\n"
              "adding grass.dds, 3003 bytes\n"
              "adding button.dds, 6 bytes\n"
              "adding sky.dds, 3 bytes\n"
              "adding empty.wav, 0 bytes\n"
              "adding grass.dds, 13 bytes\n");
    VolumeWriter().file("one", "1").write("v.vfs");
    open();
    // A second open replaces the log rather than adding to it.
    EXPECT_EQ(vfs_test::readText("debug.log"), "adding one, 1 bytes\n");
}

TEST_F(Volumes, TableOfOnlyTheEndMarkerOpensEmpty) {
    // A writer with no entries writes only the end marker, and the volume opens with an empty
    // root.
    VolumeWriter().write("v.vfs");
    auto volume = open();
    EXPECT_TRUE(volume->getRoot().getFiles().empty());
    EXPECT_TRUE(volume->getRoot().getDirectories().empty());
    try {
        volume->readFile("a.txt");
        FAIL();
    } catch (vfs::EVFSError const & e) {
        EXPECT_STREQ(e.what(), "Requested file not found 'a.txt'.");
    }
}

TEST_F(Volumes, SizeLinesAcceptBlanksAndSigns) {
    VolumeWriter w;
    // entry writes its size line exactly as given; leading and trailing blanks and a plus sign are
    // accepted.
    w.entry("a", "  3 ", vfs_test::deflateBytes("abc")).entry("b", "+2\t", vfs_test::deflateBytes("xy"));
    w.write("v.vfs");
    auto volume = open();
    EXPECT_EQ(asText(*volume->readFile("a")), "abc");
    EXPECT_EQ(asText(*volume->readFile("b")), "xy");
}

TEST_F(Volumes, DirectoryNamesNeedTwoCharacters) {
    VolumeWriter w;
    w.dir("ab").file("f", "in ab");
    w.write("v.vfs");
    // A two-character directory name is accepted; the damaged-table cases show that ">a" is
    // refused.
    EXPECT_EQ(asText(*open()->readFile("ab/f")), "in ab");
}

// Every error of the table parser and the tree, with its kind.
TEST_F(Volumes, DamagedTablesFailWithTheirMessage) {
    // The first handler takes EVFSBadFileTable; any other EVFSError goes to the second, and each
    // case states which it expects.
    enum Kind { BadTable, Error };
    // An entry is an unpacked-size line, a stored-size line and a name. The cases cover bad
    // directory lines, sizes that are not integers or that overflow, names that differ only in
    // case, negative sizes, and a stored size too large for any volume.
    struct Case { std::string table; Kind kind; std::string message; } const cases[] = {
        {">a\n|", BadTable, "Error parsing .vfs file table line '>a'."},
        {"<\n>ab\n|", BadTable, "Error parsing .vfs file table line '>ab'."},
        {"<\n<\n|", BadTable, "Error parsing .vfs file table line '<'."},
        {"12abc\n1\nf\n|", BadTable, "Error parsing .vfs file table line '12abc' supposed to be an integer."},
        {"1\n\nf\n|", BadTable, "Error parsing .vfs file table line '' supposed to be an integer."},
        {"99999999999\n1\nf\n|", BadTable, "Error parsing .vfs file table line '99999999999' supposed to be an integer."},
        {"<\n1\n1\nName\n|", BadTable, "Error parsing .vfs file table line 'Name'."},
        {">ab\n<\n>AB\n|", Error, "VFS tree building error. Directory 'ab' already exists."},
        {"1\n1\nf\n1\n1\nF\n|", Error, "VFS tree building error. File 'f' already exists."},
        {"-1\n1\nf\n|", BadTable, "Error parsing .vfs file table line '-1' - a size cannot be negative."},
        {"1\n-8\nf\n|", BadTable, "Error parsing .vfs file table line '-8' - a size cannot be negative."},
        {"1\n2147483647\nf\n|", BadTable,
         "Error parsing .vfs file table line 'f' - the file lies beyond the largest possible volume."},
    };
    for (auto const & c : cases) {
        vfs::CDirectory root;
        try {
            vfs::parseFileTable(c.table, root);
            ADD_FAILURE() << "no error for " << c.table;
        } catch (vfs::EVFSBadFileTable const & e) {
            EXPECT_EQ(c.kind, BadTable) << c.table;
            EXPECT_EQ(e.what(), c.message);
        } catch (vfs::EVFSError const & e) {
            EXPECT_EQ(c.kind, Error) << c.table;
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

TEST_F(Volumes, OpeningFailures) {
    // kind is used only for its type, through decltype, so an exception of any other type escapes
    // the handler and fails the test.
    auto expectOpenError = [&](std::function<void()> prepare, std::string const & message, auto kind) {
        prepare();
        try {
            open();
            ADD_FAILURE() << message;
        } catch (decltype(kind) const & e) {
            EXPECT_EQ(e.what(), message);
        }
    };
    expectOpenError([] {}, "'v.vfs' doesn't exist.", vfs::EVFSFileNotFound("", "", 0));
    expectOpenError([] { VolumeWriter::writeBytes("v.vfs", "1\n1\nno end marker", ""); },
                    "'v.vfs' virtual system file is in an unexpected state after reading descriptor table.",
                    vfs::EVFSBadFileTable("", "", 0));
    expectOpenError([] { VolumeWriter::writeBytes("v.vfs", "", ""); },
                    "'v.vfs' virtual system file is in an unexpected state after reading descriptor table.",
                    vfs::EVFSBadFileTable("", "", 0));
    // Sizes that pass the end of the volume, alone or summed, and an
    // unpacked size no stored stream could give: refused before any allocation.
    expectOpenError([] { VolumeWriter::writeBytes("v.vfs", "1\n100\nbig\n|" + std::string(11, 'x'), ""); },
                    "'v.vfs' file table entry 'big' lies beyond the end of the volume.",
                    vfs::EVFSBadFileTable("", "", 0));
    expectOpenError(
        [] {
            // Each entry stores 20 bytes, but only 30 follow the NUL, so 'a' fits and 'a' plus 'b'
            // pass the end.
            std::string const table = "5\n20\na\n5\n20\nb\n|";
            VolumeWriter::writeBytes("v.vfs", table + '\0' + std::string(30, 'x'), "");
        },
        "'v.vfs' file table entry 'b' lies beyond the end of the volume.", vfs::EVFSBadFileTable("", "", 0));
    // The unpacked size is far more than the deflated form of "x" could give, so the entry is
    // refused before any buffer is allocated.
    expectOpenError([] { VolumeWriter().entry("huge", "2000000000", vfs_test::deflateBytes("x")).write("v.vfs"); },
                    "'v.vfs' file table entry 'huge' has an unpacked size its stored data cannot hold.",
                    vfs::EVFSBadFileTable("", "", 0));
}

TEST_F(Volumes, FailedReadDoesNotSpoilLaterReads) {
    VolumeWriter w;
    w.file("first", "first file").file("last", std::string(500, 'L'));
    w.write("v.vfs", "k");
    auto volume = open("k");
    std::string const whole = vfs_test::readText("v.vfs");

    // The volume shrinks under the reader: the last file cannot be read...
    std::filesystem::resize_file("v.vfs", whole.size() - 16);
    try {
        volume->readFile("last");
        FAIL();
    } catch (vfs::EVFSError const & e) {
        EXPECT_STREQ(e.what(), "Failed to read .vfs input file.");
    }
    // ...but the volume stays usable.
    EXPECT_EQ(asText(*volume->readFile("first")), "first file");
    // whole was read raw, and an empty key writes it back unchanged.
    VolumeWriter::writeBytes("v.vfs", whole, "");
    EXPECT_EQ(asText(*volume->readFile("last")), std::string(500, 'L'));
}

TEST_F(Volumes, RecordOutsideTheStreamIsAnUnexpectedState) {
    VolumeWriter().file("a", "a").write("v.vfs");
    vfs::CBlowIFStream stream("v.vfs", "");
    try {
        // A record placing its data outside the stream makes readData throw the unexpected-state
        // error.
        vfs::CCompressedFile::readData(stream, vfs::CCompressedFile(-1, 1, 1));
        FAIL();
    } catch (vfs::EVFSError const & e) {
        EXPECT_STREQ(e.what(), "Volume .vfs file is in an unexpected state.");
    }
}

TEST_F(Volumes, DamagedFileDataFailsToDecompress) {
    VolumeWriter w;
    // "bad" holds data that zlib cannot inflate; "good" after it still reads, so a failure in one
    // entry does not affect later entries.
    w.entry("bad", "4", "not zlib data").file("good", "fine");
    w.write("v.vfs");
    auto volume = open();
    try {
        volume->readFile("bad");
        FAIL();
    } catch (vfs::EVFSError const & e) {
        EXPECT_STREQ(e.what(), "Failed to decompress file data!");
    }
    EXPECT_EQ(asText(*volume->readFile("good")), "fine");
}

} // namespace
