// Animation-set files built to hurt the reader: huge or negative counts and
// broken hierarchies end in a brelix_error, in plain and compressed files.
#include "fixtures.h"

#include "brelix/anim_reader.h"
#include "brelix/errors.h"
#include "brelix/magic_file.h"

#include <gmock/gmock.h>

using namespace brelix;
using ::testing::HasSubstr;

namespace {

// The exact text the reader raises when data runs out. Most cases expect it because a count that
// is positive but larger than the file must fail at the end of the data, not succeed.
std::string const eof = "Unexpected end-of-file (file may be corrupted)";

// A character with one hierarchy of the given nodes.
std::string hierarchySet(std::vector<std::vector<int>> const & children) {
    // The layout is: one character "c", whose hierarchy count (1) and clip count (0) both come
    // before any body, then hierarchy "h" and its node count.
    Bytes out;
    out.i32(1).str("c").i32(1).i32(0).str("h").i32(static_cast<int>(children.size()));
    for (auto const & list : children) {
        // Each node is the name "n", its child count and then the child indices, so {{1, 5}, {}}
        // gives node 0 the children 1 and 5 in a set of two nodes.
        out.str("n").i32(static_cast<int>(list.size()));
        for (int child : list) out.i32(child);
    }
    return out.data;
}

// A character with one clip of one bundle whose single element starts with
// the given bytes (type, stride, name, key count, ...).
std::string elementSet(std::string const & element) {
    // The layout is: character count 1, "c", no hierarchies, one clip. The clip "clip" has an int
    // 0, length 1.0 and one bundle. The bundle "b" has one element, and the caller's bytes follow.
    return Bytes()
        .i32(1)
        .str("c").i32(0).i32(1)
        .str("clip").i32(0).f32(1.0f).i32(1)
        .str("b").i32(1)
        .raw(element)
        .data;
}

}  // namespace

TEST(HostileAnimFile, EndsInAnErrorWithAMessage) {
    // 0x7fffffff is the largest int32. It is used where a count passes the negative check and must
    // then fail for lack of data.
    int const huge = 0x7fffffff;
    // In "keys times stride too many", 20,000,000 keys at stride 255 come to 5,100,000,000 bytes,
    // more than 2^32, and the case still expects end-of-file. "bad element type" carries a huge
    // key count, yet the type error is what is expected.
    struct Case {
        char const * what;
        std::string payload;
        // Matched with HasSubstr, so a case may give only the distinctive part of a longer
        // message.
        std::string message;  // the whole text, or a part of it
    } const cases[] = {
        {"huge character count", Bytes().i32(huge).data, eof},
        {"negative character count", Bytes().i32(-2).data, "Invalid negative count"},
        {"huge hierarchy count", Bytes().i32(1).str("c").i32(huge).i32(0).data, eof},
        {"negative clip count", Bytes().i32(1).str("c").i32(0).i32(-1).data, "Invalid negative count"},
        {"huge name length", Bytes().i32(1).i32(-8).data, eof},
        {"huge node count", Bytes().i32(1).str("c").i32(1).i32(0).str("h").i32(huge).data, eof},
        {"huge child count", Bytes().i32(1).str("c").i32(1).i32(0).str("h").i32(1).str("n").i32(huge).data, eof},
        {"child index past the end", hierarchySet({{1, 5}, {}}), "child index 5 of node 0 is out of range"},
        {"negative child index", hierarchySet({{-1}}), "child index -1 of node 0 is out of range"},
        {"node its own child", hierarchySet({{0}}), "does not come after its parent"},
        {"cycle", hierarchySet({{1}, {0}}), "does not come after its parent"},
        {"longer cycle", hierarchySet({{1}, {2}, {1}}), "does not come after its parent"},
        {"two parents", hierarchySet({{1, 2}, {2}, {}}), "more than one parent"},
        {"repeated child", hierarchySet({{1, 1}, {}}), "more than one parent"},
        {"subtree not after its root", hierarchySet({{2}, {}, {}}), "not stored in pre-order"},
        {"huge bundle count", Bytes().i32(1).str("c").i32(0).i32(1).str("clip").i32(0).f32(1).i32(huge).data, eof},
        {"huge element count",
         Bytes().i32(1).str("c").i32(0).i32(1).str("clip").i32(0).f32(1).i32(1).str("b").i32(huge).data, eof},
        {"negative clip length", Bytes().i32(1).str("c").i32(0).i32(1).str("clip").i32(0).f32(-1).i32(0).data,
         "anim_clip: Clip length must be a positive number"},
        {"huge key count", elementSet(Bytes().u8(1).u8(1).str("scaleX").i32(huge).data), eof},
        {"negative key count", elementSet(Bytes().u8(1).u8(1).str("scaleX").i32(-3).data), "Invalid negative count"},
        {"keys times stride too many", elementSet(Bytes().u8(1).u8(255).str("scaleX").i32(20000000).data), eof},
        {"string values cut short", elementSet(Bytes().u8(2).u8(3).str("markerMain").i32(1).f32(0).str("a").data),
         eof},
        {"huge string value", elementSet(Bytes().u8(2).u8(1).str("markerMain").i32(1).f32(0).i32(-1).data), eof},
        {"bad element type", elementSet(Bytes().u8(7).u8(1).str("scaleX").i32(huge).data),
         "brelix: Invalid animation element type"},
    };
    // One directory serves every case. writeFile truncates, so each payload replaces the last.
    TempDir dir;
    for (Case const & c : cases) {
        // Each payload is tried in the plain file and in the zlib-compressed file, and both must
        // fail with the same message.
        for (bool compressed : {false, true}) {
            writeDataFile(dir.file("hostile.bin"), c.payload, compressed);
            anim_character_set set;
            try {
                // Opening sits inside the try as well, so an error from open_input_file is caught
                // like one from read_set.
                anim_reader reader(open_input_file(dir.file("hostile.bin")));
                reader.verbose = false;
                reader.read_set(set);
                // Reached only if read_set returned without throwing.
                ADD_FAILURE() << c.what << " was read";
            } catch (brelix_error const & e) {
                EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.what << (compressed ? " (compressed)" : "");
            }
        }
    }
}

TEST(HostileAnimFile, CompressedBombFailsWithoutReadingItAll) {
    // A few kilobytes that inflate to 64 MB of zeros behind a count that
    // claims far more floats than the file could ever hold.
    std::string payload = Bytes().u8(1).u8(255).str("scaleX").i32(0x7fffffff).data;
    // 64u << 20 is 67,108,864 zero bytes after the element header. Compressed, they shrink to a
    // few kilobytes on disk.
    payload.resize(payload.size() + (64u << 20), '\0');
    TempDir dir;
    writeDataFile(dir.file("bomb.bin"), elementSet(payload), true);
    anim_character_set set;
    anim_reader reader(open_input_file(dir.file("bomb.bin")));
    reader.verbose = false;
    try {
        reader.read_set(set);
        // The exact eof message is required, so any other error, such as an allocation failure,
        // fails the test.
        FAIL() << "the bomb was read";
    } catch (brelix_error const & e) {
        EXPECT_EQ(std::string(e.what()), eof);
    }
}
