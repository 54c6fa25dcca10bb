// Binary data files: the magic, the plain and compressed payloads, the
// primitive encodings and what happens at the end of the data.
#include "fixtures.h"

#include "brelix/binary_reader.h"
#include "brelix/binary_writer.h"
#include "brelix/errors.h"
#include "brelix/file_streams.h"
#include "brelix/magic_file.h"
#include "brelix/zlib_streams.h"
#include "engine/console/Console.h"
#include "engine/console/ConsoleRenderingContext.h"

#include <gmock/gmock.h>

#include <memory>
#include <vector>

using namespace brelix;
using ::testing::HasSubstr;

namespace {

// Returns the message of any std::exception the action throws, or a marker when nothing is thrown.
// Tests can then compare the full text with EXPECT_EQ.
template <class F>
std::string messageOf(F && action) {
    try {
        action();
    } catch (std::exception const & e) {
        return e.what();
    }
    return "(nothing thrown)";
}

// Accepts at most `room` bytes in all, then takes nothing more.
class ShortOutput : public output_stream {
public:
    explicit ShortOutput(unsigned room) : mRoom(room) {}
    // Never throws and reports the bytes taken through `done`. Any error comes from the caller
    // seeing fewer bytes than it asked for.
    void write(void const *, unsigned size, unsigned * done) override {
        unsigned take = size < mRoom ? size : mRoom;
        mRoom -= take;
        if (done) *done = take;
    }

private:
    unsigned mRoom;
};

// Gathers everything the console sends to this context, so a test can search the logged text.
class Collecting : public con::IConsoleRenderingContext {
public:
    void write(std::string const & piece) override { text += piece; }
    std::string text;
};

// Every primitive once, as the writer and the reader see it.
void writeSample(binary_writer & out) {
    out.write_int(-2);
    out.write_byte(0xAB);
    out.write_float(1.5f);
    out.write_string("bone");
    out.write_string("");
    out.write_array(std::vector<int>{7, -8});
    out.write_array(std::vector<float>{0.25f});
    out.write_array(std::vector<std::string>{"a", "bc"});
}

// The expected bytes. Each string is a 4-byte length plus its characters, so the empty string is
// four zero bytes.
std::string const samplePayload = Bytes()
                                      .i32(-2)
                                      .u8(0xAB)
                                      .f32(1.5f)
                                      .str("bone")
                                      .str("")
                                      .i32(7)
                                      .i32(-8)
                                      .f32(0.25f)
                                      .str("a")
                                      .str("bc")
                                      .data;

// read_array appends rather than replaces: `ints` starts as {1} and ends as {1, 7, -8}.
void expectSample(binary_reader & in) {
    EXPECT_EQ(in.read_int(), -2);
    EXPECT_EQ(in.read_byte(), 0xAB);
    EXPECT_EQ(in.read_float(), 1.5f);
    EXPECT_EQ(in.read_string(), "bone");
    EXPECT_EQ(in.read_string(), "");
    std::vector<int> ints{1};
    in.read_array(ints, 2);
    EXPECT_EQ(ints, (std::vector<int>{1, 7, -8}));
    std::vector<float> floats;
    in.read_array(floats, 1);
    EXPECT_EQ(floats, std::vector<float>{0.25f});
    std::vector<std::string> strings;
    in.read_array(strings, 2);
    EXPECT_EQ(strings, (std::vector<std::string>{"a", "bc"}));
}

}  // namespace

// The type depends only on the first four bytes, matched exactly and case-sensitively. Magic found
// later, as in "XXXXBRL1", does not count.
TEST(MagicFile, ProbeTellsTheTypeByTheMagic) {
    TempDir dir;
    struct Case {
        std::string bytes;
        int type;
    } const cases[] = {
        {"BRL1", 1}, {"BRL1payload", 1}, {"BRc1", 0}, {"BRc1xyz", 0}, {"BRC1", 201527}, {"BR", 201527}, {"XXXXBRL1", 201527},
    };
    for (Case const & c : cases) {
        writeFile(dir.file("probe"), c.bytes);
        EXPECT_EQ(probe_file_type(dir.file("probe")), c.type) << c.bytes;
    }
    writeFile(dir.file("empty"), "");
    // An empty file is end-of-file. A missing file is an open error with kind 1.
    EXPECT_THROW(probe_file_type(dir.file("empty")), EIoEof);
    try {
        probe_file_type(dir.file("missing"));
        FAIL() << "a missing file was probed";
    } catch (EIoError const & e) {
        EXPECT_EQ(e.kind(), 1);
        EXPECT_EQ(std::string(e.what()), "Failed to open `" + dir.file("missing") + "' for reading");
    }
}

