#pragma once
// A named forest of nodes stored in depth-first pre-order: every node is
// followed by its whole subtree and the roots follow one another. Node holds
// children (indices into the node vector) and parent (-1 for a root).
#include "brelix/errors.h"

#include <string>
#include <vector>

namespace brelix {

template <class Node>
class hierarchy {
public:
    typedef Node node_type;

    hierarchy() = default;
    explicit hierarchy(std::string const & name) : mName(name) {}

    std::string const & name() const { return mName; }
    void set_name(std::string const & name) { mName = name; }
    std::vector<Node> & nodes() { return mNodes; }
    std::vector<Node> const & nodes() const { return mNodes; }

    // Assigns every node's parent from the child lists. The lists come from
    // files, so they are checked first: every child index must name a node
    // after its parent, no node may have two parents, and each subtree must
    // occupy the indices right after its root. Anything else is brelix_error
    // and leaves the parents untouched.
    void link_parents();

    // The number of nodes below node index. A child list that leads back
    // into itself or reaches outside the node vector is brelix_error.
    unsigned subtree_size(int index) const;

private:
    [[noreturn]] void fail(std::string const & what) const {
        throw_brelix_error("hierarchy `" + mName + "': " + what);
    }

    std::string mName;
    std::vector<Node> mNodes;
};

template <class Node>
void hierarchy<Node>::link_parents() {
    size_t const count = mNodes.size();
    std::vector<int> parents(count, -1);
    for (size_t p = 0; p < count; ++p) {
        for (int child : mNodes[p].children) {
            if (child < 0 || static_cast<size_t>(child) >= count)
                fail("child index " + std::to_string(child) + " of node " + std::to_string(p) + " is out of range");
            if (static_cast<size_t>(child) <= p)
                fail("child " + std::to_string(child) + " of node " + std::to_string(p) +
                     " does not come after its parent");
            if (parents[child] != -1) fail("node " + std::to_string(child) + " has more than one parent");
            parents[child] = static_cast<int>(p);
        }
    }
    // Children come after their parents, so sizes fill in from the back.
    std::vector<size_t> sizes(count, 0);
    for (size_t p = count; p-- > 0;)
        for (int child : mNodes[p].children) sizes[p] += 1 + sizes[child];
    // Each subtree lying inside its parent's range makes every subtree a
    // contiguous run of indices, which is what the pre-order walk needs.
    for (size_t p = 0; p < count; ++p)
        for (int child : mNodes[p].children)
            if (child + sizes[child] > p + sizes[p])
                fail("subtree of node " + std::to_string(child) + " is not stored in pre-order");
    for (size_t i = 0; i < count; ++i) mNodes[i].parent = parents[i];
}

template <class Node>
unsigned hierarchy<Node>::subtree_size(int index) const {
    size_t const count = mNodes.size();
    if (index < 0 || static_cast<size_t>(index) >= count) fail("node index " + std::to_string(index) + " is out of range");
    // An explicit stack: a long chain of nodes must not exhaust the call stack.
    std::vector<int> pending(1, index);
    size_t visited = 0;
    while (!pending.empty()) {
        int const node = pending.back();
        pending.pop_back();
        for (int child : mNodes[node].children) {
            if (child < 0 || static_cast<size_t>(child) >= count)
                fail("child index " + std::to_string(child) + " is out of range");
            // More descendants than nodes means a child list leads back.
            if (++visited >= count) fail("child lists repeat nodes or form a cycle");
            pending.push_back(child);
        }
    }
    return static_cast<unsigned>(visited);
}

}  // namespace brelix
