/*
 * Loads X-file mesh data through the D3DX loading functions and checks the meshes, materials,
 * effect instances, adjacency and skins that come back. Each test builds the file bytes in memory
 * from a text body with the xfixture helpers. Some tests loop over every encoding from formsOf and
 * require the same numbers from each. Several tests load through loadInMemory into a Loaded
 * record; the skin tests instead open the bytes with D3DXFileCreate and pass a chosen child object
 * to the Xof loaders. Failing loads are expected to leave the mesh and the other out pointers
 * null.
 */
#include "MeshFixture.h"
#include "support/xfile_fixtures.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

using namespace meshtest;

namespace {

// A frame moved 10 along x holding one mesh: a quad (polygon of four) facing
// -z and a triangle facing +z that shares two of its positions, so those
// split. The quad has material 1 (an effect instance), the triangle
// material 0 (a texture).
const char kMeshBody[] = R"(
Frame Root {
 FrameTransformMatrix {
  1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,10.0,0.0,0.0,1.0;;
 }
 Mesh Quad {
  5;
  0.0;0.0;0.0;,
  0.0;1.0;0.0;,
  1.0;1.0;0.0;,
  1.0;0.0;0.0;,
  2.0;0.0;0.0;;
  2;
  4;0,1,2,3;,
  3;3,2,4;;
  MeshNormals {
   2;
   0.0;0.0;-1.0;,
   0.0;0.0;1.0;;
   2;
   4;0,0,0,0;,
   3;1,1,1;;
  }
  MeshTextureCoords {
   5;
   0.0;1.0;,
   0.0;0.0;,
   1.0;0.0;,
   1.0;1.0;,
   2.0;1.0;;
  }
  MeshMaterialList {
   2;
   2;
   1,
   0;;
   Material {
    1.0;0.0;0.0;1.0;;
    8.0;
    1.0;1.0;1.0;;
    0.0;0.0;0.0;;
    TextureFilename {
     "stone.dds";
    }
   }
   Material {
    0.0;1.0;0.0;1.0;;
    0.0;
    0.0;0.0;0.0;;
    0.0;0.0;0.0;;
    EffectInstance {
     "shiny.fx";
     EffectParamDWord {
      "passes";
      2;
     }
     EffectParamFloats {
      "tint";
      3;
      0.5,0.25,1.0;;
     }
    }
   }
  }
 }
}
)";

// A strip of two quads held by two bones: "left" holds the left column fully
// and the middle half, "right" the rest.
const char kSkinBody[] = R"(
Mesh Strip {
 6;
 0.0;0.0;0.0;,
 0.0;1.0;0.0;,
 1.0;0.0;0.0;,
 1.0;1.0;0.0;,
 2.0;0.0;0.0;,
 2.0;1.0;0.0;;
 2;
 4;0,1,3,2;,
 4;2,3,5,4;;
 MeshNormals {
  2;
  0.0;0.0;-1.0;,
  0.0;0.0;1.0;;
  2;
  4;0,0,0,0;,
  4;1,1,1,1;;
 }
 XSkinMeshHeader {
  2;
  4;
  2;
 }
 SkinWeights {
  "left";
  4;
  0,1,2,3;
  1.0,1.0,0.5,0.5;
  1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,-1.0,0.0,0.0,1.0;;
 }
 SkinWeights {
  "right";
  4;
  2,3,4,5;
  0.5,0.5,1.0,1.0;
  1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,-2.0,0.0,0.0,1.0;;
 }
}
)";

// One encoding of a body: a label for SCOPED_TRACE and the complete file bytes, header included.
struct Form {
    char const * name;
    xfixture::Bytes bytes;
};

