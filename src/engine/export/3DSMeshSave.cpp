/*
 * Builds a lib3ds file in memory one mesh at a time and saves it on write. beginMesh allocates the
 * mesh held in mMesh, and the process calls fill its point, texel and face lists. endMesh links
 * the mesh into the file's list, whose tail mLastMesh tracks. Every process call needs an open
 * mesh, so a call between endMesh and the next beginMesh throws.
 */
#include "engine/export/3DSMeshSave.h"

#include <windows.h>

#include <lib3ds/file.h>
#include <lib3ds/mesh.h>

#include <algorithm>
#include <new>
#include <stdexcept>

namespace {

// Point and face counts are 16-bit in the file; names hold 63 bytes.
constexpr int maxCount = 65535;
constexpr std::size_t maxNameBytes = 63;

char const noMesh[] = "C3DSMeshSave::processPositionList : no mesh data container created";

// Counts are checked before any allocation, so a negative or too large count throws and leaves the
// mesh unchanged.
void checkCount(char const * operation, char const * what, int count) {
    if (count < 0 || count > maxCount)
        throw std::runtime_error(std::string("C3DSMeshSave::") + operation + " : " + std::to_string(count) + " " +
                                 what + " do not fit a .3ds mesh (0 to 65535)");
}

}  // namespace

C3DSMeshSave::C3DSMeshSave(std::string const & path)
    : mPath(path), mFile(lib3ds_file_new()), mMesh(nullptr), mLastMesh(nullptr) {
    if (!mFile) throw std::bad_alloc();
}

C3DSMeshSave::~C3DSMeshSave() {
    if (mMesh) lib3ds_mesh_free(mMesh);
    lib3ds_file_free(mFile);
}

Lib3dsMesh & C3DSMeshSave::openMesh() {
    if (!mMesh) throw std::runtime_error(noMesh);
    return *mMesh;
}

void C3DSMeshSave::beginMesh(std::string const & name, D3DXMATRIX const & matrix) {
    if (mMesh) {
        lib3ds_mesh_free(mMesh);
        mMesh = nullptr;
    }
    // A 70-byte name keeps its first 63 bytes; shorter names stay whole.
    std::string const stored = name.substr(0, std::min(name.size(), maxNameBytes));
    mMesh = lib3ds_mesh_new(stored.c_str());
    if (!mMesh) throw std::bad_alloc();
    mMesh->color = 52;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) mMesh->matrix[row][col] = matrix.m[row][col];
}

void C3DSMeshSave::processPositionList(D3DXVECTOR3 const * positions, int count) {
    Lib3dsMesh & mesh = openMesh();
    checkCount("processPositionList", "points", count);
    if (!lib3ds_mesh_new_point_list(&mesh, static_cast<Lib3dsDword>(count))) throw std::bad_alloc();
    for (int i = 0; i < count; ++i) {
        mesh.pointL[i].pos[0] = positions[i].x;
        mesh.pointL[i].pos[1] = positions[i].y;
        mesh.pointL[i].pos[2] = positions[i].z;
    }
}

void C3DSMeshSave::processPositionUVList(D3DXVECTOR3 const * positions, D3DXVECTOR2 const * uvs, int count) {
    // The points come first, so the count check runs before the texel list is allocated with the
    // same count.
    processPositionList(positions, count);
    Lib3dsMesh & mesh = openMesh();
    if (!lib3ds_mesh_new_texel_list(&mesh, static_cast<Lib3dsDword>(count))) throw std::bad_alloc();
    for (int i = 0; i < count; ++i) {
        mesh.texelL[i][0] = uvs[i].x;
        mesh.texelL[i][1] = uvs[i].y;
    }
}

void C3DSMeshSave::processIndexTriList(unsigned short const * indices, int count) {
    Lib3dsMesh & mesh = openMesh();
    // 10 indices make 3 faces and the tenth is ignored. The limit applies to faces, so 196,605
    // indices make the largest list.
    int const faces = count / 3;
    checkCount("processIndexTriList", "faces", faces);
    if (!lib3ds_mesh_new_face_list(&mesh, static_cast<Lib3dsDword>(faces))) throw std::bad_alloc();
    for (int i = 0; i < faces; ++i) {
        mesh.faceL[i].points[0] = indices[3 * i];
        mesh.faceL[i].points[1] = indices[3 * i + 1];
        mesh.faceL[i].points[2] = indices[3 * i + 2];
    }
}

void C3DSMeshSave::endMesh() {
    if (!mMesh) return;
    // Appended by hand: the library's own insertion sorts by name.
    mMesh->next = nullptr;
    // mLastMesh makes each append constant time and keeps the meshes in the order they were ended.
    if (mLastMesh)
        mLastMesh->next = mMesh;
    else
        mFile->meshes = mMesh;
    mLastMesh = mMesh;
    // From here the file owns the mesh; clearing mMesh keeps the destructor from freeing it a
    // second time.
    mMesh = nullptr;
}

void C3DSMeshSave::write() {
    if (!lib3ds_file_save(mFile, platform::win32::hostPath(mPath).c_str()))
        throw std::runtime_error("C3DSMeshSave::write : cannot write `" + mPath + "'");
}
