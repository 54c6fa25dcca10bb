/*
 * Reads a level file in this order: a version word, the level name, the record lists in a fixed
 * order (some present only from a given minor version), then an optional count of animation clips
 * followed by the clips. readList reads a count checked against each kind's fewest bytes, then
 * reads records through the readRecord overloads, which share readHead and readTagged. The reader
 * owns its stream and can read once, and an end of file anywhere becomes a brelix_error.
 */
#include "engine/resource/LevelDataReader.h"

#include <stdexcept>
#include <string>

#include "brelix/anim_reader.h"
#include "brelix/errors.h"

namespace {

constexpr std::uint32_t currentVersion = 0x107;

// The fewest bytes a record of each kind takes, to bound the counts.
constexpr unsigned headBytes = 4 + 2 + 4 + 10 * 4;  // id, kind, name length, transform
// headBytes is 50: 4 for id, 2 for kind, 4 for the name length and 40 for ten floats. taggedBytes
// adds 8 for 58, extendedBytes is 70, and list1's notes add 4 more for 62.
constexpr unsigned taggedBytes = headBytes + 8;      // text length, tag count
constexpr unsigned vectorBytes = headBytes + 8;      // text length, number
constexpr unsigned extendedBytes = taggedBytes + 12; // number, two text lengths
constexpr unsigned clipBytes = 16;                   // name length, extra, length, bundle count

// The clip count, which the file may leave out. A count cut short reads its
// missing bytes as 0; false when not one byte of it is there.
bool readOptionalCount(brelix::input_stream & stream, int & count) {
    unsigned char bytes[4] = {0, 0, 0, 0};
    unsigned have = 0;
    while (have < 4) {
        unsigned got = 0;
        try {
            stream.read(bytes + have, 4 - have, &got);
        } catch (brelix::EIoEof const &) {
            break;
        }
        if (got == 0)
            break;
        if (got > 4 - have)
            throw brelix::EIoError("Failed to read `4' bytes from file", 0);
        have += got;
    }
    if (have == 0)
        return false;
    // Little-endian: bytes 03 00 00 00 give 3.
    std::uint32_t const value = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
    count = static_cast<int>(value);
    // A partial count of zero is harmless; any other promises clips that
    // cannot follow.
    if (have < 4 && count != 0)
        throw brelix::EIoEof();
    return true;
}

}  // namespace

CLevelDataReader::CLevelDataReader(std::unique_ptr<brelix::input_stream> stream)
    : brelix::binary_reader(stream.get()), mStream(std::move(stream)) {
    if (!mStream)
        brelix::throw_brelix_error("CLevelDataReader: no input stream");
}

CLevelDataReader::~CLevelDataReader() = default;

void CLevelDataReader::read(data::CLevelData & level) {
    if (!mStream)
        brelix::throw_brelix_error("CLevelDataReader: the stream was used up by an earlier read");
    // Taken out at once: whatever happens below, the reader is spent.
    std::unique_ptr<brelix::input_stream> stream = std::move(mStream);
    try {
        // 0x107 splits into major 1 and minor 7. Any version from 1.0 to 1.7 is accepted, and
        // mMinor then decides which parts the file holds.
        mVersion = static_cast<std::uint32_t>(read_int());
        unsigned const major = (mVersion >> 8) & 0xff;
        mMinor = mVersion & 0xff;
        if (mVersion != currentVersion && (major != 1 || mMinor > 7))
            throw std::runtime_error("Incompatible level data version, requires 1.7, is" + std::to_string(major) +
                                     "." + std::to_string(mMinor));

        level.setName(read_string());
        readList(level.list1, taggedBytes + 4);
        readList(level.list2, taggedBytes);
        readList(level.list3, taggedBytes);
        readList(level.list4, vectorBytes);
        readList(level.list5, taggedBytes);
        readList(level.list6, taggedBytes);
        // Files before 1.5 have no list7 and files before 1.6 have no list9; those lists then stay
        // as they were passed in.
        if (mMinor >= 5)
            readList(level.list7, taggedBytes);
        readList(level.list8, taggedBytes);
        if (mMinor >= 6)
            readList(level.list9, headBytes);
        readList(level.list10, extendedBytes);

        // raw is taken before the stream moves into the clip reader, which then owns it. The
        // optional count is read straight from raw, and the clips continue from the same position.
        brelix::input_stream & raw = *stream;
        brelix::anim_reader clips(std::move(stream));
        int stored = 0;
        // A file that ends right after list10 has no clips, and that is not an error.
        if (!readOptionalCount(raw, stored))
            return;
        unsigned const count = clips.checked_count(stored, clipBytes);
        for (unsigned i = 0; i < count; ++i) {
            std::unique_ptr<brelix::anim_clip> clip(new brelix::anim_clip);
            std::string const name = clips.read_clip(*clip);
            level.getAnimations().add_clip(name, std::move(clip));
        }
    } catch (brelix::EIoEof const &) {
        // This also covers the EIoEof that readOptionalCount throws for a partial nonzero count.
        throw brelix::brelix_error("CLevelDataReader: Unexpected end of file");
    }
}