// Encodes one body four ways, so a test can demand identical results from each. withHeader
// prefixes the format tag ("txt " or "bin ") and the float size ("0032" or "0064").
// encodeBinaryBody(body, 8) writes floats as 8 bytes to match the "0064" header, and compress
// builds the compressed-text form under the "tzip" tag.
std::vector<Form> formsOf(char const * body) {
    return {
        {"text", xfixture::withHeader("txt ", "0032", xfixture::bytesOf(body))},
        {"binary", xfixture::withHeader("bin ", "0032", xfixture::encodeBinaryBody(body))},
        {"binary with 64-bit floats", xfixture::withHeader("bin ", "0064", xfixture::encodeBinaryBody(body, 8))},
        {"compressed text", xfixture::compress("tzip", "0032", xfixture::bytesOf(body))},
    };
}

// Receives every output of the in-memory load, so a test can inspect the adjacency, material and
// effect buffers, the material count and the mesh together.
struct Loaded {
    Held<ID3DXBuffer> adjacency, materials, effects;
    DWORD materialCount = 0;
    Held<ID3DXMesh> mesh;
};

class MeshLoad : public MeshTest {
protected:
    // Loads into the managed pool on the fixture's device. The byte count is narrowed to DWORD as
    // the API takes it, and the HRESULT is returned unchecked so callers can assert either success
    // or failure.
    HRESULT loadInMemory(xfixture::Bytes const & bytes, Loaded & out) {
        return D3DXLoadMeshFromXInMemory(bytes.data(), static_cast<DWORD>(bytes.size()), D3DXMESH_MANAGED, device,
                                         out.adjacency.out(), out.materials.out(), out.effects.out(),
                                         &out.materialCount, out.mesh.out());
    }
};

}  // namespace

