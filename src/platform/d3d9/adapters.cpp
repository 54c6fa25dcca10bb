// The adapter description behind Direct3DCreate9 and the window client size.
#include "platform/testing/d3d9.h"

#include <mutex>

namespace platform {
namespace testing {
namespace d3d9 {

namespace {

// The shared test configuration: the list of adapters and an optional client-size callback, both
// guarded by lock.
struct Settings {
    std::mutex lock;
    // The list starts as a single default adapter, the same state resetAdapters restores.
    std::vector<AdapterDescription> adapters{defaultAdapter()};
    // Left empty, clientSizeOf asks the real window.
    std::function<SIZE(HWND)> clientSize;
};

Settings & settings() {
    // Allocated once and never deleted, so calls made while other statics are being destroyed at
    // exit still find it.
    static Settings * instance = new Settings;
    return *instance;
}

}  // namespace

D3DCAPS9 defaultCaps() {
    // Every field starts at zero, so any capability not set below reads as absent.
    D3DCAPS9 caps{};
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.Caps2 = D3DCAPS2_FULLSCREENGAMMA | D3DCAPS2_CANMANAGERESOURCE | D3DCAPS2_DYNAMICTEXTURES |
                 D3DCAPS2_CANAUTOGENMIPMAP;
    caps.Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD | D3DCAPS3_COPY_TO_VIDMEM | D3DCAPS3_COPY_TO_SYSTEMMEM;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO |
                                 D3DPRESENT_INTERVAL_THREE | D3DPRESENT_INTERVAL_FOUR;
    caps.CursorCaps = D3DCURSORCAPS_COLOR;
    caps.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_EXECUTEVIDEOMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                   D3DDEVCAPS_TLVERTEXVIDEOMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX |
                   D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 | D3DDEVCAPS_DRAWPRIMITIVES2EX |
                   D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_PUREDEVICE;
    caps.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                             D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_CLIPTLVERTS | D3DPMISCCAPS_TSSARGTEMP |
                             D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_SEPARATEALPHABLEND;
    caps.RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX |
                      D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_FOGRANGE |
                      D3DPRASTERCAPS_ANISOTROPY | D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_ZFOG |
                      D3DPRASTERCAPS_SCISSORTEST | D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS | D3DPRASTERCAPS_DEPTHBIAS;
    caps.ZCmpCaps = caps.AlphaCmpCaps = 0xFF;
    caps.SrcBlendCaps = caps.DestBlendCaps = 0x3FFF;
    caps.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB |
                     D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_FOGGOURAUD;
    caps.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                       D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
    caps.TextureFilterCaps = caps.CubeTextureFilterCaps =
        D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC |
        D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
        D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    caps.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                              D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV | D3DPTADDRESSCAPS_MIRRORONCE;
    caps.LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP |
                    D3DLINECAPS_FOG;
    // Textures up to 4096 on each side, with an aspect ratio up to 4096.
    caps.MaxTextureWidth = caps.MaxTextureHeight = 4096;
    caps.MaxVolumeExtent = 512;
    caps.MaxTextureRepeat = 8192;
    caps.MaxTextureAspectRatio = 4096;
    caps.MaxAnisotropy = 16;
    caps.MaxVertexW = 1e10f;
    caps.GuardBandLeft = caps.GuardBandTop = -1e8f;
    caps.GuardBandRight = caps.GuardBandBottom = 1e8f;
    caps.StencilCaps = 0x1FF;
    // In D3D9 the low bits of FVFCaps hold the number of texture coordinate sets, here 8, and
    // D3DFVFCAPS_PSIZE is or-ed on top.
    caps.FVFCaps = 8 | D3DFVFCAPS_PSIZE;
    caps.TextureOpCaps = 0x03FFFFFF;
    caps.MaxTextureBlendStages = 8;
    caps.MaxSimultaneousTextures = 8;
    caps.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                                D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    caps.MaxActiveLights = 8;
    caps.MaxUserClipPlanes = 6;
    caps.MaxVertexBlendMatrices = 4;
    caps.MaxVertexBlendMatrixIndex = 0;
    caps.MaxPointSize = 256.0f;
    caps.MaxPrimitiveCount = 0xFFFFF;
    caps.MaxVertexIndex = 0xFFFFFF;
    caps.MaxStreams = 16;
    caps.MaxStreamStride = 255;
    // Shader model 2.0 for both vertex and pixel shaders, which VS20Caps and PS20Caps below
    // describe.
    caps.VertexShaderVersion = D3DVS_VERSION(2, 0);
    caps.MaxVertexShaderConst = 256;
    caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
    caps.PixelShader1xMaxValue = 8.0f;
    caps.DevCaps2 = D3DDEVCAPS2_STREAMOFFSET | D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES;
    caps.MasterAdapterOrdinal = 0;
    caps.AdapterOrdinalInGroup = 0;
    caps.NumberOfAdaptersInGroup = 1;
    caps.DeclTypes = D3DDTCAPS_UBYTE4 | D3DDTCAPS_UBYTE4N | D3DDTCAPS_SHORT2N | D3DDTCAPS_SHORT4N;
    caps.NumSimultaneousRTs = 1;
    caps.StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                                 D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    // The fields are Caps, DynamicFlowControlDepth, NumTemps and StaticFlowControlDepth: 12
    // temporaries and a static flow-control depth of 1.
    caps.VS20Caps = {0, 0, 12, 1};
    // The fifth field is NumInstructionSlots, and its 96 matches MaxPShaderInstructionsExecuted.
    caps.PS20Caps = {0, 0, 12, 0, 96};
    caps.MaxVShaderInstructionsExecuted = 65535;
    caps.MaxPShaderInstructionsExecuted = 96;
    return caps;
}

AdapterDescription defaultAdapter() {
    AdapterDescription adapter;
    adapter.driver = "refdev.dll";
    adapter.description = "Reference Display Adapter";
    adapter.deviceName = "\\\\.\\DISPLAY1";
    adapter.vendorId = 0x1234;
    adapter.deviceId = 0x0001;
    adapter.driverVersion.QuadPart = 0x0006000E000A0001LL;
    adapter.deviceIdentifier = {0x5d3d9f00, 0x7a1e, 0x4c0b, {0x9e, 0x11, 0x5a, 0x3d, 0x39, 0xad, 0x00, 0x01}};
    adapter.monitor = reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(0x10001));
    // The desktop mode, 1024 x 768 at 60 Hz, is also one of the listed display modes.
    adapter.desktopMode = {1024, 768, 60, D3DFMT_X8R8G8B8};
    static const UINT sizes[][2] = {{640, 480},   {800, 600},   {1024, 768},  {1152, 864}, {1280, 720},
                                    {1280, 768},  {1280, 800},  {1280, 960},  {1280, 1024}, {1360, 768},
                                    {1440, 900},  {1600, 900},  {1600, 1200}, {1680, 1050}, {1920, 1080}};
    // There are 15 sizes in each of 2 formats, which gives 30 modes, all at 60 Hz, with every
    // X8R8G8B8 mode listed before any R5G6B5 mode.
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
        for (auto const & size : sizes) adapter.modes.push_back({size[0], size[1], 60, format});
    // The adapter has one device description, HAL, whose caps are defaultCaps.
    DeviceDescription hal;
    hal.type = D3DDEVTYPE_HAL;
    hal.caps = defaultCaps();
    adapter.devices.push_back(hal);
    adapter.backBufferFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
    adapter.depthStencilFormats = {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16};
    adapter.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,  D3DFMT_X1R5G5B5,
                              D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8,       D3DFMT_L8,
                              D3DFMT_A8L8,     D3DFMT_V8U8,     D3DFMT_R32F,     D3DFMT_A16B16G16R16F,
                              D3DFMT_DXT1,     D3DFMT_DXT2,     D3DFMT_DXT3,     D3DFMT_DXT4,
                              D3DFMT_DXT5};
    adapter.renderTargetFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
                                   D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_R32F};
    adapter.blendableFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
                                D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4};
    // There are three multisample entries, one of each listed type.
    adapter.multiSampleTypes = {{D3DMULTISAMPLE_NONMASKABLE, 4, {}}, {D3DMULTISAMPLE_2_SAMPLES, 1, {}},
                                {D3DMULTISAMPLE_4_SAMPLES, 1, {}}};
    return adapter;
}

