// ID3DXFile and its enumeration objects over the X-file reader.
//
// A data object holds the parsed document it belongs to and its enumerator,
// so objects stay valid after the caller releases the enumerator or the file.
#include <d3dx9xof.h>
#include <windows.h>

#include "com/ref_counted.h"
#include "d3dx9/xfile/xfile.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

using platform::xfile::Document;
using platform::xfile::ErrorKind;
using platform::xfile::Object;

// Maps the reader's error kinds to D3DX codes. Parse, UnknownTemplate and any kind not listed fall
// through to D3DXFERR_PARSEERROR, and BadCompression becomes the generic D3DXFERR_BADFILE.
HRESULT resultOf(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::BadFileType: return D3DXFERR_BADFILETYPE;
    case ErrorKind::BadFileVersion: return D3DXFERR_BADFILEVERSION;
    case ErrorKind::BadFloatSize: return D3DXFERR_BADFILEFLOATSIZE;
    case ErrorKind::BadCompression: return D3DXFERR_BADFILE;
    case ErrorKind::BadArraySize: return D3DXFERR_BADARRAYSIZE;
    case ErrorKind::BadReference: return D3DXFERR_BADDATAREFERENCE;
    case ErrorKind::Parse:
    case ErrorKind::UnknownTemplate: break;
    }
    return D3DXFERR_PARSEERROR;
}

// Runs `body` and turns what the reader throws into the call's result.
template <typename F>
HRESULT guarded(F body) {
    try {
        return body();
    } catch (platform::xfile::Error const & e) {
        return resultOf(e.kind());
    } catch (std::bad_alloc const &) {
        return E_OUTOFMEMORY;
    } catch (std::exception const &) {
        return E_FAIL;
    }
}

class XFile;
class XFileEnum;

// One node of a parsed document. child_ points into the document that doc_ keeps alive, and owner_
// holds a reference taken in the constructor and dropped in the destructor.
class XFileData final : public platform::com::RefCounted<ID3DXFileData> {
public:
    XFileData(XFileEnum * owner, std::shared_ptr<Document const> doc, Object::Child child);

    HRESULT GetEnum(ID3DXFileEnumObject ** enumObject) override;

    // GetName follows the query-then-fill pattern: with a null buffer it only reports the size
    // needed, which includes the terminator (for "Mesh", 5). An empty name needs 0, and a
    // non-empty buffer then gets just '\0'. If the buffer is too small (size 4 for "Mesh") it
    // returns D3DXFERR_BADVALUE and leaves *size unchanged.
    HRESULT GetName(LPSTR name, SIZE_T * size) override {
        if (!size) return E_POINTER;
        std::string const & text = child_.object->name;
        SIZE_T needed = text.empty() ? 0 : text.size() + 1;
        if (name) {
            if (*size < needed) return D3DXFERR_BADVALUE;
            if (needed) {
                std::memcpy(name, text.c_str(), needed);
            } else if (*size > 0) {
                name[0] = '\0';
            }
        }
        *size = needed;
        return S_OK;
    }

    HRESULT GetId(LPGUID id) override {
        if (!id) return E_POINTER;
        *id = child_.object->hasId ? child_.object->id : GUID{};
        return S_OK;
    }

    // The bytes live in the document and are never modified, so Unlock has nothing to undo. An
    // object with no data still gets a non-null pointer (to child_) together with size 0.
    HRESULT Lock(SIZE_T * size, LPCVOID * data) override {
        if (!size || !data) return E_POINTER;
        std::vector<unsigned char> const & bytes = child_.object->data;
        *size = bytes.size();
        *data = bytes.empty() ? static_cast<void const *>(&child_) : bytes.data();
        return S_OK;
    }

    HRESULT Unlock() override { return S_OK; }

    HRESULT GetType(GUID * type) override {
        if (!type) return E_POINTER;
        *type = child_.object->type->id;
        return S_OK;
    }

    // Reports the flag the parser stored on this child. Roots made by XFileEnum::GetChild always
    // have it false.
    BOOL IsReference() override { return child_.reference ? TRUE : FALSE; }

    HRESULT GetChildren(SIZE_T * count) override {
        if (!count) return E_POINTER;
        *count = child_.object->children.size();
        return S_OK;
    }

    HRESULT GetChild(SIZE_T index, ID3DXFileData ** data) override;

private:
    // Private, so the object is destroyed only through Release.
    ~XFileData() override;

    XFileEnum * owner_;
    std::shared_ptr<Document const> doc_;
    Object::Child child_;
};

// Exposes the top-level objects of one parsed document and holds a reference on the XFile that
// produced it.
class XFileEnum final : public platform::com::RefCounted<ID3DXFileEnumObject> {
public:
    XFileEnum(XFile * file, std::shared_ptr<Document const> doc);

    HRESULT GetFile(ID3DXFile ** file) override;

    HRESULT GetChildren(SIZE_T * count) override {
        if (!count) return E_POINTER;
        *count = doc_->roots().size();
        return S_OK;
    }

