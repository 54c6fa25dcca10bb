/*
 * Implements the process console. The instance is created on the first getChannel call and keeps
 * its channels by name in a list. Each channel writes either into the context registered under its
 * name or into the shared delegator, which follows the default context. Every method that touches
 * shared state takes the recursive lock, so setChannelRenderingContext can call openChannel and
 * removeFlushableRenderingContext while it already holds the lock. Replacing or removing a named
 * context first points the channels that used it back at the delegator.
 */
#include "engine/console/Console.h"
#include "engine/console/ConsoleLock.h"

#include "brelix/errors.h"

#include <algorithm>

namespace con {

CConsole * CConsole::mSingleInstance = nullptr;

namespace {
// The binary data layer reports what its destructors cannot throw here.
struct BrelixErrorsToConsole {
    BrelixErrorsToConsole() {
        // Runs during static initialisation, but the lambda only runs when the library reports;
        // getChannel then creates the console if no one has logged yet.
        brelix::set_error_reporter([](char const * message) { con::getChannel("error") << message << con::endl; });
    }
} const brelixErrorsToConsole;
}  // namespace

CConsole * CConsole::getConsole() {
    // The first log line may come from any thread.
    static std::once_flag created;
    // Threads that lose the race wait until creation has finished, so none of them reads a
    // half-set mSingleInstance.
    std::call_once(created, [] { mSingleInstance = new CConsole(); });
    return mSingleInstance;
}

CChannel & CConsole::getChannel(std::string const & name) { return getConsole()->openChannel(name); }

// The delegator has no target yet, so lines of channels without a context of their own are dropped
// until setDefaultRenderingContext.
CConsole::CConsole()
    : mDelegator(new CConsoleRenderingContextDelegator(nullptr)),
      mDefaultRenderingContext(nullptr),
      mDefaultFilter(nullptr),
      mLock(new Lock) {}

CConsole::CConsole(IConsoleRenderingContext & defaultContext)
    : mDelegator(new CConsoleRenderingContextDelegator(&defaultContext)),
      mDefaultRenderingContext(&defaultContext),
      mDefaultFilter(nullptr),
      mLock(new Lock) {}

CConsole::~CConsole() {
    // Channels go first, so by the time the owned named contexts and the delegator are destroyed,
    // no channel still points at them.
    mChannels.clear();
    mChannelContexts.clear();
    mDelegator.reset();
    mFlushableContexts.clear();
}

// Linear search by exact name, so "AI" and "ai" are two channels. A new channel takes the context
// registered under its name if there is one, otherwise the delegator, and it takes the default
// filter as it stands now.
CChannel & CConsole::openChannel(std::string const & name) {
    std::lock_guard<std::recursive_mutex> guard(*mLock);
    for (std::unique_ptr<CChannel> const & channel : mChannels) {
        if (channel->getName() == name) return *channel;
    }
    auto registered = mChannelContexts.find(name);
    IConsoleRenderingContext * context =
        registered != mChannelContexts.end() ? registered->second.get() : mDelegator.get();
    // A std::list never moves its elements, so references already returned stay valid while other
    // channels are added or closed.
    mChannels.push_back(std::make_unique<CChannel>(*this, name, context, mDefaultFilter));
    return *mChannels.back();
}

void CConsole::closeChannel(CChannel & channel) {
    std::lock_guard<std::recursive_mutex> guard(*mLock);
    auto found = std::find_if(mChannels.begin(), mChannels.end(),
                              [&](std::unique_ptr<CChannel> const & held) { return held.get() == &channel; });
    if (found != mChannels.end()) mChannels.erase(found);
}

void CConsole::flush() {
    std::lock_guard<std::recursive_mutex> guard(*mLock);
    // A copy, so a context may add or remove flushable contexts while flushing.
    std::list<IConsoleRenderingContext *> contexts = mFlushableContexts;
    // Contexts added twice are flushed twice.
    for (IConsoleRenderingContext * context : contexts) context->flush();
}

void CConsole::setDefaultRenderingContext(IConsoleRenderingContext & context) {
    std::lock_guard<std::recursive_mutex> guard(*mLock);
    mDefaultRenderingContext = &context;
    // Every channel that writes through the delegator follows the new default at once, including
    // channels opened earlier.
    mDelegator->redirect(&context);
}

IConsoleRenderingContext * CConsole::getDefaultRenderingContext() const {
    std::lock_guard<std::recursive_mutex> guard(*mLock);
    return mDefaultRenderingContext;
}

void CConsole::setDefaultFilter(IFilter & filter) {
    std::lock_guard<std::recursive_mutex> guard(*mLock);
    mDefaultFilter = &filter;
}

IFilter * CConsole::getDefaultFilter() const {
    std::lock_guard<std::recursive_mutex> guard(*mLock);
    return mDefaultFilter;
}

void CConsole::setChannelRenderingContext(std::string const & name, std::unique_ptr<IConsoleRenderingContext> context) {
    // Declared before the guard so that it is destroyed after the guard: the old context's
    // destructor runs after the lock has been released.
    std::unique_ptr<IConsoleRenderingContext> old;
    std::lock_guard<std::recursive_mutex> guard(*mLock);
    auto registered = mChannelContexts.find(name);
    if (registered != mChannelContexts.end()) {
        old = std::move(registered->second);
        mChannelContexts.erase(registered);
        // No channel and no flush may reach the old context once it is gone.
        detachChannels(*old);
        removeFlushableRenderingContext(*old);
    }
    // A null context only removes the old one.
    if (!context) return;
    IConsoleRenderingContext & installed = *context;
    mChannelContexts[name] = std::move(context);
    // Opens the channel if it does not exist yet; this locks again, which the recursive lock
    // allows.
    openChannel(name).setRenderingContext(installed);
}

std::unique_ptr<IConsoleRenderingContext> CConsole::removeRenderingContext(std::string const & name) {
    std::lock_guard<std::recursive_mutex> guard(*mLock);
    auto registered = mChannelContexts.find(name);
    if (registered == mChannelContexts.end()) return nullptr;
    std::unique_ptr<IConsoleRenderingContext> context = std::move(registered->second);
    mChannelContexts.erase(registered);
    detachChannels(*context);
    return context;
}

void CConsole::addFlushableRenderingContext(IConsoleRenderingContext & context) {
    std::lock_guard<std::recursive_mutex> guard(*mLock);
    mFlushableContexts.push_back(&context);
}

void CConsole::removeFlushableRenderingContext(IConsoleRenderingContext & context) {
    std::lock_guard<std::recursive_mutex> guard(*mLock);
    mFlushableContexts.remove(&context);
}

// Callers hold the lock. Channels are matched by pointer only.
void CConsole::detachChannels(IConsoleRenderingContext const & context) {
    for (std::unique_ptr<CChannel> const & channel : mChannels) {
        if (channel->getRenderingContext() == &context) channel->setRenderingContext(*mDelegator);
    }
}

}  // namespace con