TEST_F(MeshLoad, EveryFormGivesTheSameMeshAndMaterials) {
    for (auto const & form : formsOf(kMeshBody)) {
        SCOPED_TRACE(form.name);
        Loaded loaded;
        ASSERT_EQ(loadInMemory(form.bytes, loaded), D3D_OK);
        ID3DXMesh * mesh = loaded.mesh.get();
        // The quad is two triangles; the triangle's corners at the quad's
        // positions have another normal, so they are vertices of their own.
        EXPECT_EQ(mesh->GetNumFaces(), 3u);
        // The 5 file positions plus copies of positions 2 and 3, made for the triangle's +z
        // normal, give 7.
        EXPECT_EQ(mesh->GetNumVertices(), 7u);
        // The file's normals and texture coordinates add NORMAL and TEX1 to the position; a body
        // without them loads as XYZ only, as a later test shows.
        EXPECT_EQ(mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
        EXPECT_EQ(mesh->GetOptions(), static_cast<DWORD>(D3DXMESH_MANAGED));
        // File face 0, the quad, has material 1 and becomes faces 0 and 1; the triangle keeps
        // material 0 as face 2.
        EXPECT_EQ(attributesOf(mesh), (std::vector<DWORD>{1, 1, 0}));

        // Positions moved by the frame; normals and texture coordinates as given.
        auto positions = vectorsOf(mesh);
        // With XYZ|NORMAL|TEX1, the normal starts at byte 12 of each vertex and the texture
        // coordinate at byte 24, the offsets passed here and to uvsOf.
        auto normals = vectorsOf(mesh, 12);
        auto indices = indicesOf(mesh);
        // The quad (0,1,2,3) is cut along its 0-2 diagonal into (0,1,2) and (0,2,3). Each file
        // position gains 10 in x from the last row of the frame matrix.
        EXPECT_EQ(faceCorners(positions, indices, 0),
                  (std::vector<D3DXVECTOR3>{{10, 0, 0}, {10, 1, 0}, {11, 1, 0}}));
        EXPECT_EQ(faceCorners(positions, indices, 1),
                  (std::vector<D3DXVECTOR3>{{10, 0, 0}, {11, 1, 0}, {11, 0, 0}}));
        EXPECT_EQ(faceCorners(positions, indices, 2),
                  (std::vector<D3DXVECTOR3>{{11, 0, 0}, {11, 1, 0}, {12, 0, 0}}));
        // Corner 0 comes from the quad and corner 6 from the triangle, so they must carry the -z
        // and +z normals.
        EXPECT_EQ(normals[indices[0]], D3DXVECTOR3(0, 0, -1));
        EXPECT_EQ(normals[indices[6]], D3DXVECTOR3(0, 0, 1));
        // Corner 8 is the triangle's third corner, file vertex 4, whose texture coordinate is (2,
        // 1).
        EXPECT_EQ(uvsOf(mesh, 24)[indices[8]], D3DXVECTOR2(2.0f, 1.0f));

        // The two triangles of the quad meet; the lone triangle meets the quad.
        ASSERT_EQ(loaded.adjacency->GetBufferSize(), 3u * 3u * 4u);
        auto * adjacency = static_cast<DWORD const *>(loaded.adjacency->GetBufferPointer());
        // Edge k of a face runs from corner k to corner k + 1. Face 0's edge 2 (positions 2 to 0)
        // meets face 1. Face 1's edge 1 (positions 2 to 3) meets the triangle, even though the
        // triangle's corners there are split copies, so shared positions rather than shared vertex
        // numbers make faces meet.
        EXPECT_EQ(adjacency[2], 1u);
        EXPECT_EQ(adjacency[3], 0u);
        EXPECT_EQ(adjacency[4], 2u);
        EXPECT_EQ(adjacency[6], 1u);

        // materials[i] is material i of the list, the same number the attribute buffer holds.
        ASSERT_EQ(loaded.materialCount, 2u);
        auto * materials = static_cast<D3DXMATERIAL const *>(loaded.materials->GetBufferPointer());
        // Material 0 carries the filename of its TextureFilename child; material 1 has no such
        // child and so a null pointer.
        EXPECT_EQ(materials[0].MatD3D.Diffuse.r, 1.0f);
        EXPECT_EQ(materials[0].MatD3D.Power, 8.0f);
        EXPECT_EQ(materials[0].MatD3D.Specular.g, 1.0f);
        ASSERT_NE(materials[0].pTextureFilename, nullptr);
        EXPECT_STREQ(materials[0].pTextureFilename, "stone.dds");
        EXPECT_EQ(materials[1].MatD3D.Diffuse.g, 1.0f);
        EXPECT_EQ(materials[1].pTextureFilename, nullptr);

        // The effects buffer holds one entry per material. Material 0 has no EffectInstance, so
        // its entry has a null filename and no defaults.
        auto * effects = static_cast<D3DXEFFECTINSTANCE const *>(loaded.effects->GetBufferPointer());
        EXPECT_EQ(effects[0].pEffectFilename, nullptr);
        EXPECT_EQ(effects[0].NumDefaults, 0u);
        ASSERT_NE(effects[1].pEffectFilename, nullptr);
        EXPECT_STREQ(effects[1].pEffectFilename, "shiny.fx");
        // Defaults keep file order: the DWORD "passes", then the three floats of "tint", 3 * 4 =
        // 12 bytes, of which element 1 is 0.25.
        ASSERT_EQ(effects[1].NumDefaults, 2u);
        EXPECT_STREQ(effects[1].pDefaults[0].pParamName, "passes");
        EXPECT_EQ(effects[1].pDefaults[0].Type, D3DXEDT_DWORD);
        EXPECT_EQ(*static_cast<DWORD const *>(effects[1].pDefaults[0].pValue), 2u);
        EXPECT_EQ(effects[1].pDefaults[1].Type, D3DXEDT_FLOATS);
        ASSERT_EQ(effects[1].pDefaults[1].NumBytes, 12u);
        EXPECT_EQ(static_cast<float const *>(effects[1].pDefaults[1].pValue)[1], 0.25f);

        // As the mesh cache prepares it: sorted by material.
        ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_VERTEXCACHE, adjacency, nullptr, nullptr, nullptr), D3D_OK);
        auto table = tableOf(mesh);
        ASSERT_EQ(table.size(), 2u);
        EXPECT_EQ(table[0].AttribId, 0u);
        EXPECT_EQ(table[0].FaceCount, 1u);
        EXPECT_EQ(table[1].AttribId, 1u);
        EXPECT_EQ(table[1].FaceStart, 1u);
        EXPECT_EQ(table[1].FaceCount, 2u);
        // The subsets share no vertex, because the triangle's corners at shared positions are
        // already separate copies, so the ranges add up to the whole mesh: 3 + 4 = 7.
        EXPECT_EQ(table[0].VertexCount + table[1].VertexCount, mesh->GetNumVertices());
    }
}

