#pragma once
// What the interpreters of an X file extract, handed to a filter that
// decides what to keep.
#include <d3dx9.h>

#include <string>

namespace xfile {

class IDataFilter {
public:
    virtual ~IDataFilter() = default;
    // The interpreter keeps its own references; a filter that keeps an
    // object adds one.
    virtual void onSkinnedMesh(ID3DXBuffer & adjacency, ID3DXSkinInfo & skin, ID3DXMesh & mesh) = 0;
    // Receives the interpreter's reference: the filter keeps or releases it.
    virtual void onMesh(ID3DXMesh * mesh) = 0;
    // The transform of the current frame.
    virtual void onFrameMatrix(D3DXMATRIX const & matrix) = 0;
    virtual void onMaterial(D3DMATERIAL9 const & material, std::string const & textureFileName) = 0;
    virtual void onFrameBegin(std::string const & name) = 0;
    virtual void onFrameEnd() = 0;
    virtual void onFrameReference(std::string const & name) = 0;
    virtual void onFinish() = 0;
};

}  // namespace xfile
