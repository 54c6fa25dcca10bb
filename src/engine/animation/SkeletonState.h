#pragma once
// World matrices of one instance of a skeleton.
#include <d3dx9math.h>

#include <vector>

class CSkeleton;

class CSkeletonState {
public:
    // MEMORIZE_EVALUATED: an animator evaluates its clip into the state
    // without touching the skeleton; MEMORIZE_STORED: the state takes the
    // skeleton's stored pose.
    enum eMemorize { MEMORIZE_EVALUATED = 0, MEMORIZE_STORED = 1 };

    CSkeletonState() = default;
    // One matrix per node; their contents are unset until computed.
    explicit CSkeletonState(CSkeleton const & skeleton);

    void bindSkeleton(CSkeleton const * skeleton);
    // Resizes the matrices to the bound skeleton's nodes.
    void skeletonChanged();
    // World matrices of the bound skeleton's local pose; returns their number.
    unsigned memorize();
    // The same for another skeleton, growing the matrices to its nodes.
    unsigned memorizeSkeletonMatrices(CSkeleton & skeleton);
    void resetToIdentity();

    std::vector<D3DXMATRIX> & matrices() { return mMatrices; }
    std::vector<D3DXMATRIX> const & matrices() const { return mMatrices; }
    CSkeleton const * skeleton() const { return mSkeleton; }

private:
    CSkeleton const * mSkeleton = nullptr;
    std::vector<D3DXMATRIX> mMatrices;
};
