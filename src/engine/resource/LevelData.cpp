/*
 * Holds the destructor and recordCount, which sums the sizes of list1 to list10 and leaves out
 * list11.
 */
#include "engine/resource/LevelData.h"

namespace data {

CLevelData::~CLevelData() = default;

unsigned CLevelData::recordCount() const {
    size_t const count = list1.size() + list2.size() + list3.size() + list4.size() + list5.size() + list6.size() +
                         list7.size() + list8.size() + list9.size() + list10.size();
    return static_cast<unsigned>(count);
}

}  // namespace data
