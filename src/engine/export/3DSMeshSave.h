#pragma once
// Writes the meshes described to it into one .3ds file, in the order their
// descriptions were ended.
#include "engine/export/MeshSave.h"

#include <string>

struct Lib3dsFile;
struct Lib3dsMesh;

class C3DSMeshSave : public IMeshSave {
public:
    explicit C3DSMeshSave(std::string const & path);
    // Frees the file's meshes and a mesh still open.
    ~C3DSMeshSave() override;
    C3DSMeshSave(C3DSMeshSave const &) = delete;
    C3DSMeshSave & operator=(C3DSMeshSave const &) = delete;

    // The name is cut to the format's 63 bytes.
    void beginMesh(std::string const & name, D3DXMATRIX const & matrix) override;
    // Without an open mesh, or with more points or faces than the format
    // counts (65,535), a std::runtime_error. Positions and texture
    // coordinates are stored as given.
    void processPositionList(D3DXVECTOR3 const * positions, int count) override;
    void processPositionUVList(D3DXVECTOR3 const * positions, D3DXVECTOR2 const * uvs, int count) override;
    void processIndexTriList(unsigned short const * indices, int count) override;
    // Adds the open mesh after the meshes ended before it; nothing without one.
    void endMesh() override;
    // A file that cannot be written is a std::runtime_error.
    void write() override;

private:
    // The mesh being described; without one, the error every describing call raises.
    Lib3dsMesh & openMesh();

    std::string mPath;
    Lib3dsFile * mFile;
    Lib3dsMesh * mMesh;
    Lib3dsMesh * mLastMesh;
};
