#pragma once
// Observer lists of the interface: a notifier that defers changes made while
// it notifies (the sound requests of a data context go through it), and a
// plain one (selection windows tell their observers).
#include "engine/resource/ResourceId.h"

#include <list>
#include <set>

// Listeners are not owned. Adding or removing one while notify runs is
// deferred: an added listener is first called by the next notify, a removed
// one is not called again and leaves the list at the next notify.
template <class L, class A>
class CAbstractNotifier2 {
public:
    CAbstractNotifier2() : notifying(false), lateInfoPending(false) {}
    CAbstractNotifier2(CAbstractNotifier2 const &) = default;
    CAbstractNotifier2 & operator=(CAbstractNotifier2 const &) = default;
    virtual ~CAbstractNotifier2() = default;

    // All of other's listeners at once, without deferral.
    virtual void addListeners(CAbstractNotifier2 & other) {
        listeners.insert(listeners.end(), other.listeners.begin(), other.listeners.end());
    }
    virtual void addListener(L & listener) {
        if (notifying) {
            lateAdded.insert(&listener);
            lateInfoPending = true;
        } else {
            listeners.push_back(&listener);
        }
    }
    virtual void removeListener(L & listener) {
        if (notifying) {
            lateAdded.erase(&listener);
            lateRemoved.insert(&listener);
            lateInfoPending = true;
        } else {
            listeners.remove(&listener);
        }
    }

protected:
    virtual void notifyListener(L &, A &) {}

    void notify(A & arg) {
        // A nested run (a listener notifying again) calls the listeners of
        // the outer run's list and leaves the deferred changes to it.
        bool const outer = !notifying;
        if (outer && lateInfoPending) handleLateInfo();
        notifying = true;
        try {
            for (L * listener : listeners) {
                if (lateRemoved.count(listener)) continue;
                notifyListener(*listener, arg);
            }
        } catch (...) {
            if (outer) notifying = false;
            throw;
        }
        if (outer) notifying = false;
    }

    void handleLateInfo() {
        for (L * listener : lateAdded) listeners.push_back(listener);
        lateAdded.clear();
        for (L * listener : lateRemoved) listeners.remove(listener);
        lateRemoved.clear();
        lateInfoPending = false;
    }

    bool notifying;
    bool lateInfoPending;
    std::list<L *> listeners;
    std::set<L *> lateRemoved;
    std::set<L *> lateAdded;
};

// The game's player of interface sounds.
class IAudioListener {
public:
    virtual ~IAudioListener() = default;
    virtual void playSound(CResourceId const & id) = 0;
};

class CAudioForwarder : public CAbstractNotifier2<IAudioListener, CResourceId const> {
protected:
    void notifyListener(IAudioListener & listener, CResourceId const & id) override { listener.playSound(id); }
};

// Listeners are not owned; changing the list while notify runs is not
// supported.
template <class L>
class CAbstractNotifier {
public:
    virtual ~CAbstractNotifier() = default;

    virtual void addListener(L & listener) { listeners.push_back(&listener); }
    virtual void removeListener(L & listener) { listeners.remove(&listener); }

    void notify() {
        // A copy, so a listener that changes the list cannot break the walk.
        std::list<L *> const current = listeners;
        for (L * listener : current) notifyListener(*listener);
    }

protected:
    virtual void notifyListener(L & listener) = 0;

    std::list<L *> listeners;
};

class CSelectionObserver {
public:
    virtual ~CSelectionObserver() = default;
    virtual void onSelect() = 0;
};