// The vector is taken by value and moved in under the lock, so the caller's copy is made outside
// the lock.
void setAdapters(std::vector<AdapterDescription> adapters) {
    std::lock_guard<std::mutex> guard(settings().lock);
    settings().adapters = std::move(adapters);
}

// The reference refers to the stored vector itself, so what it shows changes after a later
// setAdapters or resetAdapters.
std::vector<AdapterDescription> const & adapters() { return settings().adapters; }

// This restores the single default adapter that the settings start with.
void resetAdapters() { setAdapters({defaultAdapter()}); }

void setClientSizeSource(std::function<SIZE(HWND)> source) {
    std::lock_guard<std::mutex> guard(settings().lock);
    settings().clientSize = std::move(source);
}

SIZE clientSizeOf(HWND window) {
    std::function<SIZE(HWND)> source;
    {
        std::lock_guard<std::mutex> guard(settings().lock);
        // The callback is copied under the lock and called after the lock is released, so the
        // callback may call setClientSizeSource without deadlocking on the non-recursive mutex.
        source = settings().clientSize;
    }
    if (source) return source(window);
    RECT client;
    // GetClientRect always puts left and top at 0, so right and bottom are the width and height.
    if (GetClientRect(window, &client)) return SIZE{client.right, client.bottom};
    // When the window query fails, the size falls back to 640 x 480.
    return SIZE{640, 480};
}

}  // namespace d3d9
}  // namespace testing
}  // namespace platform
