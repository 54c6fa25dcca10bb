// Opens arbitrary bytes as an X file through the D3DX file interfaces and
// walks every object that comes out, locking its data; then offers the same
// bytes as a file of templates.
#include <d3dx9.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// References may point back up the tree, so the walk is bounded by a visit count.
void walk(ID3DXFileData * data, int & visits) {
    if (++visits > 5000) return;
    SIZE_T size = 0;
    LPCVOID bytes = nullptr;
    if (data->Lock(&size, &bytes) == S_OK) {
        volatile unsigned char sink = 0;
        for (SIZE_T i = 0; i < size; ++i) sink = sink + static_cast<unsigned char const *>(bytes)[i];
        data->Unlock();
    }
    char name[64];
    SIZE_T nameSize = 0;
    data->GetName(nullptr, &nameSize);
    if (nameSize <= sizeof name) data->GetName(name, &nameSize);
    GUID type;
    data->GetType(&type);
    SIZE_T count = 0;
    data->GetChildren(&count);
    for (SIZE_T i = 0; i < count; ++i) {
        ID3DXFileData * child = nullptr;
        if (data->GetChild(i, &child) != S_OK) break;
        walk(child, visits);
        child->Release();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    ID3DXFile * file = nullptr;
    if (D3DXFileCreate(&file) != S_OK) return 0;
    D3DXF_FILELOADMEMORY memory{data, size};
    ID3DXFileEnumObject * en = nullptr;
    if (file->CreateEnumObject(&memory, D3DXF_FILELOAD_FROMMEMORY, &en) == S_OK) {
        SIZE_T count = 0;
        en->GetChildren(&count);
        int visits = 0;
        for (SIZE_T i = 0; i < count; ++i) {
            ID3DXFileData * top = nullptr;
            if (en->GetChild(i, &top) != S_OK) break;
            walk(top, visits);
            top->Release();
        }
        en->Release();
    }
    file->RegisterTemplates(data, size);
    file->Release();
    return 0;
}
