/*
 * Reads frame file names from a list once at construction, then loads each frame on demand from
 * prefix + name.
 */
#include "engine/scene/reanimator/LooseFrameStream.h"

#include "engine/device/LostResetContext.h"
#include "engine/scene/reanimator/FrameImage.h"

#include <istream>

namespace reanimator {

LooseFrameStream::LooseFrameStream(CLostResetContext & context, std::istream & list, std::string const & prefix)
    : mPrefix(prefix), mContext(&context) {
    std::string line;
    while (std::getline(list, line)) {
        // Strips the carriage return of CRLF lists. A line left empty is skipped, so blank lines
        // are not counted as frames.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            mNames.push_back(line);
    }
}

IDirect3DTexture9 * LooseFrameStream::loadImage(int index, D3DXIMAGE_INFO & info) {
    // A negative or past-the-end index gives null without touching the disk.
    if (index < 0 || static_cast<size_t>(index) >= mNames.size())
        return nullptr;
    return frame_image::fromFile(mContext->device(), mPrefix + mNames[index], info);
}

}  // namespace reanimator