TEST_F(MeshLoad, FromAFileByPath) {
    // Writes the text form to a relative path, so the path loader reads the same bytes as the
    // in-memory tests; the inner scope closes the stream before the load.
    std::string path = "mesh_load_fixture.x";
    {
        auto bytes = xfixture::withHeader("txt ", "0032", xfixture::bytesOf(kMeshBody));
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<char const *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Loaded loaded;
    ASSERT_EQ(D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_MANAGED, device, loaded.adjacency.out(),
                                 loaded.materials.out(), loaded.effects.out(), &loaded.materialCount,
                                 loaded.mesh.out()),
              D3D_OK);
    EXPECT_EQ(loaded.mesh->GetNumFaces(), 3u);
    EXPECT_EQ(loaded.materialCount, 2u);
    std::remove(path.c_str());

    // Pre-set to a non-null value so the test can see that a failed load writes null into the out
    // pointer; every other output is passed as null.
    ID3DXMesh * mesh = reinterpret_cast<ID3DXMesh *>(1);
    EXPECT_TRUE(FAILED(D3DXLoadMeshFromXA("no_such_mesh.x", D3DXMESH_MANAGED, device, nullptr, nullptr, nullptr,
                                          nullptr, &mesh)));
    EXPECT_EQ(mesh, nullptr);
}

TEST_F(MeshLoad, MeshWithoutMaterialsHasOneWhiteMaterial) {
    // One triangle with no normals, texture coordinates or material list.
    const char body[] = "Mesh { 3; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;; 1; 3;0,1,2;; }";
    Loaded loaded;
    ASSERT_EQ(loadInMemory(xfixture::withHeader("txt ", "0032", xfixture::bytesOf(body)), loaded), D3D_OK);
    EXPECT_EQ(loaded.mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ));
    // Without a MeshMaterialList the loader still reports one material: its diffuse blue is 1 and
    // it has no texture.
    ASSERT_EQ(loaded.materialCount, 1u);
    auto * material = static_cast<D3DXMATERIAL const *>(loaded.materials->GetBufferPointer());
    EXPECT_EQ(material->MatD3D.Diffuse.b, 1.0f);
    EXPECT_EQ(material->pTextureFilename, nullptr);
}

TEST_F(MeshLoad, BadMeshDataIsAnErrorNotAMesh) {
    struct Case {
        char const * what;
        char const * body;
    } cases[] = {
        {"a face beyond the vertices", "Mesh { 3; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;; 1; 3;0,1,7;; }"},
        {"normals for fewer faces",
         "Mesh { 3; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;; 1; 3;0,1,2;; MeshNormals { 1; 0.0;0.0;1.0;; 0;; } }"},
        {"a normal beyond the list",
         "Mesh { 3; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;; 1; 3;0,1,2;; MeshNormals { 1; 0.0;0.0;1.0;; 1; 3;0,0,4;; } }"},
        {"a material beyond the list",
         "Mesh { 3; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 3;; } }"},
        {"a skin weight beyond the vertices",
         "Mesh { 3; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;; 1; 3;0,1,2;; SkinWeights { \"b\"; 1; 9; 1.0; "
         "1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;; } }"},
        {"no mesh at all", "Frame Empty { }"},
        {"a mesh without faces", "Mesh { 1; 0.0;0.0;0.0;; 0;; }"},
    };
    // Worked values behind each case: index 7 with 3 vertices, normal faces 0 for 1 face, normal
    // index 4 with 1 normal, material 3 with 1 material, skin vertex 9 with 3 vertices, a frame
    // with no Mesh, and zero faces.
    for (auto const & c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh Loaded per case, so any output a failed load left set shows up in the null
        // checks below.
        Loaded loaded;
        EXPECT_TRUE(FAILED(loadInMemory(xfixture::withHeader("txt ", "0032", xfixture::bytesOf(c.body)), loaded)));
        EXPECT_EQ(loaded.mesh.get(), nullptr);
        EXPECT_EQ(loaded.materials.get(), nullptr);
        EXPECT_EQ(loaded.adjacency.get(), nullptr);
    }
    Loaded loaded;
    // Bytes with no X-file header at all must fail as well.
    EXPECT_TRUE(FAILED(loadInMemory(xfixture::bytesOf("not an x file"), loaded)));
}

