// .3ds export, read back with the library that writes it.
#include "support/temp_dir.h"

#include "engine/export/3DSMeshSave.h"

#include <gtest/gtest.h>
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Lets a unique_ptr release a loaded file through lib3ds_file_free, so the read-back file is freed
// even when an ASSERT leaves a test early.
struct FileDeleter {
    void operator()(Lib3dsFile * file) const { lib3ds_file_free(file); }
};
using Loaded = std::unique_ptr<Lib3dsFile, FileDeleter>;

// The names of the named objects in the order the file stores them (the
// library's reader sorts its mesh list by name).
std::vector<std::string> objectNamesInFileOrder(std::string const & path) {
    // Each chunk header is a 16-bit id followed by a 32-bit length that counts the 6-byte header
    // itself; both are put together little-endian, one byte at a time.
    std::string const bytes = readAll(path);
    auto u16 = [&](std::size_t at) {
        return unsigned(std::uint8_t(bytes[at])) | unsigned(std::uint8_t(bytes[at + 1])) << 8;
    };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    std::vector<std::string> names;
    // Main chunk, then the editor chunk inside it, then its named objects.
    std::function<void(std::size_t, std::size_t)> walk = [&](std::size_t at, std::size_t end) {
        // A chunk is read only when a whole 6-byte header still fits before the end of the
        // enclosing chunk.
        while (at + 6 <= end) {
            unsigned const id = u16(at);
            std::size_t const length = u32(at + 2);
            // A length under 6 would never move the walk forward, and one that runs past the
            // parent would read outside it, so either case ends this level of the walk.
            if (length < 6 || at + length > end) return;
            if (id == 0x4D4D || id == 0x3D3D) walk(at + 6, at + length);
            // The name is the NUL-terminated string that follows the header; c_str() ends the
            // buffer with a terminator, so the read cannot run past the data.
            if (id == 0x4000) names.push_back(std::string(bytes.c_str() + at + 6));
            // Any other chunk, and the body of a container once it has been walked, is skipped
            // whole by its length, so only the two container ids are entered.
            at += length;
        }
    };
    walk(0, bytes.size());
    return names;
}

// Collects the loaded meshes by following the library's linked list, in the order the reader left
// them.
std::vector<Lib3dsMesh *> meshesOf(Lib3dsFile * file) {
    std::vector<Lib3dsMesh *> meshes;
    for (Lib3dsMesh * mesh = file->meshes; mesh; mesh = mesh->next) meshes.push_back(mesh);
    return meshes;
}

D3DXMATRIX identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

class MeshExport : public ::testing::Test {
protected:
    // Yields a null pointer when the library cannot load the file, which is why each test does
    // ASSERT_TRUE on it before dereferencing.
    Loaded load() { return Loaded(lib3ds_file_load(path.c_str())); }

    // A quad of two triangles.
    void describeQuad(IMeshSave & out, std::string const & name, float x) {
        // A unit square in the y = 0 plane starting at x; with x = 5, point 1 is (6, 0, 0) and
        // point 2 is (6, 0, 1).
        D3DXVECTOR3 const points[4] = {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 0, 1}, {x, 0, 1}};
        unsigned short const indices[6] = {0, 1, 2, 0, 2, 3};
        out.beginMesh(name, identity());
        out.processPositionList(points, 4);
        out.processIndexTriList(indices, 6);
        out.endMesh();
    }

    // Each test gets its own temporary directory, and path names the output file inside it.
    TempDir dir;
    std::string path = dir / "out.3ds";
};

TEST_F(MeshExport, MeshesComeBackInTheOrderTheyWereEnded) {
    {
        C3DSMeshSave save(path);
        describeQuad(save, "zeta", 0);
        describeQuad(save, "alpha", 5);
        describeQuad(save, "mid", 10);
        save.write();
    }
    // The raw chunk walk shows the order of endMesh calls, which the loaded mesh list cannot show
    // because the reader sorts it.
    EXPECT_EQ(objectNamesInFileOrder(path), (std::vector<std::string>{"zeta", "alpha", "mid"}));
    Loaded file = load();
    ASSERT_TRUE(file);
    // Looked up by name because the loaded list is sorted, so its position says nothing about the
    // write order.
    Lib3dsMesh const & alpha = *lib3ds_file_mesh_by_name(file.get(), "alpha");
    EXPECT_EQ(meshesOf(file.get()).size(), 3u);
    ASSERT_EQ(alpha.points, 4u);
    // Alpha was described at x = 5, so its point 1 sits at x + 1 = 6 and its point 2 at z = 1.
    EXPECT_FLOAT_EQ(alpha.pointL[1].pos[0], 6.0f);
    EXPECT_FLOAT_EQ(alpha.pointL[2].pos[2], 1.0f);
    ASSERT_EQ(alpha.faces, 2u);
    // The second triangle of describeQuad is 0, 2, 3.
    EXPECT_EQ(alpha.faceL[1].points[0], 0);
    EXPECT_EQ(alpha.faceL[1].points[1], 2);
    EXPECT_EQ(alpha.faceL[1].points[2], 3);
    EXPECT_STREQ(alpha.faceL[0].material, "");
    EXPECT_EQ(alpha.texels, 0u);
    // No material was described, so the file carries no material list.
    EXPECT_EQ(file->materials, nullptr);
}

