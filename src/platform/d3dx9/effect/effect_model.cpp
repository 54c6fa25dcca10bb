// Parameter trees of effects.
#include "d3dx9/effect/effect_model.h"

#include <cmath>
#include <cstring>

namespace platform {
namespace d3dx9 {
namespace effect {

Parameter::~Parameter() {
    if (texture) texture->Release();
}

UINT Parameter::byteSize() const {
    if (!isLeaf()) {
        UINT total = 0;
        for (auto const & child : children) total += child->byteSize();
        return total;
    }
    if (isNumeric()) return componentCount() * 4;
    return static_cast<UINT>(sizeof(void *));
}

void Parameter::setTexture(IDirect3DBaseTexture9 * value) {
    if (value) value->AddRef();
    if (texture) texture->Release();
    texture = value;
}

void Parameter::collectLeaves(std::vector<Parameter *> & out) {
    if (isLeaf()) {
        out.push_back(this);
        return;
    }
    for (auto & child : children) child->collectLeaves(out);
}

bool Parameter::sameLayout(Parameter const & other) const {
    if (cls != other.cls || type != other.type || rows != other.rows || columns != other.columns ||
        elements != other.elements || children.size() != other.children.size())
        return false;
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i]->name != other.children[i]->name) return false;
        if (!children[i]->sameLayout(*other.children[i])) return false;
    }
    return true;
}

DWORD storeFloat(D3DXPARAMETER_TYPE type, float value) {
    DWORD stored = 0;
    if (type == D3DXPT_FLOAT) {
        std::memcpy(&stored, &value, sizeof(stored));
    } else if (type == D3DXPT_BOOL) {
        stored = value != 0.0f ? TRUE : FALSE;
    } else {
        // Out-of-range and NaN values clamp rather than overflow the conversion.
        double v = std::isnan(value) ? 0.0 : static_cast<double>(value);
        v = v < -2147483648.0 ? -2147483648.0 : (v > 2147483647.0 ? 2147483647.0 : v);
        INT i = static_cast<INT>(v);
        std::memcpy(&stored, &i, sizeof(stored));
    }
    return stored;
}

float loadFloat(D3DXPARAMETER_TYPE type, DWORD stored) {
    if (type == D3DXPT_FLOAT) {
        float value;
        std::memcpy(&value, &stored, sizeof(value));
        return value;
    }
    if (type == D3DXPT_BOOL) return stored ? 1.0f : 0.0f;
    INT i;
    std::memcpy(&i, &stored, sizeof(i));
    return static_cast<float>(i);
}

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
