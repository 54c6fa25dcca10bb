/*
 * Reads a stream depth-first, in the same field order anim_writer uses. The order is set,
 * characters, each character's hierarchies then clips, bundles, and track elements. Each count is
 * checked against the data left, using the smallest size a record can take, before anything is
 * allocated for it. Track vectors are handed to the clip with adopt, and bundles keep pointers to
 * them. Results of add_hierarchy, add_bundle and the add-track calls are ignored, so a repeated
 * name keeps the first record read.
 */
#include "brelix/anim_reader.h"

#include "brelix/errors.h"

#include <iostream>
#include <limits>

namespace brelix {
namespace {

// The fewest bytes each record can take, to bound counts against the data.
constexpr unsigned characterBytes = 12;  // name length, two counts
constexpr unsigned hierarchyBytes = 8;   // name length, node count
constexpr unsigned nodeBytes = 8;        // name length, child count
constexpr unsigned clipBytes = 16;       // name length, extra, length, bundle count
constexpr unsigned bundleBytes = 8;      // name length, element count
constexpr unsigned elementBytes = 10;    // type, stride, name length, key count

constexpr unsigned char floatTrack = 1;
constexpr unsigned char stringTrack = 2;
constexpr unsigned quaternionStride = 10;

}  // namespace

// The base is built first, so it receives the raw pointer before mStream takes ownership. The null
// check runs only after that.
anim_reader::anim_reader(std::unique_ptr<input_stream> stream)
    : binary_reader(stream.get()), mStream(std::move(stream)) {
    if (!mStream) throw_brelix_error("anim_reader: no input stream");
}

anim_reader::~anim_reader() = default;

void anim_reader::read_set(anim_character_set & set) {
    try {
        unsigned const count = read_count(characterBytes);
        for (unsigned i = 0; i < count; ++i) {
            // A character joins the set only once fully read. If reading throws, the partial one
            // is destroyed and the earlier ones stay.
            std::unique_ptr<anim_character> character(new anim_character);
            std::string const name = read_character(*character);
            set.add(name, std::move(character));
        }
    } catch (EIoEof const &) {
        throw brelix_error("Unexpected end-of-file (file may be corrupted)");
    } catch (EIoError const &) {
        throw brelix_error("Read/write error");
    }
}

std::string anim_reader::read_character(anim_character & character) {
    std::string const name = read_string();
    int const storedHierarchies = read_int();
    int const storedClips = read_int();
    // Both counts are checked together, in 64 bits so the sum cannot overflow. For example, 3
    // hierarchies and 2 clips need at least 3 * 8 + 2 * 16 = 56 more bytes.
    unsigned const hierarchyCount = checked_count(storedHierarchies, hierarchyBytes);
    unsigned const clipCount = checked_count(storedClips, clipBytes);
    expect_bytes(std::uint64_t(hierarchyCount) * hierarchyBytes + std::uint64_t(clipCount) * clipBytes);
    if (verbose)
        std::cout << "[brelix]: reading character `" << name << "' with " << clipCount << " clips, " << hierarchyCount
                  << " hierarchies" << '\n';
    for (unsigned i = 0; i < hierarchyCount; ++i) {
        std::unique_ptr<anim_hierarchy> hierarchy(new anim_hierarchy);
        read_hierarchy(*hierarchy);
        character.add_hierarchy(std::move(hierarchy));
    }
    for (unsigned i = 0; i < clipCount; ++i) {
        std::unique_ptr<anim_clip> clip(new anim_clip);
        std::string const clipName = read_clip(*clip);
        character.add_clip(clipName, std::move(clip));
    }
    return name;
}

void anim_reader::read_hierarchy(anim_hierarchy & hierarchy) {
    std::string const name = read_string();
    unsigned const count = read_count(nodeBytes);
    if (verbose) {
        if (count > 0)
            std::cout << "[brelix]: reading hierarchy `" << name << "' with " << count << " nodes" << '\n';
        else
            std::cout << "[brelix]: WARNING! hierarchy `" << name << "' is empty (has " << count << " nodes)"
                      << '\n';
    }
    hierarchy.set_name(name);
    std::vector<anim_node> & nodes = hierarchy.nodes();
    for (unsigned i = 0; i < count; ++i) {
        nodes.emplace_back();
        anim_node & node = nodes.back();
        node.name = read_string();
        // Child indices are 4-byte ints, so 4 is the smallest size per child.
        read_array(node.children, read_count(4));
    }
    // Parents are rebuilt from the children lists, since the file does not hold them.
    if (!nodes.empty()) hierarchy.link_parents();
}

std::string anim_reader::read_clip(anim_clip & clip) {
    std::string const name = read_string();
    clip.set_extra(read_int());
    // A negative length throws brelix_error here, which passes through read_set unchanged.
    clip.set_length(read_float());
    unsigned const count = read_count(bundleBytes);
    if (verbose) std::cout << "[brelix]: reading clip `" << name << "' with " << count << " bundle(s)" << '\n';
    for (unsigned i = 0; i < count; ++i) {
        std::unique_ptr<anim_bundle> bundle(new anim_bundle);
        std::string const bundleName = read_bundle(*bundle, clip);
        // When a bundle name repeats, the later bundle is destroyed, but the vectors it adopted
        // stay owned by the clip.
        clip.add_bundle(bundleName, std::move(bundle));
    }
    return name;
}

std::string anim_reader::read_bundle(anim_bundle & bundle, anim_clip & clip) {
    std::string const name = read_string();
    unsigned const count = read_count(elementBytes);
    if (verbose) std::cout << "[brelix]: reading bundle `" << name << "' with " << count << " anim(s)" << '\n';
    for (unsigned i = 0; i < count; ++i) read_element(bundle, clip);
    return name;
}

void anim_reader::read_element(anim_bundle & bundle, anim_clip & clip) {
    unsigned char const type = read_byte();
    unsigned const stride = read_byte();
    std::string const name = canonical_track_name(read_string());
    int const storedKeys = read_int();
    // The type is validated only after the whole element header has been read.
    if (type != floatTrack && type != stringTrack) throw_brelix_error("brelix: Invalid animation element type");
    unsigned const keyCount = checked_count(storedKeys, 4);
    // Float values and string lengths both take at least four bytes each.
    std::uint64_t const valueCount = std::uint64_t(stride) * keyCount;
    // For example, stride 10 with 3 keys gives 30 values, so at least (3 + 30) * 4 = 132 bytes
    // must remain.
    expect_bytes((std::uint64_t(keyCount) + valueCount) * 4);
    // A value count too large for the array reader is reported as an early end of file. read_set
    // turns it into its corrupted-file message.
    if (valueCount > std::numeric_limits<unsigned>::max()) throw EIoEof();

    std::unique_ptr<std::vector<float>> keys(new std::vector<float>);
    read_array(*keys, keyCount);
    if (type == floatTrack) {
        std::unique_ptr<std::vector<float>> values(new std::vector<float>);
        read_array(*values, static_cast<unsigned>(valueCount));
        // A stride of 10 is the layout whose values 3 to 6 hold a quaternion.
        if (stride == quaternionStride) normalize_quaternion_keys(*values);
        // Interpolation needs two keys: a lone key is held for one unit.
        if (keyCount == 1) {
            // Key t becomes keys t and t + 1, and the values are repeated: stride 3 values (a, b,
            // c) become (a, b, c, a, b, c). Only float tracks are padded, and a track with 0 keys
            // is added empty. The reserve keeps the vector from reallocating while its own
            // elements are copied onto it.
            keys->push_back(keys->front() + 1.0f);
            values->reserve(2 * stride);
            for (unsigned i = 0; i < stride; ++i) values->push_back((*values)[i]);
        }
        anim_bundle::float_knots track;
        track.keys = clip.adopt(std::move(keys));
        track.values = clip.adopt(std::move(values));
        track.stride = stride;
        // Names are canonical by now, so "rotateX_a" and "rotateX_b" both land on "rotateX", and
        // only the first is kept.
        bundle.add_float_track(name, track);
    } else {
        std::unique_ptr<std::vector<std::string>> values(new std::vector<std::string>);
        read_array(*values, static_cast<unsigned>(valueCount));
        anim_bundle::string_knots track;
        track.keys = clip.adopt(std::move(keys));
        track.values = clip.adopt(std::move(values));
        track.stride = stride;
        bundle.add_string_track(name, track);
    }
}

}  // namespace brelix
