// Effect creation over arbitrary .fx text: the preprocessor, the parser and
// the parameter model must fail with a message, never crash or hang.
#include <d3dx9.h>

#include <cstddef>
#include <cstdint>

#include "platform/testing.h"
#include "scratch_dir.h"

namespace {

IDirect3DDevice9 * theDevice() {
    static IDirect3DDevice9 * device = [] {
        // No Present ever closes a frame here.
        platform::testing::d3d9::setFrameLogEnabled(false);
        IDirect3D9 * d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000));
        pp.Windowed = TRUE;
        IDirect3DDevice9 * created = nullptr;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, pp.hDeviceWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &created);
        return created;
    }();
    return device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const * data, size_t size) {
    // Includes resolve against the working directory: keep them in the scratch one.
    fuzz_scratch::Inside scratch;
    D3DXMACRO const defines[] = {{"PS_2_X", "ps_2_0"}, {"NV3X", "0"}, {nullptr, nullptr}};
    ID3DXEffect * effect = nullptr;
    ID3DXBuffer * errors = nullptr;
    if (SUCCEEDED(D3DXCreateEffect(theDevice(), data, static_cast<UINT>(size), defines, nullptr, 0, nullptr, &effect,
                                   &errors))) {
        D3DXHANDLE technique = nullptr;
        UINT passes = 0;
        if (SUCCEEDED(effect->FindNextValidTechnique(nullptr, &technique)) && technique &&
            SUCCEEDED(effect->SetTechnique(technique)) && SUCCEEDED(effect->Begin(&passes, 0))) {
            for (UINT i = 0; i < passes; ++i) {
                effect->BeginPass(i);
                effect->CommitChanges();
                effect->EndPass();
            }
            effect->End();
        }
        effect->Release();
    }
    if (errors) errors->Release();
    return 0;
}
