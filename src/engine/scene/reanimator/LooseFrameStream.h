#pragma once
// The frames of a movie kept as separate image files, named one a line in a
// list.
#include "engine/scene/reanimator/FrameImage.h"

#include <iosfwd>
#include <string>
#include <vector>

class CLostResetContext;

namespace reanimator {

class LooseFrameStream : public ImageFrameStream {
public:
    // Reads the list to its end: every non-empty line names one image,
    // found at prefix + name. A '\r' ending a line is not part of the name.
    LooseFrameStream(CLostResetContext & context, std::istream & list, std::string const & prefix);

    unsigned getFrameCount() const override { return static_cast<unsigned>(mNames.size()); }

    std::vector<std::string> const & getNames() const { return mNames; }

protected:
    IDirect3DTexture9 * loadImage(int index, D3DXIMAGE_INFO & info) override;

private:
    std::vector<std::string> mNames;
    std::string mPrefix;
    CLostResetContext * mContext;
};

}  // namespace reanimator
