// How an #include names its file.
#include "EffectFixture.h"
#include "support/temp_dir.h"

#include <string>
#include <vector>

namespace {

using namespace fxtest;

class Includes : public EffectTest {
protected:
    // The names of the parameters of the effect made from the file, or
    // none with the message in `errors`.
    std::vector<std::string> parametersOf(std::string const & path) {
        ID3DXEffect * raw = nullptr;
        ID3DXBuffer * buffer = nullptr;
        lastResult = D3DXCreateEffectFromFileA(device, path.c_str(), nullptr, nullptr, 0, nullptr, &raw, &buffer);
        errors = buffer ? static_cast<char const *>(buffer->GetBufferPointer()) : "";
        if (buffer) buffer->Release();
        Released<ID3DXEffect> effect{raw};
        std::vector<std::string> names;
        if (!raw) return names;
        D3DXEFFECT_DESC desc{};
        raw->GetDesc(&desc);
        for (UINT i = 0; i < desc.Parameters; ++i) {
            D3DXPARAMETER_DESC p{};
            raw->GetParameterDesc(raw->GetParameter(nullptr, i), &p);
            names.push_back(p.Name);
        }
        return names;
    }
};

// A file's name ends at no NUL: "x.fxh\0junk" is not x.fxh.
TEST_F(Includes, ANameWithANulByteIsRefused) {
    TempDir dir;
    dir.write("x.fxh", "float x;\n");
    for (std::string const & written : {std::string("\"x.fxh\0junk\"", 12), std::string("<x.fxh\0junk>", 12),
                                      std::string("\"x.fxh\0\"", 8)}) {
        SCOPED_TRACE(written.substr(0, 6));
        std::string const main = dir.write("main.fx", "float a;\n#include " + written + "\n");
        EXPECT_EQ(parametersOf(main), std::vector<std::string>{});
        EXPECT_EQ(errors, main + "(2): error: #include file name with a NUL byte\n");
    }
}

}  // namespace
