// Level-data files: every version the reader takes, the record kinds, the
// optional clip section, damaged files, and the writer's agreement with the
// reader.
#include "brelix/anim_fixtures.h"

#include <gmock/gmock.h>

#include <typeinfo>

#include "brelix/errors.h"
#include "brelix/magic_file.h"
#include "engine/resource/LevelData.h"
#include "engine/resource/LevelDataReader.h"
#include "engine/resource/LevelDataWriter.h"

namespace {

using ::testing::HasSubstr;

// The same message is expected for every kind of early end, in plain and in compressed files.
std::string const unexpectedEnd = "CLevelDataReader: Unexpected end of file";

// Record head: id, kind, name, translation (1 2 3), rotation (0 0 0 1),
// scale (2 2 2).
std::string head(int id, unsigned kind, std::string const & name) {
    Bytes b;
    // The kind is written as two bytes, low byte first, so only its low 16 bits reach the file.
    b.i32(id).u8(kind & 0xff).u8(kind >> 8 & 0xff).str(name);
    // Translation (1 2 3), then the rotation quaternion as x y z w (0 0 0 1), then scale (2 2 2);
    // expectHead checks the same values.
    for (float v : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f, 2.0f, 2.0f, 2.0f})
        b.f32(v);
    return b.data;
}

// A 32-bit count followed by that many strings, the layout the reader takes for a record's tags.
std::string stringList(std::vector<std::string> const & list) {
    Bytes b;
    b.i32(static_cast<int>(list.size()));
    for (auto const & s : list)
        b.str(s);
    return b.data;
}

// A tagged record is a head plus a text and a one-entry tag list; for example, tagged(2) has id 2,
// kind 0x102, name "r2", text "text2" and tags {"tag2"}.
std::string tagged(int id) {
    return Bytes().raw(head(id, 0x100 + id, "r" + std::to_string(id))).str("text" + std::to_string(id))
        .raw(stringList({"tag" + std::to_string(id)})).data;
}

// The vector fields of a kind-C record at version 1.7.
std::string vectors(unsigned flag, std::vector<float> const & values) {
    Bytes b;
    // One flag byte, then the floats as given; the reader's rule for when the six floats count is
    // tested in VectorsCountOnlyWithTheFlagAndNotAsSixOnes.
    b.u8(flag);
    for (float v : values)
        b.f32(v);
    return b.data;
}

// A level of the given version with one record in every list the version
// holds; list n's record has id n.
std::string levelPayload(unsigned version) {
    // Only the low byte decides which parts are written; 0x105 gives minor 5, which adds list7 but
    // not list9, the notes or the vectors.
    unsigned const minor = version & 0xff;
    Bytes b;
    // The version as a 32-bit integer, then the level's name.
    b.i32(static_cast<int>(version)).str("level");
    b.i32(1).raw(tagged(1));
    if (minor >= 7)
        b.str("note1");
    b.i32(1).raw(tagged(2));
    b.i32(1).raw(tagged(3));
    // List4's record has no tags: a head, a text and the number 44, then the vectors from minor 7
    // on.
    b.i32(1).raw(head(4, 0x104, "r4")).str("text4").i32(44);
    if (minor >= 7)
        b.raw(vectors(1, {0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f}));
    b.i32(1).raw(tagged(5));
    b.i32(1).raw(tagged(6));
    if (minor >= 5)
        b.i32(1).raw(tagged(7));
    b.i32(1).raw(tagged(8));
    // List9's record is only a head, with no text or tags.
    if (minor >= 6)
        b.i32(1).raw(head(9, 0x109, "r9"));
    // The list10 record extends a tagged record with a number and two more strings; no clip count
    // follows, and the reader accepts ending here.
    b.i32(1).raw(tagged(10)).i32(1010).str("second").str("third");
    return b.data;
}

class LevelFiles : public ::testing::Test {
protected:
    std::string path(std::string const & name = "level.dat") const { return dir.file(name); }

