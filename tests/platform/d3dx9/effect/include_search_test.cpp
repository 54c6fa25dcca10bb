// Where an #include is looked for: beside the including file, then beside
// each file that includes that one, out to the effect's own.
#include "EffectFixture.h"
#include "support/temp_dir.h"

#include <sys/stat.h>

#include <cstdio>

#include <string>
#include <vector>

namespace {

using namespace fxtest;

class IncludeSearch : public EffectTest {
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

TEST_F(IncludeSearch, AnIncludeIsLookedForBesideEachIncluderOutToTheEffect) {
    TempDir dir;
    // Names written with the effect's directory as their base, as tools
    // that keep their includes in a folder of their own write them.
    std::string const main =
        dir.write("fx/main.fx", "#include \"include\\color_spaces.fxh\"\n#include <lib/mid.fxh>\nfloat own;\n");
    // Brackets, and a separator written twice, as such tools write them too.
    dir.write("fx/include/color_spaces.fxh", "#include <include\\\\quad.fxh>\nfloat colorSpaces;\n");
    dir.write("fx/include/quad.fxh", "float quad;\n");
    // The nearest directory wins, then the includer's includer's.
    dir.write("fx/lib/mid.fxh", "#include \"deep/inner.fxh\"\n");
    dir.write("fx/lib/deep/inner.fxh", "#include \"near.fxh\"\n#include <helper.fxh>\n#include \"outer.fxh\"\n");
    dir.write("fx/lib/deep/near.fxh", "float nearest;\n");
    dir.write("fx/lib/near.fxh", "float wrongNear;\n");
    dir.write("fx/near.fxh", "float wrongNear2;\n");
    dir.write("fx/lib/helper.fxh", "float middle;\n");
    dir.write("fx/helper.fxh", "float wrongHelper;\n");
    dir.write("fx/outer.fxh", "float outer;\n");
    EXPECT_EQ(parametersOf(main),
              (std::vector<std::string>{"quad", "colorSpaces", "nearest", "middle", "outer", "own"}))
        << errors;
    EXPECT_EQ(errors, "");
}

TEST_F(IncludeSearch, OnlyTheFilesBeingReadAreSearchedAndTheFirstFoundIsTaken) {
    TempDir dir;
    // b/two.fxh is read after a/one.fxh has ended: a/ is none of its includers'.
    std::string const sibling = dir.write("fx/sibling.fx", "#include \"a/one.fxh\"\n#include \"b/two.fxh\"\n");
    dir.write("fx/a/one.fxh", "float one;\n");
    dir.write("fx/a/only_in_a.fxh", "float wrong;\n");
    dir.write("fx/b/two.fxh", "float two;\n\n#include \"only_in_a.fxh\"\n");
    // A name that is there but no regular file ends the search with its error.
    std::string const fifo = dir.write("fx/c/pipe.fxh", "");
    ASSERT_EQ(std::remove(fifo.c_str()), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    dir.write("fx/pipe.fxh", "float wrongPipe;\n");
    std::string const pipe = dir.write("fx/pipe.fx", "#include \"c/user.fxh\"\n");
    dir.write("fx/c/user.fxh", "float user;\n#include \"pipe.fxh\"\n");
    // Absolute names are not searched.
    std::string const absolute = dir.write("fx/absolute.fx", "#include \"" + dir / "nowhere/x.fxh" + "\"\n");
    dir.write("fx/x.fxh", "float wrongAbsolute;\n");
    struct Case {
        std::string path;
        std::string message;
    } const cases[] = {
        {sibling, dir / "fx/b/two.fxh" + "(3): error: cannot open include file 'only_in_a.fxh'\n"},
        {pipe, dir / "fx/c/user.fxh" + "(2): error: cannot open include file 'pipe.fxh': not a regular file\n"},
        {absolute, absolute + "(1): error: cannot open include file '" + dir / "nowhere/x.fxh" + "'\n"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(parametersOf(c.path), std::vector<std::string>{});
        EXPECT_EQ(lastResult, E_FAIL);
        EXPECT_EQ(errors, c.message);
    }
}

// A file's name ends at no NUL: "x.fxh\0junk" is not x.fxh.
TEST_F(IncludeSearch, ANameWithANulByteIsRefused) {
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
