#pragma once
// A skeleton: a copy of an animation hierarchy (nodes in pre-order) and one
// local matrix per node, which animators write and states turn into world
// matrices.
#include "brelix/anim_data.h"

#include <d3dx9math.h>

#include <string>
#include <vector>

class CBonedCharacter;
class CSkeletonState;

class CSkeleton {
public:
    // Every local matrix starts as the identity.
    explicit CSkeleton(brelix::anim_hierarchy const & hierarchy);

    // World matrices of the local pose into the state's matrices, as many
    // as both hold; returns the number written.
    unsigned getSkeletonMatrices(CSkeletonState & state) const;

    // Removes every node whose name is not a bone of the character, each
    // with its whole subtree (bones below it included), then resizes the
    // local matrices to the nodes left.
    void cleanNotSkinnedNodes(CBonedCharacter const & character);

    // The first node of that name, or -1.
    int findNode(std::string const & name) const;
    // The number of nodes below node index.
    unsigned subtreeSize(int index) const;
    // Erases the node and its subtree and renumbers the children and
    // parents of the nodes left. The local matrices keep their size.
    void removeNode(int index);

    brelix::anim_hierarchy & hierarchy() { return mHierarchy; }
    brelix::anim_hierarchy const & hierarchy() const { return mHierarchy; }
    std::vector<D3DXMATRIX> & localMatrices() { return mLocalMatrices; }
    std::vector<D3DXMATRIX> const & localMatrices() const { return mLocalMatrices; }
    size_t nodeCount() const { return mHierarchy.nodes().size(); }

    // World matrices in node order: a root's is its local matrix, any other
    // node's is its local matrix times its parent's world matrix. Local
    // matrices past localCount count as the identity; a parent index that
    // does not come before its node makes the node a root. Returns the
    // number written, the smaller of the node count and slots.
    static unsigned worldMatrices(brelix::anim_hierarchy const & hierarchy, D3DXMATRIX const * local,
                                  size_t localCount, D3DXMATRIX * world, size_t slots);

private:
    brelix::anim_hierarchy mHierarchy;
    std::vector<D3DXMATRIX> mLocalMatrices;
};