    // *data is cleared first so every failure leaves it null. An index past the end returns
    // D3DXFERR_NOMOREOBJECTS, so callers can loop until they see that code.
    HRESULT GetChild(SIZE_T index, ID3DXFileData ** data) override {
        if (!data) return E_POINTER;
        *data = nullptr;
        if (index >= doc_->roots().size()) return D3DXFERR_NOMOREOBJECTS;
        return guarded([&] {
            *data = new XFileData(this, doc_, Object::Child{doc_->roots()[index], false});
            return S_OK;
        });
    }

private:
    ~XFileEnum() override;

    XFile * file_;
    std::shared_ptr<Document const> doc_;
};

class XFile final : public platform::com::RefCounted<ID3DXFile> {
public:
    // Each XFile starts from standardTemplates(). RegisterTemplates adds to this set, so templates
    // registered before CreateEnumObject take part in that parse.
    XFile() : templates_(platform::xfile::standardTemplates()) {}

    // The output is cleared before source is checked, so a null source still leaves it null.
    // options must equal one of the two load modes exactly; any other value gives E_INVALIDARG.
    HRESULT CreateEnumObject(LPCVOID source, D3DXF_FILELOADOPTIONS options, ID3DXFileEnumObject ** enumObject) override {
        if (!enumObject) return E_POINTER;
        *enumObject = nullptr;
        if (!source) return E_POINTER;
        return guarded([&] {
            std::vector<unsigned char> bytes;
            void const * data = nullptr;
            size_t size = 0;
            if (options == D3DXF_FILELOAD_FROMFILE) {
                HRESULT hr = readFile(static_cast<char const *>(source), bytes);
                if (FAILED(hr)) return hr;
                data = bytes.data();
                size = bytes.size();
            } else if (options == D3DXF_FILELOAD_FROMMEMORY) {
                auto memory = static_cast<D3DXF_FILELOADMEMORY const *>(source);
                // A null pointer is accepted when dSize is 0, and the parser then sees empty
                // input.
                if (!memory->lpMemory && memory->dSize) return E_POINTER;
                data = memory->lpMemory;
                size = memory->dSize;
            } else {
                return E_INVALIDARG;
            }
            // parse throws on bad input; guarded turns that into an HRESULT, and *enumObject stays
            // null.
            auto doc = platform::xfile::parse(data, size, templates_);
            *enumObject = new XFileEnum(this, std::move(doc));
            return S_OK;
        });
    }

    HRESULT RegisterTemplates(LPCVOID data, SIZE_T size) override {
        if (!data) return E_POINTER;
        return guarded([&] {
            platform::xfile::registerTemplates(data, size, templates_);
            return S_OK;
        });
    }

private:
    // Through the layer's own file calls, so '\' and case-blind paths work as for every game file.
    static HRESULT readFile(char const * path, std::vector<unsigned char> & bytes) {
        HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return D3DXFERR_FILENOTFOUND;
        LARGE_INTEGER size{};
        // The size must be below 2^31 so it fits the DWORD count passed to ReadFile. A 3 GB file
        // fails here with D3DXFERR_BADFILE.
        bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0 && size.QuadPart < (LONGLONG(1) << 31);
        if (ok) {
            bytes.resize(static_cast<size_t>(size.QuadPart));
            DWORD got = 0;
            // An empty file skips ReadFile, and a short read counts as failure.
            ok = bytes.empty() || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) &&
                                   got == bytes.size());
        }
        // Every path that opened the handle reaches this close.
        CloseHandle(file);
        return ok ? S_OK : D3DXFERR_BADFILE;
    }

    platform::xfile::TemplateSet templates_;
};

// Every data object, including children made by GetChild, takes its own reference on the same
// enumerator. The enumerator therefore outlives all of its objects.
XFileData::XFileData(XFileEnum * owner, std::shared_ptr<Document const> doc, Object::Child child)
    : owner_(owner), doc_(std::move(doc)), child_(child) {
    owner_->AddRef();
}

XFileData::~XFileData() { owner_->Release(); }

// Nested children return the enumerator that produced the root, with a new reference the caller
// must release.
HRESULT XFileData::GetEnum(ID3DXFileEnumObject ** enumObject) {
    if (!enumObject) return E_POINTER;
    owner_->AddRef();
    *enumObject = owner_;
    return S_OK;
}

HRESULT XFileData::GetChild(SIZE_T index, ID3DXFileData ** data) {
    if (!data) return E_POINTER;
    *data = nullptr;
    if (index >= child_.object->children.size()) return D3DXFERR_NOMOREOBJECTS;
    // The child shares this object's owner and document, so it stays valid after this object is
    // released.
    return guarded([&] {
        *data = new XFileData(owner_, doc_, child_.object->children[index]);
        return S_OK;
    });
}

XFileEnum::XFileEnum(XFile * file, std::shared_ptr<Document const> doc) : file_(file), doc_(std::move(doc)) {
    file_->AddRef();
}

XFileEnum::~XFileEnum() { file_->Release(); }

HRESULT XFileEnum::GetFile(ID3DXFile ** file) {
    if (!file) return E_POINTER;
    file_->AddRef();
    *file = file_;
    return S_OK;
}

}  // namespace

// On allocation failure *file stays null and E_OUTOFMEMORY is returned.
HRESULT WINAPI D3DXFileCreate(ID3DXFile ** file) {
    if (!file) return E_POINTER;
    *file = nullptr;
    try {
        *file = new XFile();
    } catch (std::bad_alloc const &) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}