    // Reads the file into level; the reader stays around for its version.
    void read(std::string const & file) {
        // Each read makes a new reader, since one reader serves only one read; the reader is kept
        // so tests can ask for the version it saw.
        reader.reset(new CLevelDataReader(brelix::open_input_file(file)));
        reader->read(*level);
    }
    void readPayload(std::string const & payload, bool compressed = false) {
        writeDataFile(path(), payload, compressed);
        read(path());
    }
    // The message of the error reading the payload raises.
    template <class Error>
    std::string readError(std::string const & payload, bool compressed = false) {
        try {
            readPayload(payload, compressed);
        } catch (Error const & e) {
            return e.what();
        }
        // No throw is a test failure, and the empty string returned then cannot match any expected
        // message.
        ADD_FAILURE() << "no error";
        return {};
    }

    TempDir dir;
    // Tests that read more than once replace the level first, so records from an earlier read
    // never mix in.
    std::unique_ptr<data::CLevelData> level{new data::CLevelData};
    std::unique_ptr<CLevelDataReader> reader;
};

void expectHead(data::SLevelRecord const & r, int id) {
    EXPECT_EQ(r.id, id);
    EXPECT_EQ(r.kind, 0x100 + id);
    EXPECT_EQ(r.name, "r" + std::to_string(id));
    EXPECT_EQ(r.transform.translation(), D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(r.transform.rotation(), D3DXQUATERNION(0, 0, 0, 1));
    EXPECT_EQ(r.transform.scale(), D3DXVECTOR3(2, 2, 2));
}

void expectTagged(data::STaggedLevelRecord const & r, int id) {
    expectHead(r, id);
    EXPECT_EQ(r.text, "text" + std::to_string(id));
    EXPECT_EQ(r.tags, std::list<std::string>{"tag" + std::to_string(id)});
}

TEST_F(LevelFiles, EveryVersionOfMajorOneReadsItsLists) {
    struct Case {
        unsigned version;
        bool hasList7, hasList9, hasNotesAndVectors;
    };
    for (Case const c : {Case{0x100, false, false, false}, Case{0x104, false, false, false},
                         Case{0x105, true, false, false}, Case{0x106, true, true, false},
                         Case{0x107, true, true, true}}) {
        SCOPED_TRACE(c.version);
        level.reset(new data::CLevelData);
        // Stdout is captured because a file without clips must print nothing; reading a clip
        // prints a line, as WrittenLevelsReadBackWholeInBothFormats shows.
        testing::internal::CaptureStdout();
        readPayload(levelPayload(c.version));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(reader->getVersion(), c.version);
        EXPECT_EQ(level->getName(), "level");

        ASSERT_EQ(level->list1.size(), 1u);
        expectTagged(level->list1.front(), 1);
        EXPECT_EQ(level->list1.front().note, c.hasNotesAndVectors ? "note1" : "");
        // These lists are checked against their own record's id; the two checks after the loop pin
        // the ids of list2 and list8 so that swapped lists would still be caught.
        for (auto const * list : {&level->list2, &level->list3, &level->list5, &level->list6, &level->list8}) {
            ASSERT_EQ(list->size(), 1u);
            expectTagged(list->front(), list->front().id);
        }
        EXPECT_EQ(level->list2.front().id, 2);
        EXPECT_EQ(level->list8.front().id, 8);

        ASSERT_EQ(level->list4.size(), 1u);
        data::SVectorLevelRecord const & v = level->list4.front();
        expectHead(v, 4);
        EXPECT_EQ(v.text, "text4");
        EXPECT_EQ(v.number, 44);
        EXPECT_EQ(v.hasVectors, c.hasNotesAndVectors);
        // Without vectors in the file, vector0 keeps its default of zeros and vector1 its default
        // of ones.
        EXPECT_EQ(v.vector0, c.hasNotesAndVectors ? D3DXVECTOR3(0.5f, 1.5f, 2.5f) : D3DXVECTOR3(0, 0, 0));
        EXPECT_EQ(v.vector1, c.hasNotesAndVectors ? D3DXVECTOR3(3.5f, 4.5f, 5.5f) : D3DXVECTOR3(1, 1, 1));

        EXPECT_EQ(level->list7.size(), c.hasList7 ? 1u : 0u);
        EXPECT_EQ(level->list9.size(), c.hasList9 ? 1u : 0u);
        if (c.hasList9)
            expectHead(level->list9.front(), 9);

        ASSERT_EQ(level->list10.size(), 1u);
        data::SExtendedLevelRecord const & e = level->list10.front();
        expectTagged(e, 10);
        EXPECT_EQ(e.number, 1010);
        EXPECT_EQ(e.text2, "second");
        EXPECT_EQ(e.text3, "third");

        // List11 never comes from the file.
        EXPECT_TRUE(level->list11.empty());
        EXPECT_TRUE(level->getAnimations().clips().empty());
        // recordCount covers lists 1 to 10, which is 8 lists always plus list7 and list9 when the
        // version has them; list11 does not count, as the last test shows.
        EXPECT_EQ(level->recordCount(), 8u + c.hasList7 + c.hasList9);
    }
}

TEST_F(LevelFiles, NewerOrForeignVersionsAreRefusedWithTheirNumber) {
    struct Case {
        int version;
        char const * is;
    };
    // The version prints as its second byte, a dot, then its low byte: 0x207 is 2.7 and 0x1ff is
    // 1.255, and -1 is read as all ones, giving 255.255.
    for (Case const c : {Case{0x108, "1.8"}, Case{0x207, "2.7"}, Case{0x007, "0.7"}, Case{0x1ff, "1.255"},
                         Case{-1, "255.255"}}) {
        SCOPED_TRACE(c.is);
        try {
            readPayload(Bytes().i32(c.version).str("level").data);
            ADD_FAILURE() << "accepted";
        } catch (std::runtime_error const & e) {
            // The thrown type must be exactly std::runtime_error and not a subclass; the message
            // has no space before the number.
            EXPECT_EQ(typeid(e), typeid(std::runtime_error));
            EXPECT_EQ(std::string(e.what()), std::string("Incompatible level data version, requires 1.7, is") + c.is);
        }
        // Even a refused file leaves its raw version readable on the reader, while the level's
        // name stays unset.
        EXPECT_EQ(reader->getVersion(), static_cast<std::uint32_t>(c.version));
        EXPECT_EQ(level->getName(), "");
    }
}

TEST_F(LevelFiles, VectorsCountOnlyWithTheFlagAndNotAsSixOnes) {
    struct Case {
        unsigned flag;
        std::vector<float> values;
        bool hasVectors;
    };
    std::vector<float> const ones(6, 1.0f);
    std::vector<float> const mixed{1, 1, 1, 1, 1, 2};
    // hasVectors is true only when the flag byte is nonzero and the six floats are not all ones:
    // flag 1 with six ones counts as no vectors, and flag 7 counts like flag 1.
    for (Case const & c : {Case{1, ones, false}, Case{0, mixed, false}, Case{1, mixed, true}, Case{7, mixed, true},
                           Case{0, ones, false}}) {
        SCOPED_TRACE(testing::Message() << "flag " << c.flag << " last " << c.values.back());
        level->list4.clear();
        Bytes b;
        // Version 1.7, an empty name, and empty list1, list2 and list3; with no list1 record there
        // is also no note to write.
        b.i32(0x107).str("").i32(0).i32(0).i32(0);
        b.i32(1).raw(head(4, 0, "v")).str("").i32(0).raw(vectors(c.flag, c.values));
        // Empty lists 5 through 10, and then no clip count.
        b.i32(0).i32(0).i32(0).i32(0).i32(0).i32(0);
        readPayload(b.data);
        ASSERT_EQ(level->list4.size(), 1u);
        data::SVectorLevelRecord const & v = level->list4.front();
        EXPECT_EQ(v.hasVectors, c.hasVectors);
        // When the vectors do not count, the read values are not kept and the defaults of zeros
        // and ones remain.
        EXPECT_EQ(v.vector0, c.hasVectors ? D3DXVECTOR3(1, 1, 1) : D3DXVECTOR3(0, 0, 0));
        EXPECT_EQ(v.vector1, c.hasVectors ? D3DXVECTOR3(1, 1, 2) : D3DXVECTOR3(1, 1, 1));
    }
}

TEST_F(LevelFiles, StringListCountsOfZeroOrBelowReadNoStrings) {
    Bytes b;
    b.i32(0x107).str("");
    b.i32(3);
    // Each list1 record stores its tag count as its id; the count follows the text, and the note
    // follows straight after it because a count of zero or below reads no strings.
    for (int count : {-1, 0, std::numeric_limits<int>::min()})
        b.raw(head(count, 0xffff, "n")).str("text").i32(count).str("note");
    // Nine empty lists, list2 through list10.
    b.i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0);
    readPayload(b.data);
    ASSERT_EQ(level->list1.size(), 3u);
    for (auto const & r : level->list1) {
        SCOPED_TRACE(r.id);
        EXPECT_TRUE(r.tags.empty());
        EXPECT_EQ(r.note, "note");
        // Kind 0xffff comes back whole, so the reader treats the two kind bytes as an unsigned
        // value.
        EXPECT_EQ(r.kind, 0xffff);
    }
}

