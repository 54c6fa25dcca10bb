/*
 * Writes animation sets in the layout anim_reader reads, field by field and in the same order.
 * Every count goes through write_count, which rejects anything that does not fit in an int. Tracks
 * are checked before their bytes are written. Hierarchies, bundles and tracks come out in name
 * order, because they are held in sorted containers, while characters and clips keep their list
 * order.
 */
#include "brelix/anim_writer.h"

#include "brelix/errors.h"

#include <limits>

namespace brelix {
namespace {

// A track the reader could not take back as it is would make a file that
// reads as something else, or make the writer read outside the vectors.
template <class V>
void checkTrack(std::string const & name, knot_data<float, V> const & track) {
    if (!track.keys || !track.values) throw_brelix_error("anim_writer: track `" + name + "' has no data");
    if (track.stride > std::numeric_limits<unsigned char>::max())
        throw_brelix_error("anim_writer: stride of track `" + name + "' does not fit in a byte");
    // The reader derives the value count as keys times stride, so the sizes must agree. For
    // example, 4 keys at stride 3 need exactly 12 values.
    if (track.keys->size() > size_t(std::numeric_limits<int>::max()) ||
        track.values->size() != track.keys->size() * track.stride)
        throw_brelix_error("anim_writer: values of track `" + name + "' do not match its keys");
}

}  // namespace

// As in the reader, the base receives the raw pointer before mStream takes ownership.
anim_writer::anim_writer(std::unique_ptr<output_stream> stream)
    : binary_writer(stream.get()), mStream(std::move(stream)) {
    if (!mStream) throw_brelix_error("anim_writer: no output stream");
}

anim_writer::~anim_writer() = default;

void anim_writer::write_count(size_t count) {
    if (count > size_t(std::numeric_limits<int>::max())) throw_brelix_error("anim_writer: too many records");
    write_int(static_cast<int>(count));
}

void anim_writer::write_set(anim_character_set const & set) {
    try {
        write_count(set.characters().size());
        for (auto const & entry : set.characters()) write_character(entry.first, *entry.second);
        // The stream is finished only after every character is written. A throw before this point
        // leaves it unfinished.
        mStream->finish();
    } catch (EIoEof const &) {
        throw brelix_error("Unexpected end-of-file (file may be corrupted)");
    } catch (EIoError const &) {
        throw brelix_error("Read/write error");
    }
}

// This finishes the stream for callers that write without going through write_set.
void anim_writer::finish() { mStream->finish(); }

void anim_writer::write_character(std::string const & name, anim_character const & character) {
    write_string(name);
    // The hierarchy count precedes the clip count, matching the order in which read_character
    // reads them.
    write_count(character.hierarchies().size());
    write_count(character.clips().size());
    for (auto const & hierarchy : character.hierarchies()) write_hierarchy(*hierarchy);
    for (auto const & clip : character.clips()) write_clip(clip.first, *clip.second);
}

void anim_writer::write_hierarchy(anim_hierarchy const & hierarchy) {
    write_string(hierarchy.name());
    write_count(hierarchy.nodes().size());
    for (anim_node const & node : hierarchy.nodes()) {
        write_string(node.name);
        write_count(node.children.size());
        write_array(node.children);
    }
}

void anim_writer::write_clip(std::string const & name, anim_clip const & clip) {
    write_string(name);
    write_int(clip.extra());
    write_float(clip.length());
    write_count(clip.bundles().size());
    for (auto const & bundle : clip.bundles()) write_bundle(bundle.first, *bundle.second);
}

void anim_writer::write_bundle(std::string const & name, anim_bundle const & bundle) {
    write_string(name);
    // One count covers both maps, because the reader takes each element's type from its own first
    // byte.
    write_count(bundle.float_tracks().size() + bundle.string_tracks().size());
    for (auto const & entry : bundle.float_tracks()) {
        checkTrack(entry.first, entry.second);
        // Type byte 1 marks a float track and 2 a string track, matching floatTrack and
        // stringTrack in the reader.
        write_byte(1);
        write_byte(static_cast<unsigned char>(entry.second.stride));
        write_string(entry.first);
        // Only the key count is written. The number of values follows from it and the stride,
        // which checkTrack has already ensured.
        write_count(entry.second.keys->size());
        write_array(*entry.second.keys);
        write_array(*entry.second.values);
    }
    for (auto const & entry : bundle.string_tracks()) {
        checkTrack(entry.first, entry.second);
        write_byte(2);
        write_byte(static_cast<unsigned char>(entry.second.stride));
        write_string(entry.first);
        write_count(entry.second.keys->size());
        write_array(*entry.second.keys);
        write_array(*entry.second.values);
    }
}

}  // namespace brelix
