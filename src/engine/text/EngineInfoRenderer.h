#pragma once
// Text labels at world points, projected through the camera, on numbered
// channels that the game shows or hides. Every channel starts hidden.
//
// A frame of labels: beginFrame, registerPointLabel as often as needed,
// renderAfterAll, endFrame.
#include <d3dx9math.h>

#include <string>
#include <vector>

class CCamera;
class CTextRenderer;

class CEngineInfoRenderer {
public:
    // At most this many labels are queued per frame.
    static unsigned const maxLabels = 1024;

    CEngineInfoRenderer(CCamera const & camera, CTextRenderer & renderer, int channelCount);
    virtual ~CEngineInfoRenderer() = default;

    // Empties the queue.
    virtual void beginFrame();
    virtual void endFrame() {}

    // Queued only while its channel is shown and the queue has room.
    void registerPointLabel(D3DXVECTOR3 const & position, std::string const & text, int channel,
                            unsigned long colour);
    // Drawn at once, whatever the channels.
    void renderPointLabelAt(D3DXVECTOR3 const & position, std::string const & text, unsigned long colour);
    // The queued labels whose channel is shown now, in queue order.
    void renderAfterAll();

    // Channels outside 0 .. channelCount - 1 are ignored, and never shown.
    void setPointLabelChannelVisibility(bool visible, int channel);
    bool isPointLabelChannelVisible(int channel) const;

private:
    struct SLabel {
        int x;
        int y;
        std::string text;
        int channel;
        unsigned long colour;
    };

    // Screen pixels of a world point in the device's viewport (its origin not added).
    void project(D3DXVECTOR3 const & position, int & x, int & y) const;

    CCamera const & mCamera;
    CTextRenderer & mRenderer;
    std::vector<SLabel> mLabels;
    std::vector<bool> mChannels;
    int mChannelCount;
};
