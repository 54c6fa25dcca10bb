#include <gtest/gtest.h>

#include "utils/PointerOwner.h"

#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Records its departure and how many parts its list still held then.
struct Part {
    Part(std::string name, std::vector<std::string> & log, std::list<Part *> const * listedIn = nullptr)
        : name(std::move(name)), log(log), listedIn(listedIn) {}
    ~Part() { log.push_back(name + (listedIn ? " saw " + std::to_string(listedIn->size()) : "")); }

    std::string name;
    std::vector<std::string> & log;
    std::list<Part *> const * listedIn;
};

}  // namespace

TEST(PointerOwner, DeletesWhatIsListedWhenItGoes) {
    std::vector<std::string> log;
    {
        std::list<Part *> parts;
        utils::pointer_owner<std::list<Part *>> owner(parts);
        owner.adopt(std::make_unique<Part>("a", log, &parts));
        Part * b = owner.adopt(std::make_unique<Part>("b", log, &parts));
        EXPECT_EQ(parts.back(), b);
        // A part taken off the list is no longer the owner's.
        parts.push_back(new Part("c", log, &parts));
        std::unique_ptr<Part> taken(parts.front());
        parts.pop_front();
        taken.reset();
        EXPECT_EQ(log, (std::vector<std::string>{"a saw 2"}));
        log.clear();
    }
    // The list is emptied before its parts go, in list order.
    EXPECT_EQ(log, (std::vector<std::string>{"b saw 0", "c saw 0"}));
}

TEST(PointerOwner, ClearsARowsOfCellsGridWithItsEmptyCells) {
    std::vector<std::string> log;
    std::vector<std::vector<Part *>> grid{{new Part("a", log), nullptr}, {}, {nullptr, new Part("b", log)}};
    {
        utils::pointer_owner<std::vector<std::vector<Part *>>> owner(grid);
        owner.clear();
        EXPECT_TRUE(grid.empty());
        EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
        grid.push_back({new Part("c", log)});
    }
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
}
