#pragma once
// A sub-record that a parameter record embeds, and the pointer through which
// Lua reaches it: the pointer is aimed at the embedded record, so a script
// that sets a field of the property edits the record in place, and a script
// may aim it elsewhere. The engine reads the embedded record. A copy gets a
// copy of the embedded record with the pointer aimed at its own.
namespace gui {

template <class T>
struct EmbeddedRecord {
    T record;
    T * pointer;

    EmbeddedRecord() : pointer(&record) {}
    EmbeddedRecord(EmbeddedRecord const & other) : record(other.record), pointer(&record) {}
    EmbeddedRecord & operator=(EmbeddedRecord const & other) {
        record = other.record;
        pointer = &record;
        return *this;
    }

    T * operator->() { return &record; }
    T const * operator->() const { return &record; }
    T & operator*() { return record; }
    T const & operator*() const { return record; }
};

// Lua property accessors of an embedded record's pointer.
template <class C, class T, EmbeddedRecord<T> C::*Member>
T * getEmbeddedPointer(C const & owner) {
    return (owner.*Member).pointer;
}
template <class C, class T, EmbeddedRecord<T> C::*Member>
void setEmbeddedPointer(C & owner, T * pointer) {
    (owner.*Member).pointer = pointer;
}

}  // namespace gui

// The Lua property of an embedded record in a class_ chain: its pointer,
// kept alive with the record that holds it (luabind/dependency_policy.hpp).
#define EMBEDDED_PROPERTY(Owner, Type, name)                                                      \
    property(#name, &gui::getEmbeddedPointer<Owner, Type, &Owner::name>,                           \
             &gui::setEmbeddedPointer<Owner, Type, &Owner::name>, dependency(result, _1))
