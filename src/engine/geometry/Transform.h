#pragma once
// Translation, rotation and scale of an object, applied as scale, then
// rotation, then translation (row vectors).
#include <d3dx9.h>

#include <iosfwd>

namespace con {
class CChannel;
}

class CTransform {
public:
    // Leaves all three parts uninitialised.
    CTransform() = default;
    CTransform(D3DXVECTOR3 const & translation, D3DXQUATERNION const & rotation, D3DXVECTOR3 const & scale);
    // Decomposes the matrix (see operator=).
    CTransform(D3DXMATRIX const & m) { *this = m; }
    CTransform(CTransform const &) = default;
    CTransform & operator=(CTransform const &) = default;
    // Translation from the last row, scale from the lengths of the first
    // three, rotation from the normalised rows. A zero scale leaves the
    // rotation undefined.
    CTransform & operator=(D3DXMATRIX const & m);

    // Translation (0, 0, 0), rotation (0, 0, 0, 1), scale (1, 1, 1); built by
    // the library's load-time sequence.
    static CTransform const mIdentityTransform;
    static CTransform const & identity();
    static D3DXMATRIX const & identityMatrix();
    static D3DXVECTOR3 const & nullTranslation();
    static D3DXQUATERNION const & identityRotation();
    static D3DXVECTOR3 const & identityScale();
    // The identity but for the one part.
    static CTransform scaling(D3DXVECTOR3 const & scale);
    static CTransform translating(D3DXVECTOR3 const & translation);
    static CTransform rotating(D3DXQUATERNION const & rotation);
    static CTransform scaling(float s);
    static CTransform scaling(float x, float y, float z);
    static CTransform translating(float x, float y, float z);
    static D3DXQUATERNION rotationAxisAngle(D3DXVECTOR3 const & axis, float angle);

    D3DXVECTOR3 & translation() { return mTranslation; }
    D3DXVECTOR3 const & translation() const { return mTranslation; }
    D3DXQUATERNION & rotation() { return mRotation; }
    D3DXQUATERNION const & rotation() const { return mRotation; }
    D3DXVECTOR3 & scale() { return mScale; }
    D3DXVECTOR3 const & scale() const { return mScale; }
    void setTranslation(D3DXVECTOR3 const & translation) { mTranslation = translation; }
    void setRotation(D3DXQUATERNION const & rotation) { mRotation = rotation; }
    void setScale(D3DXVECTOR3 const & scale) { mScale = scale; }
    void setScale(float scale) { mScale = D3DXVECTOR3(scale, scale, scale); }
    // Component-wise product.
    void scaleBy(D3DXVECTOR3 const & scale);
    void scaleBy(float s);
    void translateBy(D3DXVECTOR3 const & offset);
    // This rotation, then q.
    void rotateBy(D3DXQUATERNION const & q);

    void identify();
    D3DXQUATERNION rotationConjugate() const;

    D3DXMATRIX matrix() const;
    operator D3DXMATRIX() const { return matrix(); }

    // v turned by the rotation alone.
    D3DXVECTOR3 orientVector(D3DXVECTOR3 const & v) const;
    D3DXVECTOR3 transformCoord(D3DXVECTOR3 const & v) const;
    D3DXVECTOR3 transformNormal(D3DXVECTOR3 const & v) const;

    // This transform, then other; decomposed from the matrix product.
    CTransform operator*(CTransform const & other) const;
    D3DXMATRIX operator*(D3DXMATRIX const & m) const;

private:
    D3DXVECTOR3 mTranslation;
    D3DXQUATERNION mRotation;  // of unit length
    D3DXVECTOR3 mScale;
};

D3DXMATRIX operator*(D3DXMATRIX const & m, CTransform const & t);

// Translation, rotation and scale one after the other, as the D3DX stream
// operators write them.
std::ostream & operator<<(std::ostream & out, CTransform const & t);
// "(x y z) (x y z w) (x y z)" with two decimals.
con::CChannel & operator<<(con::CChannel & channel, CTransform const & t);