// Writes the level and returns the file's bytes.
std::string writeLevel(std::string const & file, data::CLevelData const & data, int type = brelix::plain_file) {
    // The writer is a temporary and is destroyed at the end of this statement, before the file is
    // read back.
    CLevelDataWriter(brelix::open_output_file(file, type)).write(data);
    return readFile(file);
}

TEST_F(LevelFiles, WriterGivesBackTheVersion17FileByteForByte) {
    // A zero clip count is appended because the writer always writes one, even when there are no
    // clips.
    std::string const payload = levelPayload(0x107) + Bytes().i32(0).data;
    readPayload(payload);
    // A record in list11 must not change the output.
    level->list11.push_back(data::SLevelRecord());  // never written
    // The written file is the BRL1 magic followed by exactly the bytes that were read.
    EXPECT_EQ(writeLevel(path("copy.dat"), *level), "BRL1" + payload);
}

// A level with a record in every list and two clips.
void fillLevel(data::CLevelData & filled) {
    filled.setName("harbour");
    data::SNotedLevelRecord noted;
    noted.id = -5;
    // 65535 is the largest kind that fits the 16-bit field; one more is refused by the writer.
    noted.kind = 65535;
    noted.name = "crane";
    noted.transform = CTransform(D3DXVECTOR3(-1, 0.5f, 9), D3DXQUATERNION(0, 0.6f, 0, 0.8f), D3DXVECTOR3(1, 2, 3));
    noted.text = "text";
    // The empty tag in the middle must survive the round trip in its place.
    noted.tags = {"a", "", "c"};
    noted.note = "note";
    filled.list1.push_back(noted);
    for (auto * list : {&filled.list2, &filled.list3, &filled.list5, &filled.list6, &filled.list7, &filled.list8})
        list->push_back(noted);
    data::SVectorLevelRecord vector;
    vector.name = "spawn";
    vector.number = 3;
    vector.hasVectors = true;
    vector.vector0 = D3DXVECTOR3(1, 2, 3);
    vector.vector1 = D3DXVECTOR3(4, 5, 6);
    filled.list4.push_back(vector);
    // A default record, with hasVectors false, must come back without vectors.
    filled.list4.push_back(data::SVectorLevelRecord());
    filled.list9.push_back(noted);
    data::SExtendedLevelRecord extended;
    // Only the tagged part of noted is copied into extended; its note is not part of that type.
    static_cast<data::STaggedLevelRecord &>(extended) = noted;
    extended.number = 77;
    extended.text2 = "two";
    extended.text3 = "three";
    filled.list10.push_back(extended);

    std::unique_ptr<brelix::anim_clip> walk(new brelix::anim_clip);
    walk->set_length(2.5f);
    walk->set_extra(9);
    std::unique_ptr<brelix::anim_bundle> bundle(new brelix::anim_bundle);
    animtest::addFloatTrack(*walk, *bundle, "translateX", {0.0f, 1.0f}, {0.0f, 4.0f}, 1);
    animtest::addStringTrack(*walk, *bundle, "markerMain", {0.0f, 2.0f}, {"start", "end"}, 1);
    walk->add_bundle("door", std::move(bundle));
    filled.getAnimations().add_clip("walk", std::move(walk));
    std::unique_ptr<brelix::anim_clip> empty(new brelix::anim_clip);
    // A second clip under the same name is kept as its own entry; the read-back check expects
    // both, in order.
    filled.getAnimations().add_clip("walk", std::move(empty));
}

