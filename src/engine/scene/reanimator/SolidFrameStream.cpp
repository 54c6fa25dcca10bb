/*
 * Reads the frames of one packed movie file through a file view. Its frame table is parsed once at
 * construction, and each frame's image is decoded from the mapped bytes when it is asked for.
 * Without a table the stream has no frames.
 */
#include "engine/scene/reanimator/SolidFrameStream.h"

#include "engine/console/Console.h"
#include "engine/device/LostResetContext.h"
#include "engine/scene/reanimator/FrameImage.h"

#include <stdexcept>

namespace reanimator {

SolidFrameStream::SolidFrameStream(CLostResetContext & context, std::string const & path)
    : mFile(path.c_str()), mContext(&context) {
    if (!mFile.good())
        return;
    try {
        mTable.reset(new PackedMovieTable(mFile.getPointer(), mFile.getFileSize()));
    } catch (std::runtime_error const & e) {
        con::getChannel("error") << "'" << path << "': " << e.what() << con::endl;
    }
}

SolidFrameStream::~SolidFrameStream() {}

unsigned SolidFrameStream::getFrameCount() const {
    return mTable ? mTable->getFrameCount() : 0;
}

IDirect3DTexture9 * SolidFrameStream::loadImage(int index, D3DXIMAGE_INFO & info) {
    char const * image = nullptr;
    unsigned size = 0;
    // A missing table, a negative index or an index the table rejects each give a null texture.
    if (!mTable || index < 0 || !mTable->frameImage(static_cast<unsigned>(index), image, size))
        return nullptr;
    return frame_image::fromMemory(mContext->device(), image, size, info);
}

}  // namespace reanimator
