#pragma once
// Ownership for containers of plain pointers. Some classes show their parts
// as a container of plain pointers that callers walk and yet own the parts;
// a pointer_owner declared beside such a container deletes every part still
// listed in it when the owner goes. Declare it after its container, so that
// it goes first. A container of containers (a grid of rows) is owned down to
// its pointers.
#include <memory>
#include <type_traits>

namespace utils {

// Deletes every pointer a container holds, at any depth of nesting; the
// container keeps the (now dangling) pointers.
template <class Container>
void delete_listed(Container & listed) {
    for (auto & entry : listed) {
        if constexpr (std::is_pointer_v<std::remove_reference_t<decltype(entry)>>)
            delete entry;
        else
            delete_listed(entry);
    }
}

template <class Container>
class pointer_owner {
public:
    explicit pointer_owner(Container & listed) : mListed(listed) {}
    pointer_owner(pointer_owner const &) = delete;
    pointer_owner & operator=(pointer_owner const &) = delete;
    ~pointer_owner() { clear(); }

    // Appends a part, which the container then owns; nothing is lost when
    // appending fails.
    template <class T>
    T * adopt(std::unique_ptr<T> part) {
        mListed.push_back(part.get());
        return part.release();
    }

    // Deletes every listed part and empties the container. The container is
    // emptied first, so that a part on its way out never finds itself listed.
    void clear() {
        Container gone;
        gone.swap(mListed);
        delete_listed(gone);
    }

private:
    Container & mListed;
};

}  // namespace utils