TEST_F(LevelFiles, WrittenLevelsReadBackWholeInBothFormats) {
    data::CLevelData original;
    fillLevel(original);
    for (int type : {brelix::plain_file, brelix::compressed_file}) {
        SCOPED_TRACE(type);
        level.reset(new data::CLevelData);
        writeLevel(path(), original, type);
        testing::internal::CaptureStdout();
        read(path());
        // Only the first clip's line is checked; the second clip, named walk too, has no bundles.
        EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("reading clip `walk' with 1 bundle(s)"));

        EXPECT_EQ(level->getName(), "harbour");
        EXPECT_EQ(level->recordCount(), original.recordCount());
        auto const & n = level->list7.front();
        EXPECT_EQ(n.id, -5);
        EXPECT_EQ(n.kind, 65535);
        EXPECT_EQ(n.transform.translation(), D3DXVECTOR3(-1, 0.5f, 9));
        EXPECT_EQ(n.transform.rotation(), D3DXQUATERNION(0, 0.6f, 0, 0.8f));
        EXPECT_EQ(n.transform.scale(), D3DXVECTOR3(1, 2, 3));
        EXPECT_EQ(n.tags, (std::list<std::string>{"a", "", "c"}));
        EXPECT_EQ(level->list1.front().note, "note");
        EXPECT_EQ(level->list9.front().name, "crane");
        auto const & v = level->list4.front();
        EXPECT_TRUE(v.hasVectors);
        EXPECT_EQ(v.vector1, D3DXVECTOR3(4, 5, 6));
        EXPECT_FALSE(level->list4.back().hasVectors);
        EXPECT_EQ(level->list10.front().text3, "three");
        EXPECT_EQ(level->list10.front().number, 77);

        auto const & clips = level->getAnimations().clips();
        ASSERT_EQ(clips.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(clips[i].first, "walk");
            animtest::expectSameClip(*clips[i].second, *original.getAnimations().clips()[i].second, "clip");
        }
    }
}

