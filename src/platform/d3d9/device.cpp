/*
 * Runs the device front: it checks and reports each call, keeps the state and the swap chain, and
 * tells the backend of creations, evictions, loss, reset and presents. The swap chain comes from
 * start after construction and again from each successful Reset, which first releases the old
 * chain and restores default state. loss_ moves from None to Lost (lose) to NotReset
 * (makeResettable or a refused Reset) and back to None only through a successful Reset; Present,
 * Reset and TestCooperativeLevel all answer by it. For managed resources the device keeps a
 * video-memory account in which the shares used least recently give way when the budget is
 * exceeded.
 */
#include "d3d9/device.h"
#include "com/ref_counted.h"
#include "d3d9/direct3d.h"
#include "d3d9/formats.h"
#include "d3d9/hooks.h"
#include "win32/desktop_windows.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace platform {
namespace d3d9 {

using testing::d3d9::objectArg;
using testing::d3d9::Op;

Device * deviceOf(IDirect3DDevice9 * device) { return dynamic_cast<Device *>(device); }

namespace {

// The display refreshes a present waits for.
UINT refreshesOf(UINT interval) {
    // D3DPRESENT_INTERVAL_IMMEDIATE and any unknown value give 0, meaning no refresh to wait for.
    switch (interval) {
    case D3DPRESENT_INTERVAL_DEFAULT:
    case D3DPRESENT_INTERVAL_ONE: return 1;
    case D3DPRESENT_INTERVAL_TWO: return 2;
    case D3DPRESENT_INTERVAL_THREE: return 3;
    case D3DPRESENT_INTERVAL_FOUR: return 4;
    default: return 0;
    }
}

}  // namespace

Device::Device(Direct3D * d3d, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
               D3DCAPS9 const & caps, D3DPRESENT_PARAMETERS const & parameters)
    : backend_(chooseBackend()),
      d3d_(d3d),
      adapter_(adapter),
      type_(type),
      focusWindow_(focusWindow),
      behaviorFlags_(behaviorFlags),
      caps_(caps),
      parameters_(parameters) {
    // The Direct3D object is held until the destructor releases it, after giving back any display
    // mode.
    d3d_->AddRef();
    cursor_.visible = false;
    // State gets its defaults here, but the swap chain only comes in start, so a device whose
    // start failed has no targets bound.
    resetState();
}

HRESULT Device::start() {
    // The display mode is taken only once the chain exists; a refused chain leaves the mode as it
    // was.
    HRESULT made = createSwapChain();
    if (FAILED(made)) return made;
    updateDisplayMode();
    return D3D_OK;
}

Device::~Device() {
    // Observers hear of the device going while all of its state is still there.
    if (observed()) tellObservers([&](Observer & o) { o.gone(*this); });
    // Drops the device's own counts on bound objects, the swap chain and the cached FVF
    // declarations; any object left with neither count is destroyed here.
    unbindAll(recordState_);
    unbindAll(state_);
    releaseSwapChain();
    for (auto & entry : fvfDeclarations_) entry.second->unbind();
    fvfDeclarations_.clear();
    // Only a device that went full screen leaves it: one that failed to
    // start never took the mode, and another device may hold it.
    if (d3d_->giveBackDisplayMode(adapter_, this))
        win32::desktop::deviceMode(parameters_.hDeviceWindow ? parameters_.hDeviceWindow : focusWindow_, true, 0, 0, 0);
    d3d_->Release();
}

testing::d3d9::AdapterDescription const & Device::adapterDescription() const { return d3d_->adapter(adapter_); }

void Device::updateDisplayMode() {
    HWND const window = parameters_.hDeviceWindow ? parameters_.hDeviceWindow : focusWindow_;
    // The display change count is recorded so that loseModeTheDisplayDropped reacts only to later
    // changes.
    displayChangesSeen_ = win32::desktop::displayChanges();
    win32::desktop::deviceMode(window, parameters_.Windowed != FALSE, parameters_.BackBufferWidth,
                               parameters_.BackBufferHeight, refreshesOf(parameters_.PresentationInterval));
    if (parameters_.Windowed) {
        d3d_->giveBackDisplayMode(adapter_, this);
        return;
    }
    D3DDISPLAYMODE mode{parameters_.BackBufferWidth, parameters_.BackBufferHeight,
                        parameters_.FullScreen_RefreshRateInHz, displayFormatOf(parameters_.BackBufferFormat)};
    // A refresh rate of 0 takes the highest the adapter lists for that size and format: modes of
    // 800x600 at 60 and 75 give 75, and no matching mode leaves 0.
    if (mode.RefreshRate == 0) {
        for (auto const & m : adapterDescription().modes)
            if (m.Format == mode.Format && m.Width == mode.Width && m.Height == mode.Height)
                mode.RefreshRate = std::max(mode.RefreshRate, m.RefreshRate);
    }
    d3d_->takeDisplayMode(adapter_, this, mode);
}

HRESULT Device::createSwapChain() {
    HRESULT fits = swapChainFits(parameters_);
    if (FAILED(fits)) return fits;
    D3DSURFACE_DESC desc{parameters_.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                         parameters_.MultiSampleType, parameters_.MultiSampleQuality, parameters_.BackBufferWidth,
                         parameters_.BackBufferHeight};
    bool lockable = (parameters_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
    try {
        // Room for every buffer first: a surface is in the list (and given
        // back with it) the moment it exists.
        backBuffers_.reserve(parameters_.BackBufferCount);
        for (UINT i = 0; i < parameters_.BackBufferCount; ++i)
            backBuffers_.push_back(new Surface(this, desc, lockable, false));
        if (parameters_.EnableAutoDepthStencil) {
            D3DSURFACE_DESC depth = desc;
            depth.Format = parameters_.AutoDepthStencilFormat;
            depth.Usage = D3DUSAGE_DEPTHSTENCIL;
            // Only the two lockable depth formats make the automatic depth buffer lockable.
            bool lockableDepth = depth.Format == D3DFMT_D16_LOCKABLE || depth.Format == D3DFMT_D32F_LOCKABLE;
            autoDepthStencil_ = new Surface(this, depth, lockableDepth, false);
        }
        // The chain was counted beside the default pool alone: managed
        // resources make room before the backend takes it.
        giveWay(kKeepNone);
        for (Surface * buffer : backBuffers_) backend_->created(*buffer);
        if (autoDepthStencil_) backend_->created(*autoDepthStencil_);
    } catch (std::bad_alloc const &) {
        releaseSwapChain();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    // The viewport and scissor are written straight into state_ because resetState already ran
    // before this chain was made.
    assignBound(renderTargets_[0], backBuffers_[0]);
    assignBound(depthStencil_, autoDepthStencil_);
    state_.viewport = {0, 0, parameters_.BackBufferWidth, parameters_.BackBufferHeight, 0.0f, 1.0f};
    state_.scissor = {0, 0, static_cast<LONG>(parameters_.BackBufferWidth),
                      static_cast<LONG>(parameters_.BackBufferHeight)};
    return D3D_OK;
}

void Device::releaseSwapChain() {
    // Targets lose their bindings first so that the unbind of each buffer below drops its last
    // count.
    for (auto & target : renderTargets_) assignBound(target, static_cast<Surface *>(nullptr));
    assignBound(depthStencil_, static_cast<Surface *>(nullptr));
    for (Surface * buffer : backBuffers_) buffer->unbind();
    backBuffers_.clear();
    if (autoDepthStencil_) autoDepthStencil_->unbind();
    autoDepthStencil_ = nullptr;
}

void Device::resetState() {
    unbindAll(state_);
    // The defaults depend on whether the chain has an automatic depth buffer.
    state_.setDefaults(parameters_.EnableAutoDepthStencil != FALSE);
    unbindAll(recordState_);
    recording_ = false;
    inScene_ = false;
}

// ---------------------------------------------------------------- IUnknown

HRESULT Device::QueryInterface(REFIID riid, void ** object) {
    return com::queryInterface<IDirect3DDevice9, IID_IDirect3DDevice9>(this, riid, object);
}

// The device counts plain references; each Counted object adds one while the application holds it.
ULONG Device::AddRef() { return ++refs_; }

ULONG Device::Release() {
    // A release past zero answers 0 and deletes nothing.
    if (refs_ == 0) return 0;
    ULONG remaining = --refs_;
    if (remaining == 0) delete this;
    return remaining;
}

// ---------------------------------------------------------------- device status

HRESULT Device::TestCooperativeLevel() {
    // A scripted DEVICELOST or DEVICENOTRESET also sets loss_, so the device stays in that state
    // after the call; other scripted failures only come back.
    HRESULT scripted = scriptedResult(Op::TestCooperativeLevel);
    if (scripted == D3DERR_DEVICELOST) loss_ = Loss::Lost;
    if (scripted == D3DERR_DEVICENOTRESET) loss_ = Loss::NotReset;
    if (FAILED(scripted)) return scripted;
    switch (loss_) {
    case Loss::Lost: return D3DERR_DEVICELOST;
    case Loss::NotReset: return D3DERR_DEVICENOTRESET;
    default: return D3D_OK;
    }
}

void Device::lose() {
    // The backend and observers hear of a loss once; losing an already lost device only clears the
    // scene again.
    if (loss_ == Loss::None) {
        backend_->lost();
        if (observed()) tellObservers([&](Observer & o) { o.lost(*this); });
    }
    loss_ = Loss::Lost;
    inScene_ = false;
}

void Device::makeResettable() {
    // Only a lost device becomes resettable; a device that is not lost stays as it is.
    if (loss_ == Loss::Lost) loss_ = Loss::NotReset;
}

UINT64 Device::defaultPoolBytes() const {
    UINT64 total = 0;
    for (Counted * object : objects_)
        if (!object->share().managed) total += object->videoBytes();
    return total;
}

UINT64 Device::managedVideoBytes() const {
    UINT64 total = 0;
    for (Counted * object : objects_)
        if (object->share().managed && object->share().held) total += object->videoBytes();
    return total;
}

// Unheld managed shares count nothing; held managed shares used before keepFrom may yield, and
// everything else is kept. When the kept part alone exceeds the budget, the call fails without
// evicting anything. With budget 100, kept 60 and two yielding shares of 30 (lastUse 3 and 5), the
// total of 120 evicts the one with lastUse 3, and the remaining 90 fits.
bool Device::giveWay(UINT64 keepFrom) {
    UINT64 const budget = adapterDescription().videoMemoryBytes;
    UINT64 kept = 0, yielding = 0;
    for (Counted * object : objects_) {
        Counted::VideoShare const & share = object->share();
        if (share.managed && !share.held) continue;
        if (share.managed && share.lastUse < keepFrom) yielding += object->videoBytes();
        else kept += object->videoBytes();
    }
    if (kept > budget) return false;
    // Shares go rarely and a handful at a time: a search for the oldest
    // each time allocates nothing, so giving way cannot fail.
    while (kept + yielding > budget) {
        Counted * oldest = nullptr;
        for (Counted * object : objects_) {
            Counted::VideoShare const & share = object->share();
            if (share.managed && share.held && share.lastUse < keepFrom &&
                (!oldest || share.lastUse < oldest->share().lastUse))
                oldest = object;
        }
        // oldest is never null here: kept fits the budget while the total does not, so yielding is
        // above zero and a held managed share older than keepFrom exists.
        yielding -= oldest->videoBytes();
        evict(*oldest);
    }
    return true;
}

bool Device::bringIn(Counted & resource) {
    resource.share().held = true;
    // The resource's own lastUse is not below keepFrom, so it is kept while older shares give way;
    // on failure it is marked unheld again and counts nothing.
    if (giveWay(resource.share().lastUse)) return true;
    resource.share().held = false;
    return false;
}

void Device::evict(Counted & resource) {
    resource.share().held = false;
    backend_->evicted(resource);
}

UINT Device::GetAvailableTextureMem() {
    // What the default pool can still have: managed resources give way to
    // it. Whole megabytes, rounded down so that it never promises more than
    // can be made; the last megabyte in bytes, so that 0 means nothing fits.
    UINT64 budget = adapterDescription().videoMemoryBytes;
    UINT64 used = defaultPoolBytes();
    UINT64 available = used >= budget ? 0 : budget - used;
    // Of 5.5 MiB free it reports 5 MiB; 700,000 bytes free stays exactly 700,000. Above 4 GiB the
    // answer is capped at 0xFFFFFFFF.
    if (available >= (1u << 20)) available = available >> 20 << 20;
    return static_cast<UINT>(std::min<UINT64>(available, 0xFFFFFFFFu));
}

HRESULT Device::EvictManagedResources() {
    // Every held managed share is dropped and the backend is told of each one; they come back at
    // the next draw that reads them.
    for (Counted * object : objects_)
        if (object->share().managed && object->share().held) evict(*object);
    return D3D_OK;
}

HRESULT Device::GetDirect3D(IDirect3D9 ** d3d) {
    if (!d3d) return D3DERR_INVALIDCALL;
    handOut<IDirect3D9>(d3d_, d3d);
    return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9 * caps) {
    if (!caps) return D3DERR_INVALIDCALL;
    *caps = caps_;
    return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE * mode) {
    if (swapChain != 0 || !mode) return D3DERR_INVALIDCALL;
    return d3d_->GetAdapterDisplayMode(adapter_, mode);
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS * parameters) {
    if (!parameters) return D3DERR_INVALIDCALL;
    *parameters = {adapter_, type_, focusWindow_, behaviorFlags_};
    return D3D_OK;
}

size_t Device::liveObjectCount() const {
    size_t n = 0;
    for (Counted * object : objects_)
        if (object->externalCount() > 0) ++n;
    return n;
}

size_t Device::resetBlockingObjectCount() const {
    size_t n = 0;
    for (Counted * object : objects_)
        if (object->externalCount() > 0 && object->blocksReset()) ++n;
    return n;
}

// ---------------------------------------------------------------- cursor

HRESULT Device::SetCursorProperties(UINT xHotSpot, UINT yHotSpot, IDirect3DSurface9 * cursorBitmap) {
    auto * surface = static_cast<Surface *>(cursorBitmap);
    // A cursor must come from an A8R8G8B8 surface, with its hot spot inside that surface.
    if (!ours(surface) || surface->desc().Format != D3DFMT_A8R8G8B8 || xHotSpot >= surface->desc().Width ||
        yHotSpot >= surface->desc().Height)
        return reported({Op::SetCursorProperties, D3DERR_INVALIDCALL, {xHotSpot, yHotSpot, objectArg(cursorBitmap)}});
    UINT width = surface->desc().Width, height = surface->desc().Height;
    cursor_.hotSpotX = xHotSpot;
    cursor_.hotSpotY = yHotSpot;
    cursor_.width = width;
    cursor_.height = height;
    cursor_.pixels.assign(static_cast<size_t>(width) * height, 0);
    // The copy goes row by row because the surface's pitch may exceed width times 4 while
    // cursor_.pixels is packed.
    for (UINT y = 0; y < height; ++y)
        std::memcpy(&cursor_.pixels[static_cast<size_t>(y) * width], surface->bits() + static_cast<size_t>(y) * surface->pitch(),
                    width * sizeof(DWORD));
    report({Op::SetCursorProperties, D3D_OK, {xHotSpot, yHotSpot, width, height}, {},
            {reinterpret_cast<BYTE const *>(cursor_.pixels.data()), cursor_.pixels.size() * sizeof(DWORD)}},
           true);
    return D3D_OK;
}

void Device::SetCursorPosition(int x, int y, DWORD flags) {
    cursor_.x = x;
    cursor_.y = y;
    report({Op::SetCursorPosition, D3D_OK, {x, y, flags}});
}

BOOL Device::ShowCursor(BOOL show) {
    // The cursor starts hidden (set in the constructor), so the first call answers FALSE.
    BOOL previous = cursor_.visible ? TRUE : FALSE;
    cursor_.visible = show != FALSE;
    report({Op::ShowCursor, D3D_OK, {show}});
    return previous;
}

// ---------------------------------------------------------------- reset and present

HRESULT Device::Reset(D3DPRESENT_PARAMETERS * pp) {
    if (!pp) return reported({Op::Reset, D3DERR_INVALIDCALL, {}});
    // A scripted DEVICELOST leaves the device lost; any other scripted failure leaves it waiting
    // for another Reset.
    HRESULT scripted = scriptedResult(Op::Reset);
    if (FAILED(scripted)) {
        loss_ = scripted == D3DERR_DEVICELOST ? Loss::Lost : Loss::NotReset;
        return reported({Op::Reset, scripted, {}});
    }
    // A lost device cannot reset until makeResettable, or a scripted result, moves it to NotReset.
    if (loss_ == Loss::Lost) return reported({Op::Reset, D3DERR_DEVICELOST, {}});
    // The application must let go of default-pool objects first; a refused
    // Reset leaves the device waiting for another one.
    if (resetBlockingObjectCount() > 0) {
        loss_ = Loss::NotReset;
        return reported({Op::Reset, D3DERR_INVALIDCALL, {}});
    }
    // The parameters are completed on a copy, and the application's structure is written only once
    // the new chain is known to fit.
    D3DPRESENT_PARAMETERS completed = *pp;
    HRESULT hr = d3d_->completePresentParameters(adapter_, type_, focusWindow_, completed);
    if (SUCCEEDED(hr)) hr = swapChainFits(completed);
    if (FAILED(hr)) {
        loss_ = Loss::NotReset;
        return reported({Op::Reset, hr, {}});
    }
    *pp = completed;
    // The old chain goes before parameters_ changes, because resetState and createSwapChain read
    // the new parameters.
    releaseSwapChain();
    parameters_ = completed;
    resetState();
    hr = createSwapChain();
    if (FAILED(hr)) {
        // No swap chain until a Reset that can have one.
        loss_ = Loss::NotReset;
        return reported({Op::Reset, hr, {}});
    }
    updateDisplayMode();
    // Only a complete success clears the loss and tells the backend and the observers.
    loss_ = Loss::None;
    backend_->reset();
    if (observed()) tellObservers([&](Observer & o) { o.reset(*this); });
    return reported({Op::Reset, D3D_OK, {completed.BackBufferWidth, completed.BackBufferHeight,
                                    completed.BackBufferFormat, completed.Windowed}});
}

void Device::loseModeTheDisplayDropped() {
    // After a display change, a full-screen device whose mode the display no longer has is lost
    // and made resettable at once.
    if (parameters_.Windowed || loss_ != Loss::None) return;
    unsigned const changes = win32::desktop::displayChanges();
    if (changes == displayChangesSeen_) return;
    displayChangesSeen_ = changes;
    D3DDISPLAYMODE const mode{parameters_.BackBufferWidth, parameters_.BackBufferHeight,
                              parameters_.FullScreen_RefreshRateInHz, displayFormatOf(parameters_.BackBufferFormat)};
    if (d3d_->displayHas(adapter_, mode)) return;
    lose();
    makeResettable();  // the display has its new mode already
}

HWND Device::presentWindow(HWND override) const {
    // The override window wins, then the device window, then the focus window.
    if (override) return override;
    return parameters_.hDeviceWindow ? parameters_.hDeviceWindow : focusWindow_;
}

HRESULT Device::Present(const RECT * sourceRect, const RECT * destRect, HWND destWindowOverride,
                        const void * dirtyRegion) {
    HRESULT scripted = scriptedResult(Op::Present);
    if (scripted == D3DERR_DEVICELOST) lose();
    if (FAILED(scripted)) return reported({Op::Present, scripted, {}});
    // Rectangles and dirty regions belong to copying swap chains only; the
    // whole frame is shown all the same.
    bool parts = sourceRect || destRect || dirtyRegion;
    // Present is refused inside a scene; rectangles and dirty regions are refused unless the swap
    // effect is COPY.
    if (inScene_ || (parts && parameters_.SwapEffect != D3DSWAPEFFECT_COPY))
        return reported({Op::Present, D3DERR_INVALIDCALL, {}});
    // The display is checked before the loss state, so a dropped mode makes this same Present
    // report DEVICELOST.
    loseModeTheDisplayDropped();
    if (loss_ != Loss::None) return reported({Op::Present, D3DERR_DEVICELOST, {}});
    // Back buffer 0 is always the one shown; when the backend fails, no present is counted and
    // observers hear nothing.
    HRESULT shown = backend_->present(*backBuffers_[0], presentWindow(destWindowOverride));
    if (FAILED(shown)) return reported({Op::Present, shown, {}});
    report({Op::Present, D3D_OK, {}});
    countPresent();
    if (observed()) tellObservers([&](Observer & o) { o.presented(*this); });
    return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE, IDirect3DSurface9 ** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // Only swap chain 0 exists; the output is left null on refusal.
    if (swapChain != 0 || backBuffer >= backBuffers_.size()) return D3DERR_INVALIDCALL;
    handOut<IDirect3DSurface9>(backBuffers_[backBuffer], surface);
    return D3D_OK;
}

// ---------------------------------------------------------------- targets and scenes

HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9 * renderTarget) {
    auto * surface = static_cast<Surface *>(renderTarget);
    // The index must be below both the caps' target count and kMaxRenderTargets (with
    // NumSimultaneousRTs 4, index 4 is refused). Target 0 cannot be unset, and a surface must be a
    // render target of this device.
    if (index >= std::min<DWORD>(caps_.NumSimultaneousRTs, kMaxRenderTargets) || (index == 0 && !surface) ||
        (surface && (!(surface->desc().Usage & D3DUSAGE_RENDERTARGET) || surface->owner() != this)))
        return reported({Op::SetRenderTarget, D3DERR_INVALIDCALL, {index, objectArg(renderTarget)}});
    assignBound(renderTargets_[index], surface);
    if (index == 0) {
        // A new first target resets the viewport and the scissor rectangle to its size.
        UINT width = surface->desc().Width, height = surface->desc().Height;
        // The device's own, even while a state block records.
        D3DVIEWPORT9 viewport{0, 0, width, height, 0.0f, 1.0f};
        RECT scissor{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
        applyToDevice({StateChange::Kind::Viewport, 0, 0, &viewport});
        applyToDevice({StateChange::Kind::Scissor, 0, 0, &scissor});
    }
    return reported({Op::SetRenderTarget, D3D_OK, {index, objectArg(renderTarget)}});
}

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9 ** renderTarget) {
    if (!renderTarget) return D3DERR_INVALIDCALL;
    *renderTarget = nullptr;
    if (index >= std::min<DWORD>(caps_.NumSimultaneousRTs, kMaxRenderTargets)) return D3DERR_INVALIDCALL;
    // An unbound target answers NOTFOUND with the output left null.
    if (!renderTargets_[index]) return D3DERR_NOTFOUND;
    handOut<IDirect3DSurface9>(renderTargets_[index], renderTarget);
    return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9 * newZStencil) {
    auto * surface = static_cast<Surface *>(newZStencil);
    // Null is allowed and leaves no depth buffer bound.
    if (surface && (!(surface->desc().Usage & D3DUSAGE_DEPTHSTENCIL) || surface->owner() != this))
        return reported({Op::SetDepthStencilSurface, D3DERR_INVALIDCALL, {objectArg(newZStencil)}});
    assignBound(depthStencil_, surface);
    return reported({Op::SetDepthStencilSurface, D3D_OK, {objectArg(newZStencil)}});
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9 ** zStencilSurface) {
    if (!zStencilSurface) return D3DERR_INVALIDCALL;
    *zStencilSurface = nullptr;
    if (!depthStencil_) return D3DERR_NOTFOUND;
    handOut<IDirect3DSurface9>(depthStencil_, zStencilSurface);
    return D3D_OK;
}

HRESULT Device::BeginScene() {
    // Scenes do not nest; lose also ends an open scene.
    if (inScene_) return reported({Op::BeginScene, D3DERR_INVALIDCALL, {}});
    inScene_ = true;
    return reported({Op::BeginScene, D3D_OK, {}});
}

HRESULT Device::EndScene() {
    if (!inScene_) return reported({Op::EndScene, D3DERR_INVALIDCALL, {}});
    inScene_ = false;
    return reported({Op::EndScene, D3D_OK, {}});
}

}  // namespace d3d9
}  // namespace platform
