/*
 * Implements the animation model declared in anim_data.h. A clip owns its track vectors through
 * type-erased holders, while bundles keep only pointers into them, so a bundle's tracks live as
 * long as its clip. Characters own their clips and hierarchies, and a set owns its characters.
 * Lookups of an absent name throw brelix_error. Adders report a taken name by returning false and
 * keep the earlier entry. The reader calls the name and quaternion helpers while loading tracks.
 */
#include "brelix/anim_data.h"

#include <cmath>

namespace brelix {

char const * const track_names[14] = {
    "visibility", "translateX", "translateY", "translateZ", "scaleX",     "scaleY",  "scaleZ",
    "rotateX",    "rotateY",    "rotateZ",    "vecQuatVec", "vecQuat", "markerMain", "hierarchyDefault",
};

std::string canonical_track_name(std::string const & name) {
    // compare(0, n, canonical) checks only the first n characters of name, where n is the
    // canonical name's length. So "rotateX_1" maps to "rotateX". A name shorter than the canonical
    // one, such as "rotate", matches none and is returned unchanged.
    for (char const * canonical : track_names)
        if (name.compare(0, std::string::traits_type::length(canonical), canonical) == 0) return canonical;
    return name;
}

void normalize_quaternion_keys(std::vector<float> & values) {
    // Only whole 10-value keys are visited. With 25 values, keys start at 0 and 10, and values 20
    // to 24 are left untouched.
    for (size_t key = 0; key + 10 <= values.size(); key += 10) {
        float * q = values.data() + key + 3;
        double sum = 0.0;
        for (int i = 0; i < 4; ++i) {
            // Small components are cleared before the length is taken. For example, (0.0005, 0, 0,
            // 2) becomes (0, 0, 0, 2), whose length is 2, giving (0, 0, 0, 1).
            if (std::fabs(q[i]) < 0.001f) q[i] = 0.0f;
            sum += double(q[i]) * double(q[i]);
        }
        if (sum == 0.0) {
            q[0] = q[1] = q[2] = 0.0f;
            q[3] = 1.0f;
            continue;
        }
        double const length = std::sqrt(sum);
        for (int i = 0; i < 4; ++i) q[i] = static_cast<float>(q[i] / length);
    }
}

anim_bundle::float_knots const & anim_bundle::float_track(std::string const & name) const {
    auto found = mFloatTracks.find(name);
    // The lookup is by exact name, so the caller must pass the canonical form the reader stored.
    if (found == mFloatTracks.end()) throw_brelix_error("No specified float-float type animation in anim_bundle");
    return found->second;
}

anim_bundle::string_knots const & anim_bundle::string_track(std::string const & name) const {
    auto found = mStringTracks.find(name);
    if (found == mStringTracks.end()) throw_brelix_error("No specified float-string type animation in anim_bundle");
    return found->second;
}

bool anim_bundle::has_float_track(std::string const & name) const { return mFloatTracks.count(name) != 0; }

bool anim_bundle::add_float_track(std::string const & name, float_knots const & track) {
    // emplace does not overwrite, so its bool is false when the name already has a track.
    return mFloatTracks.emplace(name, track).second;
}

bool anim_bundle::add_string_track(std::string const & name, string_knots const & track) {
    return mStringTracks.emplace(name, track).second;
}

class anim_clip::data_holder {
public:
    // The virtual destructor lets mData delete vectors of either element type through one base
    // pointer.
    virtual ~data_holder() = default;
};

template <class T>
class anim_clip::vector_holder : public anim_clip::data_holder {
public:
    explicit vector_holder(std::unique_ptr<std::vector<T>> data) : mData(std::move(data)) {}

private:
    std::unique_ptr<std::vector<T>> mData;
};

anim_clip::anim_clip() = default;

// The track vectors go first; the bundles only point into them.
anim_clip::~anim_clip() {
    mData.clear();
    mBundles.clear();
}

void anim_clip::set_length(float length) {
    if (length < 0.0f) throw_brelix_error("anim_clip: Clip length must be a positive number");
    mLength = length;
}

std::vector<float> * anim_clip::adopt(std::unique_ptr<std::vector<float>> data) {
    if (!data) throw_brelix_error("anim_clip: Trying to register NULL ptr to data");
    // The pointer is taken before ownership moves. It stays valid for the clip's lifetime, because
    // the vector lives on the heap and does not move when mData grows.
    std::vector<float> * raw = data.get();
    mData.push_back(std::unique_ptr<data_holder>(new vector_holder<float>(std::move(data))));
    return raw;
}

std::vector<std::string> * anim_clip::adopt(std::unique_ptr<std::vector<std::string>> data) {
    if (!data) throw_brelix_error("anim_clip: Trying to register NULL ptr to data");
    std::vector<std::string> * raw = data.get();
    mData.push_back(std::unique_ptr<data_holder>(new vector_holder<std::string>(std::move(data))));
    return raw;
}

anim_bundle & anim_clip::get_bundle(std::string const & name) {
    auto found = mBundles.find(name);
    if (found == mBundles.end()) throw_brelix_error("No specified bundle `" + name + "' in clip");
    return *found->second;
}

anim_bundle const & anim_clip::get_bundle(std::string const & name) const {
    // Casting away const only reuses the lookup; get_bundle changes nothing.
    return const_cast<anim_clip *>(this)->get_bundle(name);
}

bool anim_clip::has_bundle(std::string const & name) const { return mBundles.count(name) != 0; }

bool anim_clip::add_bundle(std::string const & name, std::unique_ptr<anim_bundle> bundle) {
    if (!bundle) throw_brelix_error("anim_clip: Trying to add NULL bundle");
    return mBundles.emplace(name, std::move(bundle)).second;
}

// Clips go before hierarchies.
anim_character::~anim_character() {
    mClips.clear();
    mHierarchies.clear();
}

void anim_character::add_clip(std::string const & name, std::unique_ptr<anim_clip> clip) {
    if (!clip) throw_brelix_error("anim_character: Trying to add NULL clip");
    mClips.emplace_back(name, std::move(clip));
}

bool anim_character::add_hierarchy(std::unique_ptr<anim_hierarchy> hierarchy) {
    if (!hierarchy) throw_brelix_error("anim_character: Trying to add NULL hierarchy");
    // by_name is transparent, so find compares a string directly with each hierarchy's name
    // without building a hierarchy.
    if (mHierarchies.find(hierarchy->name()) != mHierarchies.end()) return false;
    mHierarchies.insert(std::move(hierarchy));
    return true;
}

unsigned anim_character::count_bundles() const {
    size_t count = 0;
    // Counts are summed in size_t and narrowed to unsigned only at the end.
    for (auto const & clip : mClips) count += clip.second->bundles().size();
    return static_cast<unsigned>(count);
}

void anim_character_set::add(std::string const & name, std::unique_ptr<anim_character> character) {
    if (!character) throw_brelix_error("anim_character_set: Trying to add NULL character");
    mCharacters.emplace_back(name, std::move(character));
}

}  // namespace brelix