TEST_F(LevelFiles, WriterRefusesKindsBeyondSixteenBits) {
    // 65536 is just past 16 bits and -1 is negative; neither is written.
    for (int kind : {65536, -1}) {
        SCOPED_TRACE(kind);
        data::CLevelData bad;
        data::SExtendedLevelRecord record;
        record.name = "gate";
        record.kind = kind;
        bad.list10.push_back(record);
        CLevelDataWriter writer(brelix::open_output_file(path(), brelix::plain_file));
        try {
            writer.write(bad);
            ADD_FAILURE() << "written";
        } catch (brelix::brelix_error const & e) {
            EXPECT_EQ(std::string(e.what()),
                      "CLevelDataWriter: kind " + std::to_string(kind) + " of record `gate' does not fit in 16 bits");
        }
        // The magic is already in the file when the bad kind is found, and nothing after it is
        // written.
        EXPECT_EQ(readFile(path()), "BRL1");
    }
}

TEST_F(LevelFiles, ReaderAndWriterServeOneLevelEach) {
    writeDataFile(path(), levelPayload(0x107), false);
    CLevelDataReader reader(brelix::open_input_file(path()));
    reader.read(*level);
    data::CLevelData again;
    // A second read on the same reader throws and leaves the other level empty.
    EXPECT_THROW(reader.read(again), brelix::brelix_error);
    EXPECT_EQ(again.recordCount(), 0u);

    // A failed read spends the reader too.
    writeDataFile(path("bad.dat"), Bytes().i32(0x107).data, false);
    CLevelDataReader failed(brelix::open_input_file(path("bad.dat")));
    EXPECT_THROW(failed.read(again), brelix::brelix_error);
    EXPECT_THAT([&] { failed.read(again); },
                testing::ThrowsMessage<brelix::brelix_error>(HasSubstr("used up by an earlier read")));

    CLevelDataWriter writer(brelix::open_output_file(path("out.dat"), brelix::plain_file));
    writer.write(*level);
    EXPECT_THAT([&] { writer.write(*level); },
                testing::ThrowsMessage<brelix::brelix_error>(HasSubstr("used up by an earlier write")));

    // Both classes refuse a null file when they are constructed.
    EXPECT_THROW(CLevelDataReader(nullptr), brelix::brelix_error);
    EXPECT_THROW(CLevelDataWriter(nullptr), brelix::brelix_error);
}

