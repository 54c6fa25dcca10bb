#pragma once
// Things that can be selected (check boxes, edit boxes), and the radio
// group that keeps at most one of its members selected.
#include <cstddef>
#include <list>

namespace gui {

class RadioGroup;

class Selectable {
public:
    Selectable();
    // Copies the flag and the group, without joining the group's list.
    Selectable(Selectable const & other);
    Selectable & operator=(Selectable const & other);
    // Leaves the group.
    virtual ~Selectable();

    // Selecting a member of a group first deselects the other members.
    virtual void select(bool selected);
    virtual bool selected() const { return selectedFlag; }

    // Leaves the current group and joins g (when not null).
    void setGroup(RadioGroup * g);
    RadioGroup * getGroup() const { return group; }

private:
    friend class RadioGroup;

    bool selectedFlag;
    RadioGroup * group;
};

// Members are not owned. The first member to join, and a member joining a
// group with no selection, is selected.
class RadioGroup {
public:
    RadioGroup() = default;
    // Copies the list only: the members stay in the group they joined.
    RadioGroup(RadioGroup const & other);
    RadioGroup & operator=(RadioGroup const & other);
    // Members of this group leave it (they keep their selection).
    ~RadioGroup();

    std::size_t size() const { return members.size(); }
    // The first selected member, or null.
    Selectable * selected() const;
    void unselectAll();
    // The member after the first selected one; from the last (or with none
    // selected) the first one when wrapping.
    void selectNext(bool wrap);
    // The member before the last selected one; from the first (or with none
    // selected) the last one when wrapping.
    void selectPrev(bool wrap);
    std::list<Selectable *> const & getMembers() const { return members; }

protected:
    friend class Selectable;

    void add(Selectable * s);
    void remove(Selectable * s);
    // Deselects every member but s.
    void onSelect(Selectable * s);

private:
    std::list<Selectable *> members;
};

}  // namespace gui
