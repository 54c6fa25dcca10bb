#pragma once
// A read-only view of a whole file mapped into memory. The view keeps the
// mapping alive after the file and mapping handles are closed. An empty or
// missing file gives no view.
namespace utils {

class PlainFileView {
public:
    explicit PlainFileView(char const * path);
    ~PlainFileView();

    PlainFileView(PlainFileView const &) = delete;
    PlainFileView & operator=(PlainFileView const &) = delete;
    PlainFileView(PlainFileView && other) noexcept;
    PlainFileView & operator=(PlainFileView && other) noexcept;

    bool good() const { return mPointer != nullptr; }
    char const * getPointer() const { return mPointer; }
    // May be set while the pointer is null when only the mapping failed.
    unsigned int getFileSize() const { return mSize; }

private:
    void release();

    unsigned int mSize = 0;
    char const * mPointer = nullptr;
};

}  // namespace utils
