/*
 * Selectable and RadioGroup point at each other: each member holds its group pointer, and the
 * group holds a list of member pointers. setGroup and both destructors add or remove the entries
 * on both sides. select goes through the group's onSelect, which deselects the other listed
 * members.
 */
#include "engine/gui/Selectable.h"

#include <algorithm>

namespace gui {

Selectable::Selectable() : selectedFlag(false), group(nullptr) {}

Selectable::Selectable(Selectable const & other) : selectedFlag(other.selectedFlag), group(other.group) {}

Selectable & Selectable::operator=(Selectable const & other) {
    selectedFlag = other.selectedFlag;
    group = other.group;
    return *this;
}

Selectable::~Selectable() {
    // Removing an absent pointer from the list does nothing, so a copy that holds the group
    // without being listed is also handled here.
    if (group) group->remove(this);
    group = nullptr;
}

void Selectable::select(bool value) {
    if (selected() == value) return;
    // onSelect runs before the flag is set and skips this member by pointer. Deselecting never
    // reaches the group.
    if (value && group) group->onSelect(this);
    selectedFlag = value;
}

void Selectable::setGroup(RadioGroup * g) {
    if (group) group->remove(this);
    group = g;
    if (group) group->add(this);
}

RadioGroup::RadioGroup(RadioGroup const & other) : members(other.members) {}

RadioGroup & RadioGroup::operator=(RadioGroup const & other) {
    members = other.members;
    return *this;
}

RadioGroup::~RadioGroup() {
    while (!members.empty()) {
        Selectable * member = members.front();
        members.pop_front();
        // A copy of a group lists members that belong to the original.
        if (member->group == this) {
            member->group = nullptr;
            // Drops any further entries of the same pointer, so no member is unlinked twice.
            members.remove(member);
        }
    }
}

Selectable * RadioGroup::selected() const {
    for (Selectable * member : members)
        if (member->selected()) return member;
    return nullptr;
}

void RadioGroup::unselectAll() {
    for (Selectable * member : members) member->select(false);
}

namespace {

// Selects the member after the first selected one in [first, last); from
// the last member, or with none selected, the first one when wrapping.
template <class Iterator>
void selectFollowing(Iterator first, Iterator last, bool wrap) {
    if (first == last) return;
    // With reverse iterators the first selected member found is the last selected one in forward
    // order. For members A, B, C with B selected, next selects C; from C, next selects A only when
    // wrapping.
    Iterator it = std::find_if(first, last, [](Selectable * s) { return s->selected(); });
    if (it != last && std::next(it) != last) {
        (*std::next(it))->select(true);
        return;
    }
    if (wrap) (*first)->select(true);
}

}  // namespace

void RadioGroup::selectNext(bool wrap) { selectFollowing(members.begin(), members.end(), wrap); }

void RadioGroup::selectPrev(bool wrap) { selectFollowing(members.rbegin(), members.rend(), wrap); }

void RadioGroup::add(Selectable * s) {
    if (!s) return;
    // s is selected before it is pushed, so onSelect's pass covers only the old members, none of
    // which is selected at this point.
    if (members.empty() || !selected()) s->select(true);
    members.push_back(s);
}

void RadioGroup::remove(Selectable * s) { members.remove(s); }

void RadioGroup::onSelect(Selectable * s) {
    for (Selectable * member : members)
        if (member != s) member->select(false);
}

}  // namespace gui
