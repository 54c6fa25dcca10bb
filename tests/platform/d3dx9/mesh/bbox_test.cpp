/*
 * Checks the engine's dx::get_vtxcount and dx::calc_bbox against real D3DX meshes and against
 * ScriptedMesh, a wrapper that forwards every ID3DXMesh call to a real mesh but can report a
 * smaller vertex count or refuse to lock the vertex buffer. The tests expect box corners that
 * follow the vertices, both untransformed and after a matrix. They expect bounds that stop at the
 * reported vertex count while get_vtxcount still gives the buffer's eight. A refused lock must
 * surface as an EDXError carrying the lock's HRESULT, with no lock left open on the real mesh.
 */
#include "MeshFixture.h"

#include "engine/BaseError.h"
#include "engine/device/dx_aux.h"

using namespace meshtest;

namespace {

// A mesh that passes every call to a real one, except that it may report
// fewer vertices than its buffer holds and may refuse to lock.
class ScriptedMesh final : public ID3DXMesh {
public:
    // The wrapper does not own inner_; the Held in each test keeps the real mesh alive for as long
    // as the wrapper is used.
    explicit ScriptedMesh(ID3DXMesh * inner) : inner_(inner) {}
    // Zero means the real vertex count is forwarded.
    DWORD reportedVertices = 0;
    // A failing value here is returned by LockVertexBuffer without touching the real mesh; D3D_OK
    // forwards the lock.
    HRESULT lockResult = D3D_OK;

    HRESULT QueryInterface(REFIID riid, void ** object) override { return inner_->QueryInterface(riid, object); }
    // Fixed counts, never forwarded, so COM reference handling on the stack-allocated wrapper
    // never deletes it or changes the real mesh's count.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT DrawSubset(DWORD a) override { return inner_->DrawSubset(a); }
    DWORD GetNumFaces() override { return inner_->GetNumFaces(); }
    DWORD GetNumVertices() override { return reportedVertices ? reportedVertices : inner_->GetNumVertices(); }
    DWORD GetFVF() override { return inner_->GetFVF(); }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9 d[MAX_FVF_DECL_SIZE]) override { return inner_->GetDeclaration(d); }
    DWORD GetNumBytesPerVertex() override { return inner_->GetNumBytesPerVertex(); }
    DWORD GetOptions() override { return inner_->GetOptions(); }
    HRESULT GetDevice(LPDIRECT3DDEVICE9 * d) override { return inner_->GetDevice(d); }
    HRESULT CloneMeshFVF(DWORD o, DWORD f, LPDIRECT3DDEVICE9 d, LPD3DXMESH * m) override {
        return inner_->CloneMeshFVF(o, f, d, m);
    }
    HRESULT CloneMesh(DWORD o, const D3DVERTEXELEMENT9 * e, LPDIRECT3DDEVICE9 d, LPD3DXMESH * m) override {
        return inner_->CloneMesh(o, e, d, m);
    }
    HRESULT GetVertexBuffer(LPDIRECT3DVERTEXBUFFER9 * b) override { return inner_->GetVertexBuffer(b); }
    HRESULT GetIndexBuffer(LPDIRECT3DINDEXBUFFER9 * b) override { return inner_->GetIndexBuffer(b); }
    // Only the vertex lock is scripted; the index and attribute locks always forward.
    HRESULT LockVertexBuffer(DWORD f, LPVOID * d) override {
        return FAILED(lockResult) ? lockResult : inner_->LockVertexBuffer(f, d);
    }
    HRESULT UnlockVertexBuffer() override { return inner_->UnlockVertexBuffer(); }
    HRESULT LockIndexBuffer(DWORD f, LPVOID * d) override { return inner_->LockIndexBuffer(f, d); }
    HRESULT UnlockIndexBuffer() override { return inner_->UnlockIndexBuffer(); }
    HRESULT GetAttributeTable(D3DXATTRIBUTERANGE * t, DWORD * s) override { return inner_->GetAttributeTable(t, s); }
    HRESULT UpdateSemantics(D3DVERTEXELEMENT9 d[MAX_FVF_DECL_SIZE]) override { return inner_->UpdateSemantics(d); }
    HRESULT LockAttributeBuffer(DWORD f, DWORD ** d) override { return inner_->LockAttributeBuffer(f, d); }
    HRESULT UnlockAttributeBuffer() override { return inner_->UnlockAttributeBuffer(); }
    HRESULT OptimizeInplace(DWORD f, const DWORD * a, DWORD * o, DWORD * r, LPD3DXBUFFER * v) override {
        return inner_->OptimizeInplace(f, a, o, r, v);
    }
    HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE * t, DWORD s) override {
        return inner_->SetAttributeTable(t, s);
    }

