// ID3DXSprite: quads queued between Begin and End, drawn through the device
// as pre-transformed triangles, one indexed draw per run of one texture.
#include <d3dx9core.h>

#include <algorithm>
#include <atomic>
#include <vector>

// The identifier QueryInterface accepts besides IID_IUnknown.
const IID IID_ID3DXSprite = {0x5d3d9f01u, 0x7a1e, 0x4c0b, {0x9e, 0x11, 0x5a, 0x3d, 0x39, 0x00, 0x0f, 0x02}};

namespace {

// Field order and sizes follow kSpriteFvf (position with rhw, then diffuse, then one 2D coordinate
// set): 28 bytes, the stride passed to the draw.
struct SpriteVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
constexpr DWORD kSpriteFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// 16-bit indices reach 65536 vertices: four per quad.
constexpr size_t kQuadsPerDraw = 16384;

// One queued sprite. It holds a reference to its texture unless Begin was given
// D3DXSPRITE_DO_NOT_ADDREF_TEXTURE.
struct Quad {
    IDirect3DTexture9 * texture;
    SpriteVertex corners[4];  // top left, top right, bottom right, bottom left
};

class Sprite final : public ID3DXSprite {
public:
    // The sprite keeps a device reference until its destructor and starts with the identity
    // transform.
    explicit Sprite(IDirect3DDevice9 * device) : device_(device) {
        device_->AddRef();
        D3DXMatrixIdentity(&transform_);
    }