TEST_F(LevelFiles, FileMayEndBeforeTheClipCount) {
    std::string const payload = levelPayload(0x107);
    struct Case {
        char const * what;
        std::string tail;
        bool compressed;
    };
    // A missing clip count, a zero count, or a count cut short after one or three zero bytes all
    // mean no clips; a cut-short count with a nonzero byte fails instead.
    for (Case const & c : {Case{"plain, no count", "", false}, Case{"compressed, no count", "", true},
                           Case{"zero count", Bytes().i32(0).data, false},
                           Case{"one zero byte of the count", std::string(1, '\0'), false},
                           Case{"three zero bytes of the count", std::string(3, '\0'), true}}) {
        SCOPED_TRACE(c.what);
        level.reset(new data::CLevelData);
        readPayload(payload + c.tail, c.compressed);
        EXPECT_EQ(level->list10.size(), 1u);
        EXPECT_TRUE(level->getAnimations().clips().empty());
    }
}

TEST_F(LevelFiles, DataEndingEarlyIsAnUnexpectedEndAndKeepsWholeRecords) {
    std::string const payload = levelPayload(0x107);
    // Cut inside list2's record: list1's record stays, no partial record.
    std::string::size_type const list2 = payload.find("r2") - 8;
    struct Case {
        char const * what;
        std::string bytes;
    };
    // A clip count of one and a clip that stops right after its bundle's name.
    std::string clip = Bytes().i32(1).str("walk").i32(0).f32(1.0f).i32(1).str("bundle").data;
    for (Case const & c : {Case{"empty payload", ""}, Case{"inside the version", "\x07\x01"},
                           Case{"inside the name", payload.substr(0, 9)},
                           Case{"inside a record", payload.substr(0, list2 + 10)},
                           Case{"count promises more records", Bytes().i32(0x107).str("").i32(1000000).data},
                           Case{"partial count of one clip", payload + "\x01"},
                           Case{"inside a clip", payload + clip}}) {
        for (bool compressed : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (compressed ? " (compressed)" : ""));
            level.reset(new data::CLevelData);
            // Every cut gives the same message in plain and in compressed form.
            EXPECT_EQ(readError<brelix::brelix_error>(c.bytes, compressed), unexpectedEnd);
        }
    }
    level.reset(new data::CLevelData);
    // After the failure, list1's finished record stays in the level and list2's cut record is not
    // added.
    readError<brelix::brelix_error>(payload.substr(0, list2 + 10));
    EXPECT_EQ(level->list1.size(), 1u);
    EXPECT_TRUE(level->list2.empty());
}

TEST_F(LevelFiles, DamagedCountsAndClipsFailWithTheirErrors) {
    std::string const payload = levelPayload(0x107);
    // A negative count fails both as a record list's count and as the clip count.
    EXPECT_THAT(readError<brelix::brelix_error>(Bytes().i32(0x107).str("").i32(-2).data),
                HasSubstr("negative count"));
    EXPECT_THAT(readError<brelix::brelix_error>(payload + Bytes().i32(-1).data), HasSubstr("negative count"));
    // A clip record's own errors pass as they are.
    std::string const badElement =
        Bytes().i32(1).str("walk").i32(0).f32(1.0f).i32(1).str("b").i32(1).u8(9).u8(1).str("x").i32(0).data;
    EXPECT_EQ(readError<brelix::brelix_error>(payload + badElement), "brelix: Invalid animation element type");
    // A huge string length ends at the data, not in an allocation.
    EXPECT_EQ(readError<brelix::brelix_error>(Bytes().i32(0x107).i32(0x7fffffff).data), unexpectedEnd);
}

TEST(LevelData, StartsWithOneReferenceAndNoRecords) {
    data::CLevelData * level = new data::CLevelData;
    // A new level starts with one reference.
    EXPECT_EQ(level->getRefCount(), 1);
    EXPECT_EQ(level->recordCount(), 0u);
    level->list11.push_back(data::SLevelRecord());
    // A record in list11 does not raise recordCount.
    EXPECT_EQ(level->recordCount(), 0u);
    data::SLevelRecord const & r = level->list11.front();
    EXPECT_EQ(r.transform.scale(), D3DXVECTOR3(1, 1, 1));
    EXPECT_EQ(r.transform.rotation(), D3DXQUATERNION(0, 0, 0, 1));
    // The test ends with release and not delete; release returns the references left, 0 here.
    EXPECT_EQ(level->release(), 0);
}

}  // namespace
