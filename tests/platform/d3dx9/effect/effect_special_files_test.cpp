// Effect files and includes that are not regular files.
#include "EffectFixture.h"
#include "support/special_files.h"

#include <string>

namespace {

class EffectSpecialFiles : public fxtest::EffectTest {
protected:
    // The result of making an effect from the file, with the error text.
    HRESULT fromFile(std::string const & path) {
        ID3DXEffect * effect = nullptr;
        ID3DXBuffer * buffer = nullptr;
        HRESULT const result =
            D3DXCreateEffectFromFileA(device, path.c_str(), nullptr, nullptr, 0, nullptr, &effect, &buffer);
        EXPECT_EQ(effect, nullptr);
        if (effect) effect->Release();
        errors = buffer ? static_cast<char const *>(buffer->GetBufferPointer()) : "";
        if (buffer) buffer->Release();
        return result;
    }
};

TEST_F(EffectSpecialFiles, ASourceOrIncludeThatIsNotARegularFileFailsAtOnceNamingIt) {
    TempDir dir;
    BlockingGuard guard;
    for (SpecialFile const & file : specialFiles(dir, "pipe.fxh")) {
        SCOPED_TRACE(file.what);
        // A directory stays what it was: a file that cannot be opened.
        std::string const why = file.directory ? "" : ": not a regular file";

        EXPECT_EQ(fromFile(file.path),
                  HRESULT_FROM_WIN32(file.directory ? ERROR_FILE_NOT_FOUND : ERROR_CANT_ACCESS_FILE));
        EXPECT_EQ(errors, file.path + ": error: cannot open the file" + why + "\n");

        bool const beside = file.path.rfind(dir.path() + "/", 0) == 0;
        std::string const name = beside ? file.path.substr(dir.path().size() + 1) : file.path;
        std::string const main = dir.write("main.fx", "float a;\n\n#include \"" + name + "\"\ntechnique T { pass P {} }\n");
        EXPECT_EQ(fromFile(main), E_FAIL);
        EXPECT_NE(errors.find(main + "(3): error: cannot open include file '" + name + "'" + why + "\n"),
                  std::string::npos)
            << errors;
    }
}

}  // namespace