    HRESULT QueryInterface(REFIID riid, void ** object) override {
        if (!object) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_ID3DXSprite) {
            AddRef();
            *object = static_cast<ID3DXSprite *>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG AddRef() override { return ++references_; }

    // The destructor is private, so reaching zero references here is the only way a sprite is
    // deleted.
    ULONG Release() override {
        ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // The caller receives its own reference and must release it.
    HRESULT GetDevice(IDirect3DDevice9 ** device) override {
        if (!device) return D3DERR_INVALIDCALL;
        device_->AddRef();
        *device = device_;
        return D3D_OK;
    }

    HRESULT GetTransform(D3DXMATRIX * transform) override {
        if (!transform) return D3DERR_INVALIDCALL;
        *transform = transform_;
        return D3D_OK;
    }

    HRESULT SetTransform(D3DXMATRIX const * transform) override {
        if (!transform) return D3DERR_INVALIDCALL;
        transform_ = *transform;
        return D3D_OK;
    }

    // Nested Begin calls and the object-space and billboard modes are refused. A failed
    // state-block capture returns before begun_ is set, so the sprite stays outside a batch.
    HRESULT Begin(DWORD flags) override {
        if (begun_ || (flags & (D3DXSPRITE_OBJECTSPACE | D3DXSPRITE_BILLBOARD))) return D3DERR_INVALIDCALL;
        if (!(flags & D3DXSPRITE_DONOTSAVESTATE)) {
            HRESULT hr = device_->CreateStateBlock(D3DSBT_ALL, &saved_);
            if (FAILED(hr)) return hr;
        }
        // flags_ changes only here, while the queue is empty, so the AddRef choice made in Draw
        // matches the Release in dropQueue.
        flags_ = flags;
        begun_ = true;
        return D3D_OK;
    }

    // The quad is built at once with the current transform, so a later SetTransform affects only
    // later sprites.
    HRESULT Draw(IDirect3DTexture9 * texture, RECT const * srcRect, D3DXVECTOR3 const * center,
                 D3DXVECTOR3 const * position, D3DCOLOR colour) override {
        if (!begun_ || !texture) return D3DERR_INVALIDCALL;
        D3DSURFACE_DESC desc{};
        HRESULT hr = texture->GetLevelDesc(0, &desc);
        if (FAILED(hr)) return hr;
        // A zero-sized level would make the texel scale below divide by zero.
        if (desc.Width == 0 || desc.Height == 0) return D3DERR_INVALIDCALL;
        RECT source = srcRect ? *srcRect : RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
        float width = static_cast<float>(source.right - source.left);
        float height = static_cast<float>(source.bottom - source.top);
        D3DXVECTOR3 origin(0, 0, 0);
        if (position) origin = *position;
        // The centre is the point of the sprite placed at position: position (100, 50) with centre
        // (16, 16) puts the top-left corner at (84, 34).
        if (center) origin -= *center;

        Quad quad;
        quad.texture = texture;
        float const du = 1.0f / static_cast<float>(desc.Width), dv = 1.0f / static_cast<float>(desc.Height);
        float const xs[4] = {0, width, width, 0}, ys[4] = {0, 0, height, height};
        for (int i = 0; i < 4; ++i) {
            D3DXVECTOR3 corner(origin.x + xs[i], origin.y + ys[i], origin.z);
            D3DXVECTOR3 placed;
            // TransformCoord divides by w, so projective transforms still give screen positions.
            D3DXVec3TransformCoord(&placed, &corner, &transform_);
            SpriteVertex & v = quad.corners[i];
            // Texel centres on pixel centres.
            v.x = placed.x - 0.5f;
            v.y = placed.y - 0.5f;
            v.z = placed.z;
            v.rhw = 1.0f;
            v.colour = colour;
            // Texture coordinates are the rectangle's texel positions scaled to 0–1: a rectangle
            // at left 32, 32 texels wide on a 128-wide texture gives u = 64 / 128 = 0.5 on its
            // right edge.
            v.u = (static_cast<float>(source.left) + xs[i]) * du;
            v.v = (static_cast<float>(source.top) + ys[i]) * dv;
        }
        if (!(flags_ & D3DXSPRITE_DO_NOT_ADDREF_TEXTURE)) texture->AddRef();
        quads_.push_back(quad);
        return D3D_OK;
    }

    HRESULT Flush() override {
        if (!begun_) return D3DERR_INVALIDCALL;
        // An empty queue returns before any device state is touched.
        if (quads_.empty()) return D3D_OK;
        sortQueue();
        // The FVF is set even when render state is left alone, because the vertices are only
        // readable with it.
        if (!(flags_ & D3DXSPRITE_DONOTMODIFY_RENDERSTATE)) setDrawingState();
        device_->SetFVF(kSpriteFvf);

        HRESULT result = D3D_OK;
        std::vector<SpriteVertex> vertices;
        std::vector<WORD> indices;
        size_t first = 0;
        while (first < quads_.size()) {
            size_t end = first + 1;
            // A run is a stretch of consecutive quads with one texture, at most kQuadsPerDraw
            // long. Unsorted textures A, A, B, A give three draws. 16384 quads make 65536
            // vertices, so the highest index, 65535, still fits in a WORD.
            while (end < quads_.size() && end - first < kQuadsPerDraw && quads_[end].texture == quads_[first].texture)
                ++end;
            vertices.clear();
            indices.clear();
            for (size_t q = first; q < end; ++q) {
                WORD base = static_cast<WORD>(vertices.size());
                vertices.insert(vertices.end(), quads_[q].corners, quads_[q].corners + 4);
                // Two triangles per quad, top-left/top-right/bottom-right and
                // top-left/bottom-right/bottom-left, offset by the quad's first vertex in the run.
                for (WORD i : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<WORD>(base + i));
            }
            device_->SetTexture(0, quads_[first].texture);
            UINT count = static_cast<UINT>(end - first);
            HRESULT hr = device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4 * count, 2 * count, indices.data(),
                                                         D3DFMT_INDEX16, vertices.data(), sizeof(SpriteVertex));
            // The first failure is kept, but later runs are still drawn and the queue is dropped
            // either way.
            if (FAILED(hr) && SUCCEEDED(result)) result = hr;
            first = end;
        }
        dropQueue();
        return result;
    }

    HRESULT End() override {
        if (!begun_) return D3DERR_INVALIDCALL;
        HRESULT result = Flush();
        // State is restored even when the flush failed.
        restoreState();
        begun_ = false;
        return result;
    }

    // Nothing of the sprite lives in the default pool; a pending batch goes.
    HRESULT OnLostDevice() override {
        dropQueue();
        // The saved block is released without being applied, and begun_ is cleared, so a Begin
        // after the reset is accepted.
        if (saved_) saved_->Release();
        saved_ = nullptr;
        begun_ = false;
        return D3D_OK;
    }

    HRESULT OnResetDevice() override { return D3D_OK; }

private:
    // Releases the queued texture references, any unapplied state block and the device reference.
    ~Sprite() {
        dropQueue();
        if (saved_) saved_->Release();
        device_->Release();
    }

    // The depth sort runs after the texture sort and is stable, so depth decides the order and
    // texture only groups quads of equal depth. Depth is the z of the first corner after the
    // transform. With both depth flags set, back-to-front wins.
    void sortQueue() {
        if (flags_ & D3DXSPRITE_SORT_TEXTURE)
            std::stable_sort(quads_.begin(), quads_.end(),
                             [](Quad const & a, Quad const & b) { return a.texture < b.texture; });
        if (flags_ & D3DXSPRITE_SORT_DEPTH_BACKTOFRONT)
            std::stable_sort(quads_.begin(), quads_.end(),
                             [](Quad const & a, Quad const & b) { return a.corners[0].z > b.corners[0].z; });
        else if (flags_ & D3DXSPRITE_SORT_DEPTH_FRONTTOBACK)
            std::stable_sort(quads_.begin(), quads_.end(),
                             [](Quad const & a, Quad const & b) { return a.corners[0].z < b.corners[0].z; });
    }

    void setDrawingState() {
        // Alpha testing follows the blend flag, so without blending, transparent texels are drawn.
        bool blend = (flags_ & D3DXSPRITE_ALPHABLEND) != 0;
        IDirect3DDevice9 * d = device_;
        d->SetVertexShader(nullptr);
        d->SetPixelShader(nullptr);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, blend);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
        // Fully transparent texels write nothing, depth included.
        d->SetRenderState(D3DRS_ALPHATESTENABLE, blend);
        d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        d->SetRenderState(D3DRS_ALPHAREF, 0);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // With depth testing off, overlap depends only on draw order, which the sort flags
        // control.
        d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
        d->SetRenderState(D3DRS_FOGENABLE, FALSE);
        d->SetRenderState(D3DRS_LIGHTING, FALSE);
        d->SetRenderState(D3DRS_CLIPPING, TRUE);
        d->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
        d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
        // Fixed-function stage 0 multiplies the texture by the vertex colour, for both colour and
        // alpha; stage 1 is disabled.
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        // Clamping keeps linear filtering at a sprite's edge from sampling the opposite side of
        // the texture.
        d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0);
    }

