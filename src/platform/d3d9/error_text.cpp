// Names and descriptions of the result codes that DirectX calls return.
#include <d3d9.h>
#include <dxerr9.h>

namespace {

// One row of the result-code table: the code as an unsigned 32-bit value, its symbolic name and a
// one-line description.
struct ErrorText {
    uint32_t code;
    const char * name;
    const char * description;
};

// Rows are not in numeric order and include success codes such as S_FALSE and D3DOK_NOAUTOGEN,
// whose high bit is clear, alongside failures from the COM, Direct3D, D3DX, X file and DirectSound
// ranges.
const ErrorText kErrors[] = {
    {0x00000000u, "S_OK", "The call succeeded."},
    {0x00000001u, "S_FALSE", "The call succeeded with a negative answer."},
    {0x80004001u, "E_NOTIMPL", "The function is not implemented."},
    {0x80004002u, "E_NOINTERFACE", "The requested interface is not supported."},
    {0x80004003u, "E_POINTER", "An invalid pointer was passed."},
    {0x80004004u, "E_ABORT", "The operation was aborted."},
    {0x80004005u, "E_FAIL", "An undetermined error occurred."},
    {0x8000FFFFu, "E_UNEXPECTED", "A catastrophic failure occurred."},
    {0x80040110u, "CLASS_E_NOAGGREGATION", "The object does not support aggregation."},
    {0x80070002u, "ERROR_FILE_NOT_FOUND", "The system cannot find the file specified."},
    {0x80070003u, "ERROR_PATH_NOT_FOUND", "The system cannot find the path specified."},
    {0x80070005u, "E_ACCESSDENIED", "Access was denied."},
    {0x80070006u, "E_HANDLE", "The handle is invalid."},
    {0x8007000Eu, "E_OUTOFMEMORY", "There is not enough memory to complete the call."},
    {0x80070057u, "E_INVALIDARG", "An invalid parameter was passed."},
    // Direct3D
    {0x88760818u, "D3DERR_WRONGTEXTUREFORMAT", "The pixel format of the texture surface is not valid."},
    {0x88760819u, "D3DERR_UNSUPPORTEDCOLOROPERATION", "The device does not support a specified texture-blending operation for color values."},
    {0x8876081Au, "D3DERR_UNSUPPORTEDCOLORARG", "The device does not support a specified texture-blending argument for color values."},
    {0x8876081Bu, "D3DERR_UNSUPPORTEDALPHAOPERATION", "The device does not support a specified texture-blending operation for the alpha channel."},
    {0x8876081Cu, "D3DERR_UNSUPPORTEDALPHAARG", "The device does not support a specified texture-blending argument for the alpha channel."},
    {0x8876081Du, "D3DERR_TOOMANYOPERATIONS", "The application is requesting more texture-filtering operations than the device supports."},
    {0x8876081Eu, "D3DERR_CONFLICTINGTEXTUREFILTER", "The current texture filters cannot be used together."},
    {0x8876081Fu, "D3DERR_UNSUPPORTEDFACTORVALUE", "The device does not support the specified texture factor value."},
    {0x88760821u, "D3DERR_CONFLICTINGRENDERSTATE", "The currently set render states cannot be used together."},
    {0x88760822u, "D3DERR_UNSUPPORTEDTEXTUREFILTER", "The device does not support the specified texture filter."},
    {0x88760826u, "D3DERR_CONFLICTINGTEXTUREPALETTE", "The current textures cannot be used simultaneously."},
    {0x88760827u, "D3DERR_DRIVERINTERNALERROR", "Internal driver error."},
    {0x88760866u, "D3DERR_NOTFOUND", "The requested item was not found."},
    {0x88760867u, "D3DERR_MOREDATA", "There is more data available than the specified buffer can hold."},
    {0x88760868u, "D3DERR_DEVICELOST", "The device has been lost but cannot be reset at this time."},
    {0x88760869u, "D3DERR_DEVICENOTRESET", "The device has been lost but can be reset at this time."},
    {0x8876086Au, "D3DERR_NOTAVAILABLE", "This device does not support the queried technique."},
    {0x8876017Cu, "D3DERR_OUTOFVIDEOMEMORY", "Direct3D does not have enough display memory to perform the operation."},
    {0x8876086Bu, "D3DERR_INVALIDDEVICE", "The requested device type is not valid."},
    {0x8876086Cu, "D3DERR_INVALIDCALL", "The method call is invalid."},
    {0x8876086Du, "D3DERR_DRIVERINVALIDCALL", "Not used."},
    {0x8876021Cu, "D3DERR_WASSTILLDRAWING", "The previous operation on this surface is still being drawn."},
    {0x0876086Fu, "D3DOK_NOAUTOGEN", "The format does not support automatic mipmap generation."},
    // D3DX
    {0x88760B54u, "D3DXERR_CANNOTMODIFYINDEXBUFFER", "The index buffer cannot be modified."},
    {0x88760B55u, "D3DXERR_INVALIDMESH", "The mesh is invalid."},
    {0x88760B56u, "D3DXERR_CANNOTATTRSORT", "Attribute sort is not supported as an optimization technique."},
    {0x88760B57u, "D3DXERR_SKINNINGNOTSUPPORTED", "Skinning is not supported."},
    {0x88760B58u, "D3DXERR_TOOMANYINFLUENCES", "Too many influences specified."},
    {0x88760B59u, "D3DXERR_INVALIDDATA", "The data is invalid."},
    {0x88760B5Au, "D3DXERR_LOADEDMESHASNODATA", "The mesh has no data."},
    {0x88760B5Bu, "D3DXERR_DUPLICATENAMEDFRAGMENT", "A fragment with that name already exists."},
    {0x88760B5Cu, "D3DXERR_CANNOTREMOVELASTITEM", "The last item cannot be deleted."},
    // X files
    {0x88760384u, "D3DXFERR_BADOBJECT", "The object is invalid."},
    {0x88760385u, "D3DXFERR_BADVALUE", "The parameter is invalid."},
    {0x88760386u, "D3DXFERR_BADTYPE", "The object type is invalid."},
    {0x88760387u, "D3DXFERR_NOTFOUND", "The object was not found."},
    {0x88760388u, "D3DXFERR_NOTDONEYET", "The operation has not completed."},
    {0x88760389u, "D3DXFERR_FILENOTFOUND", "The file was not found."},
    {0x8876038Au, "D3DXFERR_RESOURCENOTFOUND", "The resource was not found."},
    {0x8876038Bu, "D3DXFERR_BADRESOURCE", "The resource is invalid."},
    {0x8876038Cu, "D3DXFERR_BADFILETYPE", "The file is not an X file."},
    {0x8876038Du, "D3DXFERR_BADFILEVERSION", "The file's version is not supported."},
    {0x8876038Eu, "D3DXFERR_BADFILEFLOATSIZE", "The file's floating-point size is not supported."},
    {0x8876038Fu, "D3DXFERR_BADFILE", "The file is invalid."},
    {0x88760390u, "D3DXFERR_PARSEERROR", "The file could not be parsed."},
    {0x88760391u, "D3DXFERR_BADARRAYSIZE", "An array size is invalid."},
    {0x88760392u, "D3DXFERR_BADDATAREFERENCE", "A data reference is invalid."},
    {0x88760393u, "D3DXFERR_NOMOREOBJECTS", "There are no more objects."},
    {0x88760394u, "D3DXFERR_NOMOREDATA", "There is no more data."},
    {0x88760395u, "D3DXFERR_BADCACHEFILE", "The cache file is invalid."},
    // DirectSound
    {0x0878000Au, "DS_NO_VIRTUALIZATION", "The buffer was created, but another 3D algorithm was substituted."},
    {0x8878000Au, "DSERR_ALLOCATED", "The request failed because resources, such as a priority level, were already in use by another caller."},
    {0x8878001Eu, "DSERR_CONTROLUNAVAIL", "The buffer control (volume, pan, and so on) requested by the caller is not available."},
    {0x88780032u, "DSERR_INVALIDCALL", "This function is not valid for the current state of this object."},
    {0x88780046u, "DSERR_PRIOLEVELNEEDED", "A cooperative level of DSSCL_PRIORITY or higher is required."},
    {0x88780064u, "DSERR_BADFORMAT", "The specified wave format is not supported."},
    {0x88780078u, "DSERR_NODRIVER", "No sound driver is available for use."},
    {0x88780082u, "DSERR_ALREADYINITIALIZED", "The object is already initialized."},
    {0x88780096u, "DSERR_BUFFERLOST", "The buffer memory has been lost and must be restored."},
    {0x887800A0u, "DSERR_OTHERAPPHASPRIO", "Another application has a higher priority level."},
    {0x887800AAu, "DSERR_UNINITIALIZED", "The Initialize method has not been called or has not been called successfully."},
    {0x887800B4u, "DSERR_BUFFERTOOSMALL", "The buffer size is not great enough to enable effects processing."},
    {0x887800BEu, "DSERR_DS8_REQUIRED", "A DirectSound object of class CLSID_DirectSound8 or later is required."},
    {0x887800C8u, "DSERR_SENDLOOP", "A circular loop of send effects was detected."},
    {0x887800D2u, "DSERR_BADSENDBUFFERGUID", "The GUID specified in an audiopath file does not match a valid mix-in buffer."},
    {0x887800DCu, "DSERR_FXUNAVAILABLE", "The effects requested could not be found on the system."},
    {0x88781161u, "DSERR_OBJECTNOTFOUND", "The requested object was not found."},
};

// Scans every row because the table is unsorted; the first row with the code wins. The HRESULT is
// cast to uint32_t so a negative failure code compares equal to its hex row, as D3DERR_INVALIDCALL
// does with 0x8876086C.
ErrorText const * lookup(HRESULT hr) {
    for (auto const & entry : kErrors)
        if (entry.code == static_cast<uint32_t>(hr)) return &entry;
    return nullptr;
}

}  // namespace

// Returns the symbolic name from the table, or "Unknown" for any code it lacks; every result is a
// string literal, so it stays valid for the life of the program and must not be freed.
const char * WINAPI DXGetErrorString9A(HRESULT hr) {
    ErrorText const * entry = lookup(hr);
    return entry ? entry->name : "Unknown";
}

// Returns the description from the same row as the name, or "n/a" for a code the table lacks; the
// string is a literal, owned by the program.
const char * WINAPI DXGetErrorDescription9A(HRESULT hr) {
    ErrorText const * entry = lookup(hr);
    return entry ? entry->description : "n/a";
}
