// Shader profiles of a device, from its capabilities.
#include "d3dx9/effect/effect_failures.h"

#include <cstring>

namespace {

// What a version-2 pixel shader unit offers beyond 2.0.
constexpr DWORD kProfileACaps = D3DPS20CAPS_ARBITRARYSWIZZLE | D3DPS20CAPS_GRADIENTINSTRUCTIONS |
                                D3DPS20CAPS_PREDICATION | D3DPS20CAPS_NODEPENDENTREADLIMIT |
                                D3DPS20CAPS_NOTEXINSTRUCTIONLIMIT;

char const * pixelProfile(D3DCAPS9 const & caps) {
    DWORD version = caps.PixelShaderVersion;
    // A pixel shader version token carries 0xFFFF in its high word; any other value means the
    // device reports no usable pixel shader version, so no profile is returned.
    if ((version & 0xFFFF0000u) != 0xFFFF0000u) return nullptr;
    DWORD major = D3DSHADER_VERSION_MAJOR(version), minor = D3DSHADER_VERSION_MINOR(version);
    // Any major version of 3 or above reports ps_3_0, whatever its minor version.
    if (major >= 3) return "ps_3_0";
    if (major == 2) {
        D3DPSHADERCAPS2_0 const & ps = caps.PS20Caps;
        // ps_2_a is tested first, so a 2.x unit that meets both the ps_2_a and ps_2_b requirements
        // reports ps_2_a. ps_2_a needs all five extra caps, 22 temporaries and 512 instruction
        // slots.
        if ((ps.Caps & kProfileACaps) == kProfileACaps && ps.NumTemps >= 22 && ps.NumInstructionSlots >= 512)
            return "ps_2_a";
        // ps_2_b needs only the texture-instruction-limit cap, but 32 temporaries and 512 slots. A
        // 2.x unit meeting neither reports plain ps_2_0.
        if ((ps.Caps & D3DPS20CAPS_NOTEXINSTRUCTIONLIMIT) && ps.NumTemps >= 32 && ps.NumInstructionSlots >= 512)
            return "ps_2_b";
        return "ps_2_0";
    }
    if (major == 1) {
        // Index 0 repeats ps_1_1, so a 1.0 unit reports ps_1_1. Minor versions above 4 are clamped
        // to ps_1_4.
        static char const * const names[] = {"ps_1_1", "ps_1_1", "ps_1_2", "ps_1_3", "ps_1_4"};
        return names[minor > 4 ? 4 : minor];
    }
    return nullptr;
}

// Order of pixel profiles; 2_a and 2_b are side by side.
int pixelRank(char const * profile) {
    // The index is the rank. Names not in the table, such as ps_1_0, rank -1.
    static char const * const order[] = {"ps_1_1", "ps_1_2", "ps_1_3", "ps_1_4", "ps_2_0", "ps_2_a", "ps_2_b", "ps_3_0"};
    for (int i = 0; i < 8; ++i)
        if (std::strcmp(order[i], profile) == 0) return i;
    return -1;
}

}  // namespace

namespace platform {
namespace d3dx9 {
namespace effect {

// Names starting with "ps_" are compared by rank against the device's own profile. Any other name
// is treated as a vertex profile and checked against the vertex shader version. A null device or a
// failed caps query makes every profile unsupported.
bool profileSupported(IDirect3DDevice9 * device, std::string const & profile) {
    D3DCAPS9 caps{};
    if (!device || FAILED(device->GetDeviceCaps(&caps))) return false;
    if (profile.compare(0, 3, "ps_") == 0) {
        char const * own = pixelProfile(caps);
        int want = pixelRank(profile.c_str());
        if (!own || want < 0) return false;
        int have = pixelRank(own);
        if (want == have) return true;
        // ps_2_a (rank 5) and ps_2_b (rank 6) do not include each other. For example, a ps_2_b
        // device rejects ps_2_a, accepts ps_2_0 (rank 4), and a ps_3_0 device (rank 7) accepts
        // both.
        bool sideBySide = (want == 5 && have == 6) || (want == 6 && have == 5);
        return want < have && !sideBySide;
    }
    DWORD version = caps.VertexShaderVersion;
    // A vertex shader version token carries 0xFFFE in its high word.
    if ((version & 0xFFFF0000u) != 0xFFFE0000u) return false;
    DWORD major = D3DSHADER_VERSION_MAJOR(version);
    if (profile == "vs_1_1") return major >= 1;
    if (profile == "vs_2_0") return major >= 2;
    if (profile == "vs_2_a") {
        D3DVSHADERCAPS2_0 const & vs = caps.VS20Caps;
        // Any 3.x unit satisfies vs_2_a. A 2.x unit needs predication, at least 13 temporaries and
        // a dynamic flow control depth of at least 24.
        return major >= 3 || (major == 2 && (vs.Caps & D3DVS20CAPS_PREDICATION) && vs.NumTemps >= 13 &&
                              vs.DynamicFlowControlDepth >= 24);
    }
    if (profile == "vs_3_0") return major >= 3;
    // Vertex names other than the four above, and malformed names, are unsupported.
    return false;
}

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform

// Returns null for a null device, a failed caps query or a device with no pixel shader. Otherwise
// the result is a string literal, so the pointer stays valid indefinitely.
LPCSTR WINAPI D3DXGetPixelShaderProfile(LPDIRECT3DDEVICE9 device) {
    D3DCAPS9 caps{};
    if (!device || FAILED(device->GetDeviceCaps(&caps))) return nullptr;
    return pixelProfile(caps);
}
