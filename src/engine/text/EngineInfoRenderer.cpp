/*
 * Projects world points into viewport pixels through the camera's view-projection matrix and draws
 * them as screen text through CTextRenderer. A registered label gets its pixel position when it is
 * registered and is queued, and renderAfterAll later draws the queued labels whose channel is
 * visible at that moment. Channel visibility is a vector of flags sized once at construction.
 */
#include "engine/text/EngineInfoRenderer.h"

#include "engine/geometry/Camera.h"
#include "engine/text/TextRenderer.h"

#include <algorithm>

namespace {

// Truncation to int of a pixel coordinate; points far off screen (behind
// the camera, at infinity) are pinned to the int range.
int toPixel(float value) {
    // NaN is the only value unequal to itself, and casting NaN or an out-of-range float to int is
    // undefined, so NaN becomes 0 and everything else is clamped first.
    if (!(value == value)) return 0;
    // 2147483520 is 2^31 - 128, since floats near 2^31 are 128 apart, so the clamped value always
    // fits in an int.
    float const limit = 2147483520.0f;  // the largest float below 2^31
    return static_cast<int>(std::max(-limit, std::min(limit, value)));
}

}  // namespace

// A negative channelCount becomes zero channels, which keeps the vector size and mChannelCount
// equal and every channel index out of range.
CEngineInfoRenderer::CEngineInfoRenderer(CCamera const & camera, CTextRenderer & renderer, int channelCount)
    : mCamera(camera), mRenderer(renderer), mChannels(std::max(channelCount, 0), false),
      mChannelCount(std::max(channelCount, 0)) {
    // With room for maxLabels reserved, the pushes in registerPointLabel never reallocate, because
    // that method stops at the cap.
    mLabels.reserve(maxLabels);
}

void CEngineInfoRenderer::beginFrame() { mLabels.clear(); }

void CEngineInfoRenderer::project(D3DXVECTOR3 const & position, int & x, int & y) const {
    D3DXVECTOR3 p;
    D3DXVec3TransformCoord(&p, &position, &mCamera.getViewProjectionMatrix());
    D3DVIEWPORT9 viewport{};
    mRenderer.getDevice()->GetViewport(&viewport);
    float const w = static_cast<float>(viewport.Width);
    float const h = static_cast<float>(viewport.Height);
    // NDC x from -1 to 1 maps to 0 to w, so with w = 800 a point at p.x = 0 lands on pixel 400; y
    // is flipped so that p.y = 1 is the top row and -1 is row h.
    x = toPixel((p.x + 1.0f) * w * 0.5f);
    y = toPixel(h * 0.5f - 0.5f * h * p.y);
}

void CEngineInfoRenderer::registerPointLabel(D3DXVECTOR3 const & position, std::string const & text, int channel,
                                             unsigned long colour) {
    // Visibility is checked here and again in renderAfterAll, so a channel hidden between the two
    // calls drops its queued labels from the output.
    if (!isPointLabelChannelVisible(channel) || mLabels.size() >= maxLabels) return;
    SLabel label;
    // The position is fixed now, so a camera moved before renderAfterAll does not move the label.
    project(position, label.x, label.y);
    label.text = text;
    label.channel = channel;
    label.colour = colour;
    mLabels.push_back(label);
}

void CEngineInfoRenderer::renderPointLabelAt(D3DXVECTOR3 const & position, std::string const & text,
                                             unsigned long colour) {
    int x, y;
    project(position, x, y);
    mRenderer.renderScreenText(x, y, text, colour);
}

void CEngineInfoRenderer::renderAfterAll() {
    for (SLabel const & label : mLabels) {
        // A label whose channel was shown at registration but hidden since is kept in the queue
        // but not drawn.
        if (isPointLabelChannelVisible(label.channel))
            mRenderer.renderScreenText(label.x, label.y, label.text, label.colour);
    }
}

void CEngineInfoRenderer::setPointLabelChannelVisibility(bool visible, int channel) {
    if (channel < 0 || channel >= mChannelCount) return;
    mChannels[channel] = visible;
}

bool CEngineInfoRenderer::isPointLabelChannelVisible(int channel) const {
    return channel >= 0 && channel < mChannelCount && mChannels[channel];
}