template <class Record>
void CLevelDataReader::readList(std::list<Record> & list, unsigned minimumBytes) {
    // The count is read together with the fewest bytes one record of this list takes.
    unsigned const count = read_count(minimumBytes);
    for (unsigned i = 0; i < count; ++i) {
        // Only whole records join the list.
        Record record;
        readRecord(record);
        list.push_back(std::move(record));
    }
}

void CLevelDataReader::readHead(data::SLevelRecord & record) {
    record.id = read_int();
    // The kind is two bytes, low byte first: 0x34 then 0x12 give 0x1234.
    unsigned const low = read_byte();
    unsigned const high = read_byte();
    record.kind = static_cast<int>(low | high << 8);
    record.name = read_string();
    // The ten floats are the translation xyz, the rotation quaternion xyzw, then the scale xyz.
    D3DXVECTOR3 & t = record.transform.translation();
    t.x = read_float();
    t.y = read_float();
    t.z = read_float();
    D3DXQUATERNION & q = record.transform.rotation();
    q.x = read_float();
    q.y = read_float();
    q.z = read_float();
    q.w = read_float();
    D3DXVECTOR3 & s = record.transform.scale();
    s.x = read_float();
    s.y = read_float();
    s.z = read_float();
}

void CLevelDataReader::readStringList(std::list<std::string> & out) {
    int const stored = read_int();
    // A count of 0 or below stands for an empty list.
    if (stored <= 0)
        return;
    // Each string takes at least 4 bytes, its length.
    unsigned const count = checked_count(stored, 4);
    for (unsigned i = 0; i < count; ++i)
        out.push_back(read_string());
}

void CLevelDataReader::readTagged(data::STaggedLevelRecord & record) {
    readHead(record);
    record.text = read_string();
    readStringList(record.tags);
}

void CLevelDataReader::readRecord(data::SNotedLevelRecord & record) {
    readTagged(record);
    if (mMinor >= 7)
        record.note = read_string();
}

void CLevelDataReader::readRecord(data::STaggedLevelRecord & record) { readTagged(record); }

void CLevelDataReader::readRecord(data::SVectorLevelRecord & record) {
    readHead(record);
    record.text = read_string();
    record.number = read_int();
    // Before 1.7 no vector data follows, so hasVectors stays false and the vectors keep their
    // defaults of zeros and ones.
    if (mMinor < 7)
        return;
    bool const flag = read_byte() != 0;
    float values[6];
    for (float & value : values)
        value = read_float();
    // The six values are read even when the flag is clear, which keeps the stream in step. A set
    // flag with six ones still gives no vectors.
    bool allOne = true;
    for (float value : values)
        allOne = allOne && value == 1.0f;
    // Six ones are what a tool writes for "no vectors".
    if (flag && !allOne) {
        record.hasVectors = true;
        record.vector0 = D3DXVECTOR3(values[0], values[1], values[2]);
        record.vector1 = D3DXVECTOR3(values[3], values[4], values[5]);
    }
}

void CLevelDataReader::readRecord(data::SLevelRecord & record) { readHead(record); }

void CLevelDataReader::readRecord(data::SExtendedLevelRecord & record) {
    readTagged(record);
    record.number = read_int();
    record.text2 = read_string();
    record.text3 = read_string();
}
