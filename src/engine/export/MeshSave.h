#pragma once
// The engine's mesh export: a producer describes one named mesh at a time
// (matrix, positions with or without texture coordinates, triangle
// indices), then asks the saver to write everything.
#include <d3dx9math.h>

#include <string>

class IMeshSave {
public:
    virtual ~IMeshSave() = default;
    // A mesh still open from an earlier beginMesh is dropped.
    virtual void beginMesh(std::string const & name, D3DXMATRIX const & matrix) = 0;
    virtual void processPositionList(D3DXVECTOR3 const * positions, int count) = 0;
    virtual void processPositionUVList(D3DXVECTOR3 const * positions, D3DXVECTOR2 const * uvs, int count) = 0;
    // count / 3 triangles; a remainder is dropped.
    virtual void processIndexTriList(unsigned short const * indices, int count) = 0;
    virtual void endMesh() = 0;
    virtual void write() = 0;
};
