/*
 * Writes a level in the 1.7 layout: a version word, the level's name, ten record lists each as a
 * count followed by its records, then the clip count and the clips. write checks every kind first,
 * writes through the inherited binary_writer calls, and hands the stream to an anim_writer for the
 * clips. writeList picks the writeRecord overload from the list's element type, and each overload
 * builds on writeHead and writeTagged in a fixed field order.
 */
#include "engine/resource/LevelDataWriter.h"

#include <limits>
#include <string>

#include "brelix/anim_writer.h"
#include "brelix/errors.h"

namespace {

// Throws on the first record whose kind lies outside 0 to 0xffff, for example 70000 or -1, and
// names that record; by then nothing has been written.
template <class Record>
void checkKinds(std::list<Record> const & list) {
    for (Record const & record : list)
        if (record.kind < 0 || record.kind > 0xffff)
            brelix::throw_brelix_error("CLevelDataWriter: kind " + std::to_string(record.kind) + " of record `" +
                                       record.name + "' does not fit in 16 bits");
}

}  // namespace

// The base is initialised first, so it takes the raw pointer before mStream empties the parameter;
// the stream object itself does not move.
CLevelDataWriter::CLevelDataWriter(std::unique_ptr<brelix::output_stream> stream)
    : brelix::binary_writer(stream.get()), mStream(std::move(stream)) {
    if (!mStream)
        brelix::throw_brelix_error("CLevelDataWriter: no output stream");
}

CLevelDataWriter::~CLevelDataWriter() = default;

void CLevelDataWriter::write(data::CLevelData const & level) {
    if (!mStream)
        brelix::throw_brelix_error("CLevelDataWriter: the stream was used up by an earlier write");
    // A kind cut to its low bytes would read back as another kind.
    checkKinds(level.list1);
    checkKinds(level.list2);
    checkKinds(level.list3);
    checkKinds(level.list4);
    checkKinds(level.list5);
    checkKinds(level.list6);
    checkKinds(level.list7);
    checkKinds(level.list8);
    checkKinds(level.list9);
    checkKinds(level.list10);

    // Taken out before anything is written, so a second call, even after a failure partway, meets
    // the null check above.
    std::unique_ptr<brelix::output_stream> stream = std::move(mStream);
    // Version 1.7: byte 1 holds the major number and byte 0 the minor, as the reader's getVersion
    // reports it.
    write_int(0x107);
    write_string(level.getName());
    writeList(level.list1);
    writeList(level.list2);
    writeList(level.list3);
    writeList(level.list4);
    writeList(level.list5);
    writeList(level.list6);
    writeList(level.list7);
    writeList(level.list8);
    writeList(level.list9);
    writeList(level.list10);

    brelix::anim_writer clips(std::move(stream));
    brelix::anim_character::clip_list const & list = level.getAnimations().clips();
    // The clip count still goes through the inherited writer, which writes to the same stream the
    // anim_writer now owns.
    writeCount(list.size());
    for (auto const & clip : list)
        clips.write_clip(clip.first, *clip.second);
    clips.finish();
}

void CLevelDataWriter::writeCount(size_t count) {
    // Counts are stored as int, so a size above INT_MAX is refused rather than cut.
    if (count > size_t(std::numeric_limits<int>::max()))
        brelix::throw_brelix_error("CLevelDataWriter: too many records");
    write_int(static_cast<int>(count));
}

template <class Record>
void CLevelDataWriter::writeList(std::list<Record> const & list) {
    writeCount(list.size());
    for (Record const & record : list)
        writeRecord(record);
}

void CLevelDataWriter::writeHead(data::SLevelRecord const & record) {
    write_int(record.id);
    // Low byte first: kind 0x1234 is written as 0x34, then 0x12.
    write_byte(static_cast<unsigned char>(record.kind & 0xff));
    write_byte(static_cast<unsigned char>(record.kind >> 8 & 0xff));
    write_string(record.name);
    D3DXVECTOR3 const & t = record.transform.translation();
    D3DXQUATERNION const & q = record.transform.rotation();
    D3DXVECTOR3 const & s = record.transform.scale();
    for (float value : {t.x, t.y, t.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z})
        write_float(value);
}

void CLevelDataWriter::writeStringList(std::list<std::string> const & list) {
    writeCount(list.size());
    for (std::string const & text : list)
        write_string(text);
}

void CLevelDataWriter::writeTagged(data::STaggedLevelRecord const & record) {
    writeHead(record);
    write_string(record.text);
    writeStringList(record.tags);
}

void CLevelDataWriter::writeRecord(data::SNotedLevelRecord const & record) {
    writeTagged(record);
    write_string(record.note);
}

void CLevelDataWriter::writeRecord(data::STaggedLevelRecord const & record) { writeTagged(record); }

void CLevelDataWriter::writeRecord(data::SVectorLevelRecord const & record) {
    writeHead(record);
    write_string(record.text);
    write_int(record.number);
    // The six floats follow whether or not hasVectors is set.
    write_byte(record.hasVectors ? 1 : 0);
    for (float value : {record.vector0.x, record.vector0.y, record.vector0.z, record.vector1.x, record.vector1.y,
                        record.vector1.z})
        write_float(value);
}

void CLevelDataWriter::writeRecord(data::SLevelRecord const & record) { writeHead(record); }

void CLevelDataWriter::writeRecord(data::SExtendedLevelRecord const & record) {
    writeTagged(record);
    write_int(record.number);
    write_string(record.text2);
    write_string(record.text3);
}
