#pragma once
// Functors that turn transforms into matrices, for algorithms over
// sequences of transforms.
#include "engine/geometry/Transform.h"

class CAnimatorAlgos {
public:
    struct FTransformToMatrix {
        D3DXMATRIX operator()(CTransform const & t) const { return t.matrix(); }
    };

    // A transform placed in a world transform.
    struct FTransformWorldToMatrix {
        explicit FTransformWorldToMatrix(CTransform const & world) : world(world) {}
        D3DXMATRIX operator()(CTransform const & t) const { return (t * world).matrix(); }
        CTransform world;
    };

    // b, then a, then the world transform.
    struct FTransformWorldByBoneToMatrix {
        explicit FTransformWorldByBoneToMatrix(CTransform const & world) : world(world) {}
        D3DXMATRIX operator()(CTransform const & a, CTransform const & b) const { return ((b * a) * world).matrix(); }
        CTransform world;
    };
};
