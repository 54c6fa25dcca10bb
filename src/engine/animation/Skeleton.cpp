/*
 * Holds a copy of an animation hierarchy with one local matrix per node, and turns local matrices
 * into world matrices. It walks the nodes in index order, so a parent's world matrix is already
 * written when its children read it. worldMatrices is static so animators can feed it local arrays
 * of their own, while getSkeletonMatrices feeds it the skeleton's stored pose. removeNode and
 * cleanNotSkinnedNodes prune the hierarchy in place. Only cleanNotSkinnedNodes then resizes the
 * local matrices to match.
 */
#include "engine/animation/Skeleton.h"

#include "engine/animation/SkeletonState.h"
#include "engine/geometry/Transform.h"
#include "engine/resource/BonedCharacter.h"

#include <algorithm>

CSkeleton::CSkeleton(brelix::anim_hierarchy const & hierarchy)
    : mHierarchy(hierarchy), mLocalMatrices(hierarchy.nodes().size(), CTransform::identityMatrix()) {}

unsigned CSkeleton::worldMatrices(brelix::anim_hierarchy const & hierarchy, D3DXMATRIX const * local,
                                  size_t localCount, D3DXMATRIX * world, size_t slots) {
    auto const & nodes = hierarchy.nodes();
    // Writing stops at the smaller of the node count and the caller's slots, so an undersized
    // state is filled only partly, never overrun.
    size_t const count = std::min(nodes.size(), slots);
    for (size_t i = 0; i < count; ++i) {
        D3DXMATRIX const & own = i < localCount ? local[i] : CTransform::identityMatrix();
        int const parent = nodes[i].parent;
        // A parent at or after i has no world matrix yet in this pass, so the node is taken as a
        // root rather than reading an unwritten slot.
        if (parent < 0 || static_cast<size_t>(parent) >= i)
            world[i] = own;
        else
            D3DXMatrixMultiply(&world[i], &own, &world[parent]);
    }
    return static_cast<unsigned>(count);
}

unsigned CSkeleton::getSkeletonMatrices(CSkeletonState & state) const {
    return worldMatrices(mHierarchy, mLocalMatrices.data(), mLocalMatrices.size(), state.matrices().data(),
                         state.matrices().size());
}

int CSkeleton::findNode(std::string const & name) const {
    auto const & nodes = mHierarchy.nodes();
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name) return static_cast<int>(i);
    return -1;
}

unsigned CSkeleton::subtreeSize(int index) const {
    return mHierarchy.subtree_size(index);
}

void CSkeleton::removeNode(int index) {
    auto & nodes = mHierarchy.nodes();
    if (index < 0 || static_cast<size_t>(index) >= nodes.size()) return;
    unsigned const below = subtreeSize(index);
    // A hierarchy built by hand may not keep its subtrees contiguous; the
    // erase never reaches past the end.
    size_t const end = std::min(nodes.size(), static_cast<size_t>(index) + below + 1);
    int const removed = static_cast<int>(end - static_cast<size_t>(index));
    nodes.erase(nodes.begin() + index, nodes.begin() + static_cast<long>(end));
    for (auto & node : nodes) {
        auto & children = node.children;
        // The erased node's own entry leaves its parent's child list. Every index past the erased
        // range then drops by removed, so a child 6 becomes 3 after nodes 2 to 4 go.
        auto const at = std::find(children.begin(), children.end(), index);
        if (at != children.end()) children.erase(at);
        for (int & child : children)
            if (child > index) child -= removed;
        if (node.parent > index) node.parent -= removed;
    }
}

void CSkeleton::cleanNotSkinnedNodes(CBonedCharacter const & character) {
    auto const & nodes = mHierarchy.nodes();
    size_t i = 0;
    // i only advances past a kept node: after a removal the next node has slid into slot i, and
    // the reference makes nodes.size() shrink with it.
    while (i < nodes.size()) {
        if (character.getBone(nodes[i].name))
            ++i;
        else
            removeNode(static_cast<int>(i));
    }
    // New slots, if any, get the identity, and surplus matrices are dropped from the end.
    mLocalMatrices.resize(nodes.size(), CTransform::identityMatrix());
}
