#pragma once
// A scene of the device for the life of the scope: BeginScene now, EndScene
// at its end, also when drawing throws.
#include <d3d9.h>

class CSceneScope {
public:
    explicit CSceneScope(IDirect3DDevice9 & device) : mDevice(device) { mDevice.BeginScene(); }
    ~CSceneScope() { mDevice.EndScene(); }
    CSceneScope(CSceneScope const &) = delete;
    CSceneScope & operator=(CSceneScope const &) = delete;

private:
    IDirect3DDevice9 & mDevice;
};
