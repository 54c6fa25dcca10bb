#pragma once
// An input iterator over the names of the directory entries that match a
// search pattern ("data\\*.tga"). Copies share the search: advancing one
// advances the shared search, while each copy keeps the entry it last read.
#include <windows.h>

#include <cstddef>
#include <iterator>
#include <memory>
#include <string>

namespace utils {

class directory_iterator {
public:
    typedef std::input_iterator_tag iterator_category;
    typedef std::string value_type;
    typedef std::ptrdiff_t difference_type;
    typedef std::string const * pointer;
    typedef std::string reference;

    // The end iterator.
    directory_iterator();
    // Starts the search; equals the end iterator at once when nothing
    // matches or the pattern is invalid.
    explicit directory_iterator(std::string const & pattern);

    // The current entry's name ("." and ".." included as the system reports
    // them); "" at the end.
    std::string operator*() const;
    // The next entry; the end iterator when there is none or the search fails.
    directory_iterator & operator++();

    // Equal when they hold the same search, so all end iterators are equal.
    bool operator==(directory_iterator const & other) const { return mHandle == other.mHandle; }
    bool operator!=(directory_iterator const & other) const { return mHandle != other.mHandle; }

private:
    std::string mPattern;
    WIN32_FIND_DATAA mFindData;
    std::shared_ptr<void> mHandle;  // the last copy to let go closes the search
};

}  // namespace utils
