#pragma once
// The animation data model: sets of characters, each with named clips and
// skeleton hierarchies; a clip holds named bundles of keyed tracks.
#include "brelix/hierarchy.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace brelix {

// Track names the engine looks for. A stored name beginning with one of
// them is read as that name; "vecQuatVec" comes before "vecQuat".
extern char const * const track_names[14];
constexpr unsigned track_name_count = 14;

// The canonical form of a stored track name.
std::string canonical_track_name(std::string const & name);

// Zeroes the components below 0.001 of the quaternion at values 3 to 6 of
// every 10-value key and normalises it; one left with no component at all
// becomes the identity (0, 0, 0, 1).
void normalize_quaternion_keys(std::vector<float> & values);

// A view of one track: key times, and stride values per key. It owns
// nothing; the vectors belong to the clip.
template <class K, class V>
struct knot_data {
    std::vector<K> const * keys = nullptr;
    std::vector<V> const * values = nullptr;
    unsigned stride = 0;
};

class anim_bundle {
public:
    typedef knot_data<float, float> float_knots;
    typedef knot_data<float, std::string> string_knots;
    typedef std::map<std::string, float_knots> float_track_map;
    typedef std::map<std::string, string_knots> string_track_map;

    float_knots const & float_track(std::string const & name) const;
    string_knots const & string_track(std::string const & name) const;
    bool has_float_track(std::string const & name) const;

    // False when the name is taken; the earlier track stays.
    bool add_float_track(std::string const & name, float_knots const & track);
    bool add_string_track(std::string const & name, string_knots const & track);

    float_track_map const & float_tracks() const { return mFloatTracks; }
    string_track_map const & string_tracks() const { return mStringTracks; }

private:
    float_track_map mFloatTracks;
    string_track_map mStringTracks;
};

class anim_clip {
public:
    typedef std::map<std::string, std::unique_ptr<anim_bundle>> bundle_map;

    anim_clip();
    ~anim_clip();
    anim_clip(anim_clip const &) = delete;
    anim_clip & operator=(anim_clip const &) = delete;

    float length() const { return mLength; }
    // Negative lengths are brelix_error; 0 is accepted.
    void set_length(float length);
    // Kept with the clip in files, not interpreted here.
    int extra() const { return mExtra; }
    void set_extra(int extra) { mExtra = extra; }

    // The clip takes a track vector that its bundles point into.
    std::vector<float> * adopt(std::unique_ptr<std::vector<float>> data);
    std::vector<std::string> * adopt(std::unique_ptr<std::vector<std::string>> data);

    anim_bundle & get_bundle(std::string const & name);
    anim_bundle const & get_bundle(std::string const & name) const;
    bool has_bundle(std::string const & name) const;
    // False when the name is taken; the new bundle is destroyed.
    bool add_bundle(std::string const & name, std::unique_ptr<anim_bundle> bundle);
    bundle_map const & bundles() const { return mBundles; }

private:
    class data_holder;
    template <class T>
    class vector_holder;

    std::vector<std::unique_ptr<data_holder>> mData;
    bundle_map mBundles;
    float mLength = 0.0f;
    int mExtra = 0;
};

struct anim_node {
    std::string name;
    std::vector<int> children;
    int parent = -1;  // set by hierarchy::link_parents, never stored
};

typedef hierarchy<anim_node> anim_hierarchy;

class anim_character {
public:
    typedef std::vector<std::pair<std::string, std::unique_ptr<anim_clip>>> clip_list;
    struct by_name {
        typedef void is_transparent;
        bool operator()(std::unique_ptr<anim_hierarchy> const & a, std::unique_ptr<anim_hierarchy> const & b) const {
            return a->name() < b->name();
        }
        bool operator()(std::unique_ptr<anim_hierarchy> const & a, std::string const & b) const {
            return a->name() < b;
        }
        bool operator()(std::string const & a, std::unique_ptr<anim_hierarchy> const & b) const {
            return a < b->name();
        }
    };
    typedef std::set<std::unique_ptr<anim_hierarchy>, by_name> hierarchy_set;

    anim_character() = default;
    ~anim_character();
    anim_character(anim_character const &) = delete;
    anim_character & operator=(anim_character const &) = delete;

    // Appended; names may repeat.
    void add_clip(std::string const & name, std::unique_ptr<anim_clip> clip);
    // False when a hierarchy of that name is present; the new one is
    // destroyed.
    bool add_hierarchy(std::unique_ptr<anim_hierarchy> hierarchy);
    // The bundles of all clips together.
    unsigned count_bundles() const;

    clip_list const & clips() const { return mClips; }
    hierarchy_set const & hierarchies() const { return mHierarchies; }

private:
    clip_list mClips;
    hierarchy_set mHierarchies;
};

class anim_character_set {
public:
    typedef std::vector<std::pair<std::string, std::unique_ptr<anim_character>>> character_list;

    anim_character_set() = default;
    anim_character_set(anim_character_set const &) = delete;
    anim_character_set & operator=(anim_character_set const &) = delete;

    // Appended; names may repeat.
    void add(std::string const & name, std::unique_ptr<anim_character> character);
    character_list const & characters() const { return mCharacters; }

private:
    character_list mCharacters;
};

}  // namespace brelix