TEST_F(MeshLoad, SkinnedMeshFromAnOpenFile) {
    for (auto const & form : formsOf(kSkinBody)) {
        SCOPED_TRACE(form.name);
        Held<ID3DXFile> file;
        // The bytes are opened as an X file. Child 0 of the enumeration is the top-level Mesh
        // Strip object, which D3DXLoadSkinMeshFromXof takes directly.
        ASSERT_EQ(D3DXFileCreate(file.out()), D3D_OK);
        D3DXF_FILELOADMEMORY memory{form.bytes.data(), form.bytes.size()};
        Held<ID3DXFileEnumObject> objects;
        ASSERT_EQ(file->CreateEnumObject(&memory, D3DXF_FILELOAD_FROMMEMORY, objects.out()), D3D_OK);
        Held<ID3DXFileData> object;
        ASSERT_EQ(objects->GetChild(0, object.out()), D3D_OK);

        Held<ID3DXBuffer> adjacency, materials, effects;
        Held<ID3DXSkinInfo> skin;
        Held<ID3DXMesh> mesh;
        DWORD materialCount = 0;
        ASSERT_EQ(D3DXLoadSkinMeshFromXof(object.get(), D3DXMESH_MANAGED, device, adjacency.out(), materials.out(),
                                          effects.out(), &materialCount, skin.out(), mesh.out()),
                  D3D_OK);
        // The two quads face apart: their middle column splits.
        EXPECT_EQ(mesh->GetNumVertices(), 8u);
        // The 6 file positions plus copies of vertices 2 and 3 make 8 vertices, and each quad is
        // two triangles.
        EXPECT_EQ(mesh->GetNumFaces(), 4u);
        ASSERT_EQ(skin->GetNumBones(), 2u);
        EXPECT_STREQ(skin->GetBoneName(0), "left");
        EXPECT_STREQ(skin->GetBoneName(1), "right");
        // Bone 1's offset matrix keeps its translation row: x = -2 in _41.
        EXPECT_EQ(skin->GetBoneOffsetMatrix(1)->_41, -2.0f);
        // Every vertex made from the middle column has both bones, half each.
        auto positions = vectorsOf(mesh.get());
        // Each bone held 4 file vertices, two of them in the middle column. The split copies take
        // the same weight, which gives 6 influences per bone. The middle-column vertices are those
        // at x = 1, and they carry 0.5 from each bone.
        for (DWORD bone = 0; bone < 2; ++bone) {
            DWORD n = skin->GetNumBoneInfluences(bone);
            EXPECT_EQ(n, 6u);
            std::vector<DWORD> vertices(n);
            std::vector<float> weights(n);
            ASSERT_EQ(skin->GetBoneInfluence(bone, vertices.data(), weights.data()), D3D_OK);
            for (DWORD i = 0; i < n; ++i)
                EXPECT_EQ(weights[i], positions[vertices[i]].x == 1.0f ? 0.5f : 1.0f) << vertices[i];
        }
        DWORD most = 0;
        skin->GetMaxVertexInfluences(&most);
        // Middle vertices are held by both bones and the rest by one, so the most per vertex is 2.
        EXPECT_EQ(most, 2u);

        // And on to the blended mesh of the boned characters.
        DWORD count = 0;
        Held<ID3DXBuffer> table;
        Held<ID3DXMesh> blended;
        // Three DWORDs per face for the converter's adjacency output.
        std::vector<DWORD> adjacencyOut(mesh->GetNumFaces() * 3);
        // With a palette of 2, both bones fit in one combination, so count is 1 and all 4 faces
        // stay.
        ASSERT_EQ(skin->ConvertToIndexedBlendedMesh(
                      mesh.get(), D3DXMESH_MANAGED, 2, static_cast<DWORD const *>(adjacency->GetBufferPointer()),
                      adjacencyOut.data(), nullptr, nullptr, nullptr, &count, table.out(), blended.out()),
                  D3D_OK);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(blended->GetNumFaces(), 4u);
    }
}

