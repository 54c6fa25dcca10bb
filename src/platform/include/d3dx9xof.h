#pragma once
// D3DX X-file reading: ID3DXFile opens text, binary and compressed X files
// (the standard templates built in, templates declared in a file honoured)
// and enumerates their data objects. Lock gives an object's data laid out as
// the binary layout of its template: members packed with no padding, WORD 2
// bytes, DWORD 4, FLOAT 4 (8 in a file of 64-bit floats), DOUBLE 8, STRING a
// `char const *`, nested templates inline.
#include "objbase.h"

typedef DWORD D3DXF_FILELOADOPTIONS;
#define D3DXF_FILELOAD_FROMFILE 0x00L
#define D3DXF_FILELOAD_FROMMEMORY 0x03L

struct D3DXF_FILELOADMEMORY {
    LPCVOID lpMemory;
    SIZE_T dSize;
};

#define _FACD3DXF 0x876
#define D3DXFERR_BADOBJECT MAKE_HRESULT(1, _FACD3DXF, 900)
#define D3DXFERR_BADVALUE MAKE_HRESULT(1, _FACD3DXF, 901)
#define D3DXFERR_BADTYPE MAKE_HRESULT(1, _FACD3DXF, 902)
#define D3DXFERR_NOTFOUND MAKE_HRESULT(1, _FACD3DXF, 903)
#define D3DXFERR_NOTDONEYET MAKE_HRESULT(1, _FACD3DXF, 904)
#define D3DXFERR_FILENOTFOUND MAKE_HRESULT(1, _FACD3DXF, 905)
#define D3DXFERR_RESOURCENOTFOUND MAKE_HRESULT(1, _FACD3DXF, 906)
#define D3DXFERR_BADRESOURCE MAKE_HRESULT(1, _FACD3DXF, 907)
#define D3DXFERR_BADFILETYPE MAKE_HRESULT(1, _FACD3DXF, 908)
#define D3DXFERR_BADFILEVERSION MAKE_HRESULT(1, _FACD3DXF, 909)
#define D3DXFERR_BADFILEFLOATSIZE MAKE_HRESULT(1, _FACD3DXF, 910)
#define D3DXFERR_BADFILE MAKE_HRESULT(1, _FACD3DXF, 911)
#define D3DXFERR_PARSEERROR MAKE_HRESULT(1, _FACD3DXF, 912)
#define D3DXFERR_BADARRAYSIZE MAKE_HRESULT(1, _FACD3DXF, 913)
#define D3DXFERR_BADDATAREFERENCE MAKE_HRESULT(1, _FACD3DXF, 914)
#define D3DXFERR_NOMOREOBJECTS MAKE_HRESULT(1, _FACD3DXF, 915)
#define D3DXFERR_NOMOREDATA MAKE_HRESULT(1, _FACD3DXF, 916)
#define D3DXFERR_BADCACHEFILE MAKE_HRESULT(1, _FACD3DXF, 917)

struct ID3DXFile;
struct ID3DXFileEnumObject;
struct ID3DXFileData;
typedef ID3DXFile * LPD3DXFILE;
typedef ID3DXFileEnumObject * LPD3DXFILEENUMOBJECT;
typedef ID3DXFileData * LPD3DXFILEDATA;

struct ID3DXFile : public IUnknown {
    // source: a file path (char const *) or a D3DXF_FILELOADMEMORY *, after the options.
    virtual HRESULT CreateEnumObject(LPCVOID source, D3DXF_FILELOADOPTIONS options, ID3DXFileEnumObject ** enumObject) = 0;
    // Adds the templates of an X file that holds templates only.
    virtual HRESULT RegisterTemplates(LPCVOID data, SIZE_T size) = 0;

protected:
    ~ID3DXFile() = default;
};

// The top-level data objects of one file.
struct ID3DXFileEnumObject : public IUnknown {
    virtual HRESULT GetFile(ID3DXFile ** file) = 0;
    virtual HRESULT GetChildren(SIZE_T * count) = 0;
    virtual HRESULT GetChild(SIZE_T index, ID3DXFileData ** data) = 0;

protected:
    ~ID3DXFileEnumObject() = default;
};

struct ID3DXFileData : public IUnknown {
    virtual HRESULT GetEnum(ID3DXFileEnumObject ** enumObject) = 0;
    // With a null buffer, the size the name needs (its NUL included; 0 for an unnamed object).
    virtual HRESULT GetName(LPSTR name, SIZE_T * size) = 0;
    // The object's own GUID; all zeros when it has none.
    virtual HRESULT GetId(LPGUID id) = 0;
    virtual HRESULT Lock(SIZE_T * size, LPCVOID * data) = 0;
    virtual HRESULT Unlock() = 0;
    // The id of the object's template.
    virtual HRESULT GetType(GUID * type) = 0;
    // Whether this child stands for a data reference to an object elsewhere in the file.
    virtual BOOL IsReference() = 0;
    virtual HRESULT GetChildren(SIZE_T * count) = 0;
    virtual HRESULT GetChild(SIZE_T index, ID3DXFileData ** data) = 0;

protected:
    ~ID3DXFileData() = default;
};

HRESULT WINAPI D3DXFileCreate(ID3DXFile ** file);
