// Texture atlases: element lookup, the text description, and reading it from
// the configuration volume or the disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/console/Console.h"
#include "engine/resource/PlainTextAtlasReader.h"
#include "engine/resource/ResourcePrefix.h"
#include "engine/resource/ResourcePreload.h"
#include "engine/resource/TextureAtlas.h"
#include "engine/resource/VFSBundle.h"
#include "support/volume_writer.h"

namespace {

using Desc = CTextureAtlas::SElementDesc;

// Every field of a description is checked; the floats are compared with EXPECT_FLOAT_EQ, which
// allows a few ULPs of difference.
void expectDesc(Desc const & d, std::string const & atlas, float u, float v, float w, float h) {
    EXPECT_EQ(d.atlas, atlas);
    EXPECT_FLOAT_EQ(d.uOffset, u);
    EXPECT_FLOAT_EQ(d.vOffset, v);
    EXPECT_FLOAT_EQ(d.width, w);
    EXPECT_FLOAT_EQ(d.height, h);
}

// parse fills a fresh atlas from the text through the plain-text reader.
CTextureAtlas parse(std::string const & text) {
    CTextureAtlas atlas;
    std::istringstream in(text);
    CPlainTextAtlasReader(in).read(atlas);
    return atlas;
}

TEST(TextureAtlas, LookupsFoldAsciiCaseAndUnknownNamesGiveTheWholeTexture) {
    CTextureAtlas atlas;
    // The element is added under mixed case, and each of the three spellings in the loop finds it.
    atlas.addElement("Button_OK", Desc{"gui_main.dds", 0.0f, 0.5f, 0.25f, 0.125f});
    for (char const * name : {"Button_OK", "button_ok", "BUTTON_OK"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(atlas.contains(name));
        ASSERT_NE(atlas.getElementDesc(name), nullptr);
        expectDesc(atlas.getElementDescAlways(name), "gui_main.dds", 0.0f, 0.5f, 0.25f, 0.125f);
    }
    // Only ASCII letters fold: a Latin-1 capital stays itself.
    atlas.addElement("\xC4rger", Desc{"a.dds", 0, 0, 1, 1});
    EXPECT_FALSE(atlas.contains("\xE4rger"));

    EXPECT_FALSE(atlas.contains("Missing"));
    EXPECT_EQ(atlas.getElementDesc("Missing"), nullptr);
    // An unknown name gives a description that covers the whole texture: the atlas is the name as
    // passed, case included, with offsets 0 and size 1.
    expectDesc(atlas.getElementDescAlways("Missing.DDS"), "Missing.DDS", 0.0f, 0.0f, 1.0f, 1.0f);

    atlas.clear();
    // clear empties the element map, so a lookup that worked before fails.
    EXPECT_TRUE(atlas.elements.empty());
    EXPECT_FALSE(atlas.contains("button_ok"));
}

TEST(TextureAtlas, FirstDescriptionOfANameWins) {
    CTextureAtlas atlas;
    atlas.addElement("Icon", Desc{"first.dds", 0, 0, 1, 1});
    // The second add folds to the same key and is dropped; the key is stored in lower case.
    atlas.addElement("ICON", Desc{"second.dds", 0, 0, 1, 1});
    ASSERT_EQ(atlas.elements.size(), 1u);
    EXPECT_EQ(atlas.elements.begin()->first, "icon");
    EXPECT_EQ(atlas.getElementDesc("icon")->atlas, "first.dds");
}

TEST(TextureAtlas, UvModifierMapsElementCoordinatesIntoTheAtlas) {
    // modify maps u to uOffset + u * width and v to vOffset + v * height: (0.5, 0.5) gives 0.25 +
    // 0.25 = 0.5 and 0.5 + 0.125 = 0.625, and u = 1 gives 0.75.
    Desc const desc{"t.dds", 0.25f, 0.5f, 0.5f, 0.25f};
    CTextureAtlas::SUVModifier const m = desc.uvModifier();
    D3DXVECTOR2 const mid = m.modify(D3DXVECTOR2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(mid.x, 0.5f);
    EXPECT_FLOAT_EQ(mid.y, 0.625f);
    EXPECT_FLOAT_EQ(m.modifyU(1.0f), 0.75f);
    EXPECT_FLOAT_EQ(m.modifyV(0.0f), 0.5f);
    // A default description has an empty atlas name, and its modifier maps u = 0.7 to 0.
    Desc const none;
    EXPECT_EQ(none.atlas, "");
    EXPECT_FLOAT_EQ(none.uvModifier().modifyU(0.7f), 0.0f);
}

TEST(AtlasText, SkipsCommentsEmptyAndMalformedLinesAndAppendsTheExtension) {
    // Lines that are dropped: the comment, empty lines, five_fields (only five fields) and
    // not_a_number; Extra is also dropped, as a later duplicate of extra. The other five lines are
    // kept.
    CTextureAtlas const atlas = parse(
        "# comment line\n"
        "\n"
        "button_ok gui_main 0 0.5 0.25 0.125\n"
        "five_fields gui 0 0 1\n"
        "not_a_number gui 0 x 1 1\n"
        " #indented gui 0 0 1 1\n"
        "extra\tgui  0.5\t0.5 0.5 0.5 trailing words\n"
        "Extra other 0 0 1 1\n"
        "crlf gui 0 0 1 1\r\n"
        "\r\n"
        "last gui 1 2 3 4");
    // The five elements are button_ok, #indented, extra, crlf and last.
    EXPECT_EQ(atlas.elements.size(), 5u);
    // The reader appends .dds to the texture field, so gui_main becomes gui_main.dds.
    expectDesc(*atlas.getElementDesc("button_ok"), "gui_main.dds", 0.0f, 0.5f, 0.25f, 0.125f);
    EXPECT_FALSE(atlas.contains("five_fields"));
    EXPECT_FALSE(atlas.contains("not_a_number"));
    // Only a '#' in the first column starts a comment.
    ASSERT_TRUE(atlas.contains("#indented"));
    // extra is read despite tabs and doubled spaces, its trailing words are ignored, and the later
    // Extra line does not replace it.
    expectDesc(*atlas.getElementDesc("extra"), "gui.dds", 0.5f, 0.5f, 0.5f, 0.5f);
    // The carriage return is stripped, so the height still reads as 1, and the lone CRLF line
    // counts as empty.
    expectDesc(*atlas.getElementDesc("crlf"), "gui.dds", 0.0f, 0.0f, 1.0f, 1.0f);
    // A last line without a line break counts like any other.
    ASSERT_TRUE(atlas.contains("last"));
    expectDesc(*atlas.getElementDesc("last"), "gui.dds", 1.0f, 2.0f, 3.0f, 4.0f);
}

TEST(AtlasText, ReadingAddsToWhatTheAtlasHolds) {
    CTextureAtlas atlas;
    atlas.addElement("kept", Desc{"old.dds", 0, 0, 1, 1});
    std::istringstream in("kept new 0 0 1 1\nadded new 0 0 1 1");
    // read_desc adds to what the atlas already holds; kept keeps old.dds because the first
    // description of a name wins.
    atlas_detail::read_desc(atlas, in);
    EXPECT_EQ(atlas.getElementDesc("kept")->atlas, "old.dds");
    EXPECT_EQ(atlas.getElementDesc("added")->atlas, "new.dds");
}

// Console lines land here.
struct CapturedLines : con::IConsoleRenderingContext {
    // Console text is appended without a separator, so a test sees every line in order.
    void write(std::string const & text) override { lines += text; }
    std::string lines;
};

// The fixture captures the console, resets preload, the volume bundle and the global prefix, and
// creates the relative game/config directory that the readers look in.
class AtlasFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink is static so the reference given to the console stays valid; it is cleared at
        // the start of each test.
        sink().lines.clear();
        con::CConsole::getConsole()->setDefaultRenderingContext(sink());
        CResourcePreload::init(true);
        CVFSBundle::init("");
        global::setGlobalResourcePrefix("");
        std::filesystem::create_directories("game/config");
    }
    // The prefix is reset after each test so a test that sets data/ does not affect the next one.
    void TearDown() override { global::setGlobalResourcePrefix(""); }

    static CapturedLines & sink() {
        static CapturedLines lines;
        return lines;
    }
    static void writeDisk(std::string const & path, std::string const & text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // readAtlas goes through the volume-or-disk reader; the label only appears in the error line.
    static CTextureAtlas readAtlas(std::string const & label, std::string const & file) {
        CTextureAtlas atlas;
        CPlainTextAtlasVfsReader(label, file).read(atlas);
        return atlas;
    }

    vfs_test::ScratchDirectory scratch;
};

TEST_F(AtlasFiles, VolumeOfTheConfigDirectoryComesFirst) {
    // gui.txt sits at the top of game/config.vfs, with CRLF line breaks and an unterminated last
    // line. It wins over the disk copy and prints no error.
    vfs_test::VolumeWriter().file("gui.txt", "from_volume vol 0 0 1 1\r\nlast vol 0 0 1 1").write("game/config.vfs");
    writeDisk("game/config/gui.txt", "from_disk disk 0 0 1 1\n");
    CTextureAtlas const atlas = readAtlas("gui", "gui.txt");
    EXPECT_TRUE(atlas.contains("from_volume"));
    EXPECT_TRUE(atlas.contains("last"));
    EXPECT_FALSE(atlas.contains("from_disk"));
    EXPECT_EQ(sink().lines, "");
}

TEST_F(AtlasFiles, GlobalPrefixLeadsToTheVolumeAndTheDisk) {
    // The global prefix is put in front of both the volume path and the disk path.
    global::setGlobalResourcePrefix("data/");
    std::filesystem::create_directories("data/game");
    vfs_test::VolumeWriter().file("a.txt", "vol_element vol 0 0 1 1\n").write("data/game/config.vfs");
    writeDisk("data/game/config/b.txt", "disk_element disk 0 0 1 1\n");
    // a.txt exists only in the volume and b.txt only on disk, so the second read takes the
    // fallback.
    EXPECT_TRUE(readAtlas("a", "a.txt").contains("vol_element"));
    EXPECT_TRUE(readAtlas("b", "b.txt").contains("disk_element"));
}

// Every way the volume read can fail ends on the disk with one error line.
TEST_F(AtlasFiles, AnyVolumeFailureFallsBackToTheDisk) {
    struct Case {
        char const * what;
        std::function<void()> makeVolume;
    };
    std::vector<Case> const cases = {
        {"no volume", [] {}},
        {"file not in the volume", [] { vfs_test::VolumeWriter().file("other.txt", "x").write("game/config.vfs"); }},
        {"damaged file table", [] { vfs_test::VolumeWriter::writeBytes("game/config.vfs", "garbage", ""); }},
        {"damaged file data",
         [] { vfs_test::VolumeWriter().entry("gui.txt", "4", "not zlib data").write("game/config.vfs"); }},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.what);
        // The bundle is re-initialized and the old volume removed before each case, so one case's
        // volume cannot serve the next.
        CVFSBundle::init("");
        std::filesystem::remove("game/config.vfs");
        c.makeVolume();
        writeDisk("game/config/gui.txt", "from_disk disk 0 0.5 1 0.5\n");
        sink().lines.clear();
        CTextureAtlas const atlas = readAtlas("interface", "gui.txt");
        ASSERT_TRUE(atlas.contains("from_disk"));
        expectDesc(*atlas.getElementDesc("from_disk"), "disk.dds", 0.0f, 0.5f, 1.0f, 0.5f);
        // Each failure prints exactly one error line, naming the label and the file, and the
        // element still comes from disk.
        EXPECT_EQ(sink().lines, "error> VFS read of interface / gui.txt failed\n");
    }
}

TEST_F(AtlasFiles, VolumeUseSwitchedOffReadsTheDisk) {
    vfs_test::VolumeWriter().file("gui.txt", "from_volume vol 0 0 1 1\n").write("game/config.vfs");
    writeDisk("game/config/gui.txt", "from_disk disk 0 0 1 1\n");
    CVFSBundle::instance().setUseVFS(false);
    CTextureAtlas const atlas = readAtlas("", "gui.txt");
    EXPECT_TRUE(atlas.contains("from_disk"));
    // With an empty label the message shows two spaces around the slash.
    EXPECT_EQ(sink().lines, "error> VFS read of  / gui.txt failed\n");
}

TEST_F(AtlasFiles, NeitherVolumeNorDiskLeavesTheAtlasAsItWas) {
    CTextureAtlas atlas;
    atlas.addElement("kept", Desc{"k.dds", 0, 0, 1, 1});
    CPlainTextAtlasVfsReader reader("gui", "missing.txt");
    // A copied reader reads the same label and file as the original.
    CPlainTextAtlasVfsReader copy = reader;
    copy.read(atlas);
    // With neither source the atlas keeps its one element, and only the volume error line is
    // printed; the missing disk file adds no line.
    EXPECT_EQ(atlas.elements.size(), 1u);
    EXPECT_EQ(sink().lines, "error> VFS read of gui / missing.txt failed\n");
}

}  // namespace