TEST_F(MeshLoad, PlainMeshFromAnOpenFileHasAnEmptySkin) {
    auto bytes = xfixture::withHeader("txt ", "0032", xfixture::bytesOf(kMeshBody));
    Held<ID3DXFile> file;
    ASSERT_EQ(D3DXFileCreate(file.out()), D3D_OK);
    D3DXF_FILELOADMEMORY memory{bytes.data(), bytes.size()};
    Held<ID3DXFileEnumObject> objects;
    ASSERT_EQ(file->CreateEnumObject(&memory, D3DXF_FILELOAD_FROMMEMORY, objects.out()), D3D_OK);
    Held<ID3DXFileData> frame, child;
    // Child 0 of the enumeration is the top-level Frame Root.
    ASSERT_EQ(objects->GetChild(0, frame.out()), D3D_OK);
    // A frame is not a mesh.
    Held<ID3DXMesh> mesh;
    EXPECT_TRUE(FAILED(
        D3DXLoadMeshFromXof(frame.get(), D3DXMESH_MANAGED, device, nullptr, nullptr, nullptr, nullptr, mesh.out())));
    // The frame's child 0 is its FrameTransformMatrix, and child 1 is the Mesh Quad.
    ASSERT_EQ(frame->GetChild(1, child.out()), D3D_OK);
    // The object itself, without the frame's matrix.
    ASSERT_EQ(D3DXLoadMeshFromXof(child.get(), D3DXMESH_MANAGED, device, nullptr, nullptr, nullptr, nullptr,
                                  mesh.out()),
              D3D_OK);
    // File vertex 0 comes out at (0, 0, 0), not (10, 0, 0).
    EXPECT_EQ(vectorsOf(mesh.get())[0], D3DXVECTOR3(0, 0, 0));

    Held<ID3DXSkinInfo> skin;
    Held<ID3DXMesh> skinned;
    ASSERT_EQ(D3DXLoadSkinMeshFromXof(child.get(), D3DXMESH_MANAGED, device, nullptr, nullptr, nullptr, nullptr,
                                      skin.out(), skinned.out()),
              D3D_OK);
    // A mesh with no SkinWeights still loads through the skin loader, giving a skin of zero bones
    // rather than a failure.
    EXPECT_EQ(skin->GetNumBones(), 0u);
}

namespace {

// Faces that name their vertices out of order, a vertex no face uses (3), and
// a vertex (1) whose two faces give it different normals.
const char kOrderedBody[] = R"(
Mesh Ordered {
 5;
 0.0;0.0;0.0;,
 1.0;0.0;0.0;,
 0.0;1.0;0.0;,
 5.0;5.0;5.0;,
 1.0;1.0;0.0;;
 2;
 3;0,2,1;,
 3;1,2,4;;
 MeshNormals {
  3;
  0.0;0.0;-1.0;,
  0.0;0.0;1.0;,
  0.0;0.0;-1.0;;
  2;
  3;0,0,0;,
  3;1,2,1;;
 }
 MeshTextureCoords {
  5;
  0.0;0.0;,
  0.1;0.0;,
  0.2;0.0;,
  0.3;0.0;,
  0.4;0.0;;
 }
 XSkinMeshHeader {
  1;
  1;
  1;
 }
 SkinWeights {
  "only";
  2;
  1,3;
  0.25,0.75;
  1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;
 }
}
)";

}  // namespace

