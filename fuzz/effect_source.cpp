// Effect creation over arbitrary .fx text: the preprocessor, the parser and
// the parameter model must fail with a message, never crash or hang.
#include <d3dx9.h>

#include <cstddef>
#include <cstdint>

#include "scratch_dir.h"
#include "support/headless_device.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const * data, size_t size) {
    // Includes resolve against the working directory: keep them in the scratch one.
    fuzz_scratch::Inside scratch;
    D3DXMACRO const defines[] = {{"PS_2_X", "ps_2_0"}, {"NV3X", "0"}, {nullptr, nullptr}};
    ID3DXEffect * effect = nullptr;
    ID3DXBuffer * errors = nullptr;
    if (SUCCEEDED(D3DXCreateEffect(headlessDevice(), data, static_cast<UINT>(size), defines, nullptr, 0, nullptr,
                                   &effect, &errors))) {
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