// Every failure is rewrapped with the prefix "Error while reading file.". An empty file fails at
// memory-mapping, just like a missing one, while short, foreign or wrongly-cased magic gives the
// invalid-magic text.
TEST(MagicFile, OpeningForReadingFailsWithATranslatedError) {
    TempDir dir;
    std::string const invalid = "Error while reading file. Invalid magic token. File corrupted or unsupported version";
    struct Case {
        char const * name;
        char const * bytes;  // null: no file
        std::string message;
    } const cases[] = {
        {"missing", nullptr, "Error while reading file. Failed to memory-map `" + dir.file("missing") + "' for reading"},
        {"empty", "", "Error while reading file. Failed to memory-map `" + dir.file("empty") + "' for reading"},
        {"short", "BR", invalid},
        {"foreign", "PK\x03\x04rest", invalid},
        {"case", "brl1", invalid},
    };
    for (Case const & c : cases) {
        if (c.bytes) writeFile(dir.file(c.name), c.bytes);
        try {
            open_input_file(dir.file(c.name));
            ADD_FAILURE() << c.name << " opened";
        } catch (brelix_error const & e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
    }
}

// Types 2, -1 and 0x31337 are refused before the file is touched. The existing file keeps its
// bytes, and a new path is never created.
TEST(MagicFile, BadWriteTypeLeavesAnExistingFileAlone) {
    TempDir dir;
    writeFile(dir.file("keep"), "BRL1data");
    for (int type : {2, -1, 0x31337}) {
        EXPECT_EQ(messageOf([&] { open_output_file(dir.file("keep"), type); }), "Invalid write type id passed");
        EXPECT_EQ(readFile(dir.file("keep")), "BRL1data");
        std::string const fresh = dir.file("new" + std::to_string(type));
        EXPECT_THROW(open_output_file(fresh, type), brelix_error);
        EXPECT_FALSE(std::filesystem::exists(fresh));
    }
}

// The parent directory does not exist, so creating the file fails and the message names the path.
TEST(MagicFile, UncreatableFileIsAWriteError) {
    TempDir dir;
    std::string const path = dir.file("no-such-dir/out.bin");
    EXPECT_EQ(messageOf([&] { open_output_file(path, 1); }), "Error while writing `" + path + "'");
}

TEST(MagicFile, PlainFileIsTheMagicAndThePayloadVerbatim) {
    TempDir dir;
    std::string const path = dir.file("plain.bin");
    {
        std::unique_ptr<output_stream> out = open_output_file(path, 1);
        binary_writer writer(out.get());
        writeSample(writer);
        out->finish();
    }
    EXPECT_EQ(readFile(path), "BRL1" + samplePayload);
    std::unique_ptr<input_stream> in = open_input_file(path);
    binary_reader reader(in.get());
    expectSample(reader);
    // Nothing follows the sample in a plain file, so the very next byte is past the end.
    EXPECT_THROW(reader.read_byte(), EIoEof);
}

TEST(MagicFile, CompressedFileHoldsOneZlibStreamOfThePayload) {
    TempDir dir;
    std::string const path = dir.file("packed.bin");
    // Larger than both stream buffers many times over, and not too regular.
    std::vector<int> counts;
    // This gives 200,000 ints, 800,000 bytes in all. The largest product, 199,999 * 7919 =
    // 1,583,792,081, still fits in an int. The remainder spreads the values over 0..100,002.
    for (int i = 0; i < 200000; ++i) counts.push_back(i * 7919 % 100003);
    // Without an explicit finish, destruction alone must complete the stream. zlibInflate checks
    // for Z_STREAM_END, so a stream left unterminated would fail.
    for (bool explicitFinish : {true, false}) {
        {
            std::unique_ptr<output_stream> out = open_output_file(path, 0);
            binary_writer writer(out.get());
            writeSample(writer);
            writer.write_array(counts);
            if (explicitFinish) out->finish();
        }
        std::string const file = readFile(path);
        ASSERT_EQ(file.substr(0, 4), "BRc1");
        std::string expected = samplePayload;
        for (int value : counts) expected += Bytes().i32(value).data;
        EXPECT_EQ(zlibInflate(file.substr(4)), expected);

        std::unique_ptr<input_stream> in = open_input_file(path);
        binary_reader reader(in.get());
        expectSample(reader);
        std::vector<int> back;
        reader.read_array(back, static_cast<unsigned>(counts.size()));
        EXPECT_EQ(back, counts);
        EXPECT_THROW(reader.read_int(), EIoEof);
    }
}

// The reader must also accept a stream produced by zlib's own compress, not just by the library's
// writer.
TEST(MagicFile, ReadsACompressedPayloadMadeByZlib) {
    TempDir dir;
    writeDataFile(dir.file("z.bin"), samplePayload, true);
    std::unique_ptr<input_stream> in = open_input_file(dir.file("z.bin"));
    binary_reader reader(in.get());
    expectSample(reader);
}

TEST(MagicFile, CompressedFileWithNothingWrittenIsTheMagicAlone) {
    TempDir dir;
    std::string const path = dir.file("empty.bin");
    // With nothing written, finish leaves only the magic and no zlib stream at all. The reader
    // then reports end-of-file on the first read.
    open_output_file(path, 0)->finish();
    EXPECT_EQ(readFile(path), "BRc1");
    std::unique_ptr<input_stream> in = open_input_file(path);
    binary_reader reader(in.get());
    EXPECT_THROW(reader.read_int(), EIoEof);
}

TEST(EndOfData, EveryReadPastThePayloadRaisesEof) {
    TempDir dir;
    // Two bytes of payload: too few for an int, a float or a string length.
    for (bool compressed : {false, true}) {
        writeDataFile(dir.file("two"), "\x01\x02", compressed);
        // Each of these reads needs four bytes first (int, float or string length), and only two
        // exist.
        void (*const reads[])(binary_reader &) = {
            [](binary_reader & r) { r.read_int(); },
            [](binary_reader & r) { r.read_float(); },
            [](binary_reader & r) { r.read_string(); },
        };
        for (auto read : reads) {
            std::unique_ptr<input_stream> in = open_input_file(dir.file("two"));
            binary_reader reader(in.get());
            EXPECT_THROW(read(reader), EIoEof) << compressed;
        }
        // A string, or an array, whose data runs out part way.
        writeDataFile(dir.file("cut"), Bytes().str("abcdef").data.substr(0, 7), compressed);
        std::unique_ptr<input_stream> in = open_input_file(dir.file("cut"));
        EXPECT_THROW(binary_reader(in.get()).read_string(), EIoEof) << compressed;
        writeDataFile(dir.file("cut"), Bytes().f32(1).f32(2).data, compressed);
        in = open_input_file(dir.file("cut"));
        std::vector<float> floats;
        // Two floats are present and three are asked for, so the third runs past the end.
        EXPECT_THROW(binary_reader(in.get()).read_array(floats, 3), EIoEof) << compressed;
    }
}

TEST(EndOfData, StreamsServeARequestShortAndRaiseOnTheNext) {
    TempDir dir;
    for (bool compressed : {false, true}) {
        writeDataFile(dir.file("six"), "abcdef", compressed);
        std::unique_ptr<input_stream> in = open_input_file(dir.file("six"));
        char buffer[4];
        // 99 shows that `done` is overwritten. A short read reports 2 without throwing, and only a
        // read with nothing left throws.
        unsigned done = 99;
        in->read(buffer, 4, &done);
        EXPECT_EQ(done, 4u);
        in->read(buffer, 4, &done);
        EXPECT_EQ(done, 2u) << compressed;
        EXPECT_EQ(std::string(buffer, 2), "ef");
        EXPECT_THROW(in->read(buffer, 4, &done), EIoEof) << compressed;
    }
}

TEST(EndOfData, TruncatedOrCorruptZlibStreamIsAnError) {
    TempDir dir;
    std::string payload;
    // 5,000 ints make 20,000 bytes. Half of the compressed stream cuts the data short, which
    // surfaces as end-of-file rather than a zlib error.
    for (int i = 0; i < 5000; ++i) payload += Bytes().i32(i * i).data;
    std::string const packed = zlibCompress(payload);

    writeFile(dir.file("cut"), "BRc1" + packed.substr(0, packed.size() / 2));
    std::unique_ptr<input_stream> in = open_input_file(dir.file("cut"));
    std::vector<int> values;
    EXPECT_THROW(binary_reader(in.get()).read_array(values, 5000), EIoEof);

    std::string garbled = packed;
    garbled[0] = 0x00;  // not a zlib header
    writeFile(dir.file("bad"), "BRc1" + garbled);
    in = open_input_file(dir.file("bad"));
    // -3 is zlib's Z_DATA_ERROR, reported for the broken header.
    EXPECT_EQ(messageOf([&] { binary_reader(in.get()).read_int(); }), "zlib inflate (-3) error. File corrupted");
}

TEST(Writing, ShortWritesAreIoErrors) {
    // The first int takes 4 of the 6 bytes. The second gets only 2 of its 4, which the writer
    // turns into EIoError.
    ShortOutput plain(6);
    binary_writer writer(&plain);
    writer.write_int(1);
    EXPECT_THROW(writer.write_int(2), EIoError);

    // The compressed stream writes its buffer when it fills or finishes.
    zlib_output_stream packed(std::unique_ptr<output_stream>(new ShortOutput(10)));
    binary_writer packer(&packed);
    packer.write_string("some text that deflates to more than ten bytes, 0123456789");
    // The string is only buffered, so the short write appears at finish, when the deflated bytes
    // exceed 10.
    EXPECT_THROW(packed.finish(), EIoError);

    TempDir dir;
    std::unique_ptr<output_stream> out;
    try {
        // Writes to /dev/full fail for lack of space. Hosts where it cannot be opened skip this
        // part.
        out.reset(new file_output_stream(std::string("/dev/full")));
    } catch (EIoError const &) {
        GTEST_SKIP() << "no /dev/full here";
    }
    unsigned done = 0;
    EXPECT_THROW(out->write("abcd", 4, &done), EIoError);
}

TEST(Writing, UnfinishedCompressedStreamLogsAFailureInsteadOfThrowing) {
    std::unique_ptr<con::IConsoleRenderingContext> sink(new Collecting);
    // The sink is now owned by the console, and `log` stays usable only until the context is
    // removed below.
    Collecting & log = static_cast<Collecting &>(*sink);
    con::CConsole::getConsole()->setChannelRenderingContext("error", std::move(sink));
    {
        zlib_output_stream packed(std::unique_ptr<output_stream>(new ShortOutput(3)));
        // The stream is destroyed unfinished. Its failed flush must be logged on the "error"
        // channel, since the destructor may not throw.
        binary_writer(&packed).write_string("more than three bytes");
    }
    EXPECT_THAT(log.text, HasSubstr("error> zlib_output_stream: Failed to write `"));
    // EXPECT_THAT does not abort, so this always runs and later tests do not log into this
    // context.
    con::CConsole::getConsole()->removeRenderingContext("error");
}

TEST(Writing, NothingMayFollowFinish) {
    TempDir dir;
    for (int type : {0, 1}) {
        std::unique_ptr<output_stream> out = open_output_file(dir.file("done"), type);
        binary_writer writer(out.get());
        writer.write_int(5);
        out->finish();
        out->finish();  // a second finish does nothing
        // Only the compressed stream is checked for rejecting writes after finish.
        if (type == 0) {
            EXPECT_THROW(writer.write_int(6), brelix_error);
        }
        out.reset();
        std::unique_ptr<input_stream> in = open_input_file(dir.file("done"));
        // After the double finish and the reset, the file still holds exactly the single int.
        EXPECT_EQ(binary_reader(in.get()).read_int(), 5);
    }
}

TEST(Reading, CountsAreCheckedAgainstTheDataLeft) {
    TempDir dir;
    for (bool compressed : {false, true}) {
        writeDataFile(dir.file("counts"), Bytes().i32(-1).i32(3).i32(1000000000).i32(0).data, compressed);
        std::unique_ptr<input_stream> in = open_input_file(dir.file("counts"));
        binary_reader reader(in.get());
        // A negative count fails at once. Even so, its four bytes are consumed, so the next call
        // reads the 3.
        EXPECT_THROW(reader.read_count(4), brelix_error);
        EXPECT_EQ(reader.read_count(1), 3u);
        // 1,000,000,000 at 4 per item far exceeds the four bytes left, and fails before anything
        // is allocated. The failed count is still consumed, so the last call reads 0.
        EXPECT_THROW(reader.read_count(4), EIoEof) << compressed;
        EXPECT_EQ(reader.read_count(4), 0u);
        // A huge string length fails before anything is allocated for it.
        writeDataFile(dir.file("string"), Bytes().i32(-16).data + "abc", compressed);
        in = open_input_file(dir.file("string"));
        EXPECT_THROW(binary_reader(in.get()).read_string(), EIoEof);
    }
}

TEST(FileStreams, WidePathsOpenTheSameFiles) {
    TempDir dir;
    std::string const narrow = dir.file("wide\xc3\xa9.bin");
    // Widens byte by byte, then drops the last six bytes: the two-byte accented letter and ".bin".
    // The wide literal then adds the same tail back.
    std::wstring const wide(narrow.begin(), narrow.end() - 6);
    std::wstring const path = wide + L"\u00e9.bin";
    {
        file_output_stream out(path);
        out.write("BRL1", 4, nullptr);
    }
    // The wide path must name the same file on disk as the narrow UTF-8 path.
    EXPECT_EQ(readFile(narrow), "BRL1");
    file_input_stream in(path);
    char magic[4];
    unsigned done = 0;
    in.read(magic, 4, &done);
    EXPECT_EQ(done, 4u);
    EXPECT_THROW(in.read(magic, 4, &done), EIoEof);
    try {
        file_input_stream missing(wide + L"\u00e9-missing.bin");
        FAIL() << "a missing file opened";
    } catch (EIoError const & e) {
        EXPECT_EQ(e.kind(), 1);
        // The error message reports the path in its narrow form.
        EXPECT_EQ(std::string(e.what()), "Failed to open `" + dir.file("wide\xc3\xa9-missing.bin") + "' for reading");
    }
}