TEST_F(MeshLoad, FileVerticesKeepTheirIndicesAndSplitsComeAfterThem) {
    auto const bytes = xfixture::withHeader("txt ", "0032", xfixture::bytesOf(kOrderedBody));
    // Shared by both loading paths, so the whole-file loader and the skin-mesh loader must agree
    // on vertex numbering.
    auto check = [&](ID3DXMesh * mesh) {
        // Vertex 1 meets +z in the second face: its copy is vertex 5. Vertex 2
        // has -z twice, given by two normal entries of the same value.
        EXPECT_EQ(indicesOf(mesh), (std::vector<DWORD>{0, 2, 1, 5, 2, 4}));
        // File vertices keep numbers 0 to 4, unused vertex 3 included, and the one split copy is
        // appended as 5 with vertex 1's position.
        ASSERT_EQ(mesh->GetNumVertices(), 6u);
        auto const positions = vectorsOf(mesh);
        EXPECT_EQ(positions, (std::vector<D3DXVECTOR3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {1, 1, 0}, {1, 0, 0}}));
        auto const normals = vectorsOf(mesh, 12);
        // Vertex 1 keeps the -z of its first face and the copy takes face 1's +z. Vertex 4 is
        // first met in face 1, so it takes +z without a copy.
        EXPECT_EQ(normals[1], D3DXVECTOR3(0, 0, -1));
        EXPECT_EQ(normals[5], D3DXVECTOR3(0, 0, 1));
        EXPECT_EQ(normals[4], D3DXVECTOR3(0, 0, 1));
        auto const uvs = uvsOf(mesh, 24);
        // The unused vertex keeps its own coordinate 0.3, and the copy takes vertex 1's 0.1.
        EXPECT_EQ(uvs[3], D3DXVECTOR2(0.3f, 0.0f));
        EXPECT_EQ(uvs[5], D3DXVECTOR2(0.1f, 0.0f));
    };
    {
        SCOPED_TRACE("whole file");
        Loaded loaded;
        ASSERT_EQ(loadInMemory(bytes, loaded), D3D_OK);
        check(loaded.mesh.get());
    }
    SCOPED_TRACE("skinned mesh object");
    Held<ID3DXFile> file;
    ASSERT_EQ(D3DXFileCreate(file.out()), D3D_OK);
    D3DXF_FILELOADMEMORY memory{bytes.data(), bytes.size()};
    Held<ID3DXFileEnumObject> objects;
    ASSERT_EQ(file->CreateEnumObject(&memory, D3DXF_FILELOAD_FROMMEMORY, objects.out()), D3D_OK);
    Held<ID3DXFileData> object;
    ASSERT_EQ(objects->GetChild(0, object.out()), D3D_OK);
    Held<ID3DXSkinInfo> skin;
    Held<ID3DXMesh> mesh;
    ASSERT_EQ(D3DXLoadSkinMeshFromXof(object.get(), D3DXMESH_MANAGED, device, nullptr, nullptr, nullptr, nullptr,
                                      skin.out(), mesh.out()),
              D3D_OK);
    check(mesh.get());
    // The weight of vertex 1 goes with its copy; the unused vertex keeps its own.
    ASSERT_EQ(skin->GetNumBoneInfluences(0), 3u);
    std::vector<DWORD> vertices(3);
    std::vector<float> weights(3);
    ASSERT_EQ(skin->GetBoneInfluence(0, vertices.data(), weights.data()), D3D_OK);
    std::map<DWORD, float> influence;
    // The pairs are compared as a map, so their order in the output does not matter.
    for (size_t i = 0; i < 3; ++i) influence[vertices[i]] = weights[i];
    // File vertices 1 and 3 keep 0.25 and 0.75, and copy 5 repeats vertex 1's 0.25, which makes
    // three influences.
    EXPECT_EQ(influence, (std::map<DWORD, float>{{1, 0.25f}, {3, 0.75f}, {5, 0.25f}}));
}
