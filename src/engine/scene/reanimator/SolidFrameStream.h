#pragma once
// The frames of one packed movie file, mapped read-only.
#include "engine/scene/reanimator/FrameImage.h"
#include "engine/scene/reanimator/PackedMovieTable.h"
#include "utils/PlainFileView.h"

#include <memory>
#include <string>

class CLostResetContext;

namespace reanimator {

class SolidFrameStream : public ImageFrameStream {
public:
    // A file that cannot be mapped gives a stream of 0 frames; so does a
    // damaged frame table, which is logged on "error".
    SolidFrameStream(CLostResetContext & context, std::string const & path);
    ~SolidFrameStream() override;
    SolidFrameStream(SolidFrameStream const &) = delete;
    SolidFrameStream & operator=(SolidFrameStream const &) = delete;

    unsigned getFrameCount() const override;

protected:
    IDirect3DTexture9 * loadImage(int index, D3DXIMAGE_INFO & info) override;

private:
    utils::PlainFileView mFile;
    std::unique_ptr<PackedMovieTable> mTable;  // null without a usable table
    CLostResetContext * mContext;
};

}  // namespace reanimator