private:
    ID3DXMesh * inner_;
};

using MeshBounds = MeshTest;

}  // namespace

TEST_F(MeshBounds, BoxAroundTheVerticesAsTheyAreAndMoved) {
    Held<ID3DXMesh> box;
    ASSERT_EQ(D3DXCreateBox(device, 2.0f, 4.0f, 6.0f, box.out(), nullptr), D3D_OK);
    // A box of 2 x 4 x 6 centred on the origin spans half-extents 1, 2 and 3, which gives the
    // corners below.
    EXPECT_EQ(dx::get_vtxcount(*box.get()), 24u);
    CAABox bounds = dx::calc_bbox(*box.get());
    EXPECT_EQ(bounds.minimum, D3DXVECTOR3(-1, -2, -3));
    EXPECT_EQ(bounds.maximum, D3DXVECTOR3(1, 2, 3));

    // D3DXMATRIX puts the translation in the last row; x in -1..1 scaled by 2 gives -2..2, and the
    // +10 shift gives 8..12.
    D3DXMATRIX m(2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1);   // x doubled, then moved by 10
    CAABox moved = dx::calc_bbox(*box.get(), m);
    EXPECT_EQ(moved.minimum, D3DXVECTOR3(8, -2, -3));
    EXPECT_EQ(moved.maximum, D3DXVECTOR3(12, 2, 3));
}

TEST_F(MeshBounds, OnlyTheMeshVerticesCountNotTheBufferRoom) {
    // Eight vertices in the buffer; the mesh says it uses the first four.
    std::vector<D3DXVECTOR3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                          {99, 99, 99}, {-99, -99, -99}, {99, 0, 0}, {0, 99, 0}};
    // Two faces that use only vertices 0 to 3; vertices 4 to 7 hold outliers of ±99.
    Held<ID3DXMesh> inner(makeMesh(positions, {0, 1, 2, 1, 3, 2}, {0, 0}));
    ScriptedMesh mesh(inner.get());
    mesh.reportedVertices = 4;
    // get_vtxcount is expected to give the buffer's eight even though GetNumVertices reports four,
    // while calc_bbox must honour the four, so the ±99 outliers stay outside the bounds.
    EXPECT_EQ(dx::get_vtxcount(mesh), 8u);
    CAABox bounds = dx::calc_bbox(mesh);
    EXPECT_EQ(bounds.minimum, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(bounds.maximum, D3DXVECTOR3(1, 1, 0));
}

TEST_F(MeshBounds, FailedLockIsThrown) {
    Held<ID3DXMesh> inner(makeMesh(stripPositions(1), stripIndices(1), {0, 0}));
    ScriptedMesh mesh(inner.get());
    mesh.lockResult = D3DERR_INVALIDCALL;
    // Form 0 uses the untransformed overload and form 1 the identity-matrix overload; both must
    // throw.
    for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE(form);
        try {
            if (form == 0) dx::calc_bbox(mesh);
            else dx::calc_bbox(mesh, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
            // Reached only if calc_bbox returned instead of throwing.
            ADD_FAILURE() << "no EDXError";
        } catch (EDXError const & e) {
            EXPECT_STREQ(e.what(), "failed to lock vertex buffer");
            EXPECT_EQ(e.getDXResult(), D3DERR_INVALIDCALL);
        }
    }
    // Nothing was left locked.
    mesh.lockResult = D3D_OK;
    // D3DERR_INVALIDCALL from unlocking the real mesh shows that its vertex buffer holds no open
    // lock.
    EXPECT_EQ(inner->UnlockVertexBuffer(), D3DERR_INVALIDCALL);
}