    // Does nothing when Begin saved no state (DONOTSAVESTATE) or the block was already dropped.
    void restoreState() {
        if (!saved_) return;
        saved_->Apply();
        saved_->Release();
        saved_ = nullptr;
    }

    void dropQueue() {
        if (!(flags_ & D3DXSPRITE_DO_NOT_ADDREF_TEXTURE))
            for (Quad const & q : quads_) q.texture->Release();
        quads_.clear();
    }

    // The count starts at 1 for the reference D3DXCreateSprite hands out.
    std::atomic<ULONG> references_{1};
    IDirect3DDevice9 * device_;
    D3DXMATRIX transform_;
    DWORD flags_ = 0;
    bool begun_ = false;
    // Non-null only from a Begin that saved state until End or OnLostDevice.
    IDirect3DStateBlock9 * saved_ = nullptr;
    std::vector<Quad> quads_;
};

}  // namespace

// The output is cleared before the device check, so a failed call leaves it null.
HRESULT WINAPI D3DXCreateSprite(LPDIRECT3DDEVICE9 device, LPD3DXSPRITE * sprite) {
    if (!sprite) return D3DERR_INVALIDCALL;
    *sprite = nullptr;
    if (!device) return D3DERR_INVALIDCALL;
    *sprite = new Sprite(device);
    return D3D_OK;
}