TEST_F(MeshExport, MatrixAndTexelsAreStoredAsGiven) {
    D3DXMATRIX matrix;
    // D3DX keeps a translation in row 3 of the matrix, which is where the checks below look for 3
    // and 5.
    D3DXMatrixTranslation(&matrix, 3, 4, 5);
    D3DXVECTOR3 const points[3] = {{0, 0, 0}, {1, 2, 3}, {-4, 5, -6}};
    D3DXVECTOR2 const uvs[3] = {{0, 0}, {0.5f, 1}, {1, 0.25f}};
    unsigned short const indices[8] = {0, 1, 2, 2, 1, 0, 7, 7};  // two faces, two indices left over
    {
        C3DSMeshSave save(path);
        save.beginMesh("textured", matrix);
        save.processPositionUVList(points, uvs, 3);
        save.processIndexTriList(indices, 8);
        save.endMesh();
        save.write();
    }
    Loaded file = load();
    ASSERT_TRUE(file);
    Lib3dsMesh const & mesh = *file->meshes;
    ASSERT_EQ(mesh.points, 3u);
    ASSERT_EQ(mesh.texels, 3u);
    EXPECT_FLOAT_EQ(mesh.pointL[2].pos[0], -4.0f);
    EXPECT_FLOAT_EQ(mesh.pointL[2].pos[2], -6.0f);
    EXPECT_FLOAT_EQ(mesh.texelL[1][0], 0.5f);
    EXPECT_FLOAT_EQ(mesh.texelL[2][1], 0.25f);
    // Eight indices make 8 / 3 = 2 whole triangles; the last two indices form no face.
    EXPECT_EQ(mesh.faces, 2u);
    EXPECT_EQ(mesh.faceL[1].points[0], 2);
    EXPECT_FLOAT_EQ(mesh.matrix[3][0], 3.0f);
    EXPECT_FLOAT_EQ(mesh.matrix[3][2], 5.0f);
    EXPECT_FLOAT_EQ(mesh.matrix[0][0], 1.0f);
}

TEST_F(MeshExport, ASecondBeginDropsTheOpenMesh) {
    {
        C3DSMeshSave save(path);
        D3DXVECTOR3 const points[1] = {{1, 1, 1}};
        save.beginMesh("dropped", identity());
        save.processPositionList(points, 1);
        // describeQuad begins a new mesh while "dropped" is still open, so the single point given
        // to "dropped" is never written.
        describeQuad(save, "kept", 0);
        // Left open: not written, and freed with the saver.
        save.beginMesh("never ended", identity());
        save.write();
    }
    Loaded file = load();
    ASSERT_TRUE(file);
    std::vector<Lib3dsMesh *> const meshes = meshesOf(file.get());
    // Only the mesh that reached endMesh is in the file.
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_STREQ(meshes[0]->name, "kept");
}

TEST_F(MeshExport, LongNamesAreCutToTheFormatsLength) {
    std::string const name(100, 'n');
    {
        C3DSMeshSave save(path);
        describeQuad(save, name, 0);
        save.write();
    }
    Loaded file = load();
    ASSERT_TRUE(file && file->meshes);
    // The 100-character name comes back as its first 63 characters.
    EXPECT_EQ(std::string(file->meshes->name), name.substr(0, 63));
}

TEST_F(MeshExport, DescribingWithoutAMeshOrBeyondTheFormatIsAnError) {
    C3DSMeshSave save(path);
    D3DXVECTOR3 const point(0, 0, 0);
    D3DXVECTOR2 const uv(0, 0);
    unsigned short const index = 0;
    // All three calls are expected to give this same text, which names processPositionList even
    // for the UV and index calls.
    char const * const noMesh = "C3DSMeshSave::processPositionList : no mesh data container created";
    // Returns the exception text, or "no error" when the call returns normally, so a missing throw
    // shows up as a mismatched string rather than ending the test.
    auto messageOf = [](auto call) -> std::string {
        try {
            call();
        } catch (std::runtime_error const & e) {
            return e.what();
        }
        return "no error";
    };
    EXPECT_EQ(messageOf([&] { save.processPositionList(&point, 1); }), noMesh);
    EXPECT_EQ(messageOf([&] { save.processPositionUVList(&point, &uv, 1); }), noMesh);
    EXPECT_EQ(messageOf([&] { save.processIndexTriList(&index, 3); }), noMesh);
    save.endMesh();  // nothing open: nothing happens

    save.beginMesh("big", identity());
    // 65536 points is one past the largest 16-bit index.
    std::vector<D3DXVECTOR3> const many(65536, point);
    EXPECT_EQ(messageOf([&] { save.processPositionList(many.data(), 65536); }),
              "C3DSMeshSave::processPositionList : 65536 points do not fit a .3ds mesh (0 to 65535)");
    // 3 × 65536 indices make 65536 faces, again one past the limit.
    std::vector<unsigned short> const indices(3 * 65536, 0);
    EXPECT_EQ(messageOf([&] { save.processIndexTriList(indices.data(), 3 * 65536); }),
              "C3DSMeshSave::processIndexTriList : 65536 faces do not fit a .3ds mesh (0 to 65535)");
    // 65535 points, the top of the accepted range, is taken without an error.
    EXPECT_NO_THROW(save.processPositionList(many.data(), 65535));
}

TEST_F(MeshExport, AFileThatCannotBeWrittenIsReported) {
    // The directory "missing/dir" is never created, so writing the file must fail.
    C3DSMeshSave save(dir / "missing/dir/out.3ds");
    describeQuad(save, "quad", 0);
    try {
        save.write();
        // Reached only when write() returns normally.
        FAIL() << "no error";
    } catch (std::runtime_error const & e) {
        EXPECT_EQ(std::string(e.what()), "C3DSMeshSave::write : cannot write `" + (dir / "missing/dir/out.3ds") + "'");
    }
}

}  // namespace
