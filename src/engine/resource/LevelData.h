#pragma once
// A level's placed content: ten lists of named, positioned records and the
// level's animation clips. The records mean something only to the game; the
// engine reads, holds and writes them.
#include <list>
#include <string>

#include "brelix/anim_data.h"
#include "engine/geometry/Transform.h"
#include "utils/RefCount.h"

namespace data {

struct SLevelRecord {
    int id = 0;
    std::string name;
    CTransform transform = CTransform::identity();
    int kind = 0;  // stored in 16 bits
};

struct STaggedLevelRecord : SLevelRecord {
    std::string text;
    std::list<std::string> tags;
};

struct SNotedLevelRecord : STaggedLevelRecord {
    std::string note;  // empty in files older than version 1.7
};

struct SVectorLevelRecord : SLevelRecord {
    std::string text;
    int number = 0;
    bool hasVectors = false;
    D3DXVECTOR3 vector0 = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 vector1 = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
};

struct SExtendedLevelRecord : STaggedLevelRecord {
    int number = 0;
    std::string text2;
    std::string text3;
};

// Shared through its reference count, which is 1 after construction.
class CLevelData : public utils::ref_count {
public:
    CLevelData() = default;
    ~CLevelData() override;
    CLevelData(CLevelData const &) = delete;
    CLevelData & operator=(CLevelData const &) = delete;

    std::string const & getName() const { return mName; }
    void setName(std::string const & name) { mName = name; }
    // The level's clips; it holds no hierarchies.
    brelix::anim_character & getAnimations() { return mAnimations; }
    brelix::anim_character const & getAnimations() const { return mAnimations; }
    // The records of list1 to list10.
    unsigned recordCount() const;

    // Declared in this order so that the animations go first and the name
    // last when the level is destroyed.
private:
    std::string mName;

public:
    std::list<SNotedLevelRecord> list1;
    std::list<STaggedLevelRecord> list2;
    std::list<STaggedLevelRecord> list3;
    std::list<SVectorLevelRecord> list4;
    std::list<STaggedLevelRecord> list5;
    std::list<STaggedLevelRecord> list6;
    std::list<STaggedLevelRecord> list7;
    std::list<STaggedLevelRecord> list8;
    std::list<SLevelRecord> list9;
    std::list<SExtendedLevelRecord> list10;
    // Never read from nor written to files.
    std::list<SLevelRecord> list11;

private:
    brelix::anim_character mAnimations;
};

}  // namespace data
