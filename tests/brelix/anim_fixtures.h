/*
 * Builds animation models for the tests and compares two of them field by field. addFloatTrack and
 * addStringTrack copy keys and values, hand the copies to a clip through adopt, store what adopt
 * returns in a track, and register that track on a bundle under a name. makeHierarchy fills nodes
 * from name and child-index pairs and links parents. The expect helpers walk characters,
 * hierarchies, nodes, clips, bundles and tracks in step, and report each mismatch with a path of
 * character/clip/bundle/track.
 */
#pragma once
// Building and comparing animation sets in the tests.
#include "fixtures.h"

#include "brelix/anim_data.h"

#include <memory>
#include <string>
#include <vector>

namespace animtest {

inline void addFloatTrack(brelix::anim_clip & clip, brelix::anim_bundle & bundle, std::string const & name,
                          std::vector<float> const & keys, std::vector<float> const & values, unsigned stride) {
    brelix::anim_bundle::float_knots track;
    // Keys and values are copied, so the caller's vectors can be temporaries.
    track.keys = clip.adopt(std::unique_ptr<std::vector<float>>(new std::vector<float>(keys)));
    track.values = clip.adopt(std::unique_ptr<std::vector<float>>(new std::vector<float>(values)));
    track.stride = stride;
    bundle.add_float_track(name, track);
}

inline void addStringTrack(brelix::anim_clip & clip, brelix::anim_bundle & bundle, std::string const & name,
                           std::vector<float> const & keys, std::vector<std::string> const & values,
                           unsigned stride) {
    brelix::anim_bundle::string_knots track;
    track.keys = clip.adopt(std::unique_ptr<std::vector<float>>(new std::vector<float>(keys)));
    track.values = clip.adopt(std::unique_ptr<std::vector<std::string>>(new std::vector<std::string>(values)));
    track.stride = stride;
    bundle.add_string_track(name, track);
}

inline std::unique_ptr<brelix::anim_hierarchy> makeHierarchy(
    std::string const & name, std::vector<std::pair<std::string, std::vector<int>>> const & nodes) {
    std::unique_ptr<brelix::anim_hierarchy> hierarchy(new brelix::anim_hierarchy(name));
    for (auto const & node : nodes) {
        hierarchy->nodes().emplace_back();
        hierarchy->nodes().back().name = node.first;
        hierarchy->nodes().back().children = node.second;
    }
    // An empty node list leaves the hierarchy unlinked; the SubtreeSizeStopsAtBadLinks test relies
    // on this to build nodes by hand afterwards.
    if (!hierarchy->nodes().empty()) hierarchy->link_parents();
    return hierarchy;
}

template <class V>
void expectSameTrack(brelix::knot_data<float, V> const & a, brelix::knot_data<float, V> const & b,
                     std::string const & where) {
    // Compares stride and the pointed-to contents, not the pointers, so tracks adopted by two
    // different clips can be equal.
    EXPECT_EQ(a.stride, b.stride) << where;
    EXPECT_EQ(*a.keys, *b.keys) << where;
    EXPECT_EQ(*a.values, *b.values) << where;
}

inline void expectSameClip(brelix::anim_clip const & a, brelix::anim_clip const & b, std::string const & where) {
    EXPECT_EQ(a.length(), b.length()) << where;
    EXPECT_EQ(a.extra(), b.extra()) << where;
    // Sizes are asserted before the lockstep walk so that ib never runs past its end. An ASSERT
    // here returns only from this helper, and the caller goes on.
    ASSERT_EQ(a.bundles().size(), b.bundles().size()) << where;
    // Both bundle collections are walked in their own iteration order, so equal names must appear
    // at equal positions.
    for (auto ia = a.bundles().begin(), ib = b.bundles().begin(); ia != a.bundles().end(); ++ia, ++ib) {
        std::string const here = where + "/" + ia->first;
        ASSERT_EQ(ia->first, ib->first) << where;
        auto const & fa = ia->second->float_tracks();
        auto const & fb = ib->second->float_tracks();
        ASSERT_EQ(fa.size(), fb.size()) << here;
        for (auto ta = fa.begin(), tb = fb.begin(); ta != fa.end(); ++ta, ++tb) {
            ASSERT_EQ(ta->first, tb->first) << here;
            expectSameTrack(ta->second, tb->second, here + "/" + ta->first);
        }
        auto const & sa = ia->second->string_tracks();
        auto const & sb = ib->second->string_tracks();
        ASSERT_EQ(sa.size(), sb.size()) << here;
        for (auto ta = sa.begin(), tb = sb.begin(); ta != sa.end(); ++ta, ++tb) {
            ASSERT_EQ(ta->first, tb->first) << here;
            expectSameTrack(ta->second, tb->second, here + "/" + ta->first);
        }
    }
}

inline void expectSameSet(brelix::anim_character_set const & a, brelix::anim_character_set const & b) {
    ASSERT_EQ(a.characters().size(), b.characters().size());
    // Characters and clips are matched by index, hierarchies by container order. Nodes are
    // compared on parent too, which is rebuilt when read, not stored.
    for (size_t c = 0; c < a.characters().size(); ++c) {
        auto const & ca = a.characters()[c];
        auto const & cb = b.characters()[c];
        ASSERT_EQ(ca.first, cb.first);
        ASSERT_EQ(ca.second->hierarchies().size(), cb.second->hierarchies().size()) << ca.first;
        for (auto ha = ca.second->hierarchies().begin(), hb = cb.second->hierarchies().begin();
             ha != ca.second->hierarchies().end(); ++ha, ++hb) {
            ASSERT_EQ((*ha)->name(), (*hb)->name());
            ASSERT_EQ((*ha)->nodes().size(), (*hb)->nodes().size()) << (*ha)->name();
            for (size_t n = 0; n < (*ha)->nodes().size(); ++n) {
                EXPECT_EQ((*ha)->nodes()[n].name, (*hb)->nodes()[n].name);
                EXPECT_EQ((*ha)->nodes()[n].children, (*hb)->nodes()[n].children);
                EXPECT_EQ((*ha)->nodes()[n].parent, (*hb)->nodes()[n].parent);
            }
        }
        ASSERT_EQ(ca.second->clips().size(), cb.second->clips().size()) << ca.first;
        for (size_t k = 0; k < ca.second->clips().size(); ++k) {
            ASSERT_EQ(ca.second->clips()[k].first, cb.second->clips()[k].first);
            expectSameClip(*ca.second->clips()[k].second, *cb.second->clips()[k].second,
                           ca.first + "/" + ca.second->clips()[k].first);
        }
    }
}

}  // namespace animtest
