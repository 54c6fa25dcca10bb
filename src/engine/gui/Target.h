#pragma once
// Bound callbacks of widgets and timers, and the list that fires them.
//
// A target holds a shared implementation that calls a stored functor
// (typically a lambda or std::bind of a widget member and the widget);
// copies share it, and two targets are equal when they share it.
//
// TargetList fires its targets in order with a guarded loop: a listener may
// destroy the list's owner (and so the list), and the loop then returns at
// once without touching either again. Removing a target while the list
// fires is deferred until the loop ends; the removed target is not called
// again by it.
#include <algorithm>
#include <functional>
#include <list>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace gui {

template <class... Args>
class Target {
public:
    Target() = default;
    template <class F, class = std::enable_if_t<!std::is_same<std::decay_t<F>, Target>::value>>
    Target(F f) : impl(std::make_shared<Impl<std::decay_t<F>>>(std::move(f))) {}

    // A target without implementation must not be called: bad_function_call.
    void operator()(Args... args) const {
        if (!impl) throw std::bad_function_call();
        impl->invoke(args...);
    }

    bool operator==(Target const & other) const { return impl == other.impl; }
    bool operator!=(Target const & other) const { return impl != other.impl; }
    explicit operator bool() const { return impl != nullptr; }

private:
    struct ImplBase {
        virtual ~ImplBase() = default;
        virtual void invoke(Args... args) = 0;
    };
    template <class F>
    struct Impl : ImplBase {
        explicit Impl(F f_) : f(std::move(f_)) {}
        void invoke(Args... args) override { f(args...); }
        F f;
    };

    std::shared_ptr<ImplBase> impl;
};

using Target0 = Target<>;
template <class A>
using Target1 = Target<A>;
template <class A, class B>
using Target2 = Target<A, B>;

template <class T>
class TargetList {
public:
    TargetList() = default;
    TargetList(TargetList const & other) : targets(other.targets) {}
    TargetList & operator=(TargetList const & other) {
        if (this != &other && !guard) targets = other.targets;
        return *this;
    }
    // Tells every running loop on the list that it is gone.
    ~TargetList() {
        for (Guard * g = guard; g; g = g->outer) g->destroyed = true;
    }

    void push_back(T const & target) { targets.push_back(target); }
    // Every target equal to this one.
    void remove(T const & target) {
        if (guard)
            removals.push_back(target);
        else
            targets.remove(target);
    }
    bool empty() const { return targets.empty(); }
    std::size_t size() const { return targets.size(); }

    // Calls call(target) for the targets present when it starts, in order.
    // False when a call destroyed the list; nothing of it is touched then.
    template <class Call>
    bool forEach(Call call) {
        Guard g;
        g.outer = guard;
        guard = &g;
        std::size_t count = targets.size();
        auto it = targets.begin();
        try {
            for (std::size_t i = 0; i < count; ++i, ++it) {
                if (!removals.empty() && std::find(removals.begin(), removals.end(), *it) != removals.end())
                    continue;
                // A copy: the call may free the list node holding the target.
                T target = *it;
                call(target);
                if (g.destroyed) return false;
            }
        } catch (...) {
            if (!g.destroyed) guard = g.outer;
            throw;
        }
        guard = g.outer;
        if (!guard && !removals.empty()) {
            std::vector<T> pending;
            pending.swap(removals);
            for (T const & t : pending) targets.remove(t);
        }
        return true;
    }

    template <class... A>
    bool fire(A const &... args) {
        return forEach([&](T & target) { target(args...); });
    }

private:
    struct Guard {
        bool destroyed = false;
        Guard * outer = nullptr;
    };

    std::list<T> targets;
    Guard * guard = nullptr;
    std::vector<T> removals;
};

}  // namespace gui
