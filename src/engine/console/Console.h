#pragma once
// The process-wide console: named channels and where their lines go.
//
// Until the game sets a default rendering context, lines of channels without
// a context of their own are dropped. Channels opened before that follow the
// default afterwards, since they write through the console's delegator.
//
// The process console (getConsole) is created on first use by whichever
// thread logs first and is never destroyed; nobody owns it. Any thread may
// open channels and write lines: each thread builds its own pending line, and
// a finished line reaches its sink whole, under the console's lock, which is
// also held while channels and contexts change and while contexts flush. So
// sinks and filters are called by one thread at a time and need no lock of
// their own; they may log again. The game keeps the contexts it hands over
// alive while channels write into them, and closes a channel only when no
// other thread still uses it. Tests do not reset the process console: they
// build consoles of their own (the constructors are protected for that) or
// install and remove channel contexts on it.
#include "engine/console/Channel.h"
#include "engine/console/ConsoleRenderingContext.h"

#include <list>
#include <map>
#include <memory>
#include <string>

namespace con {

class CConsole {
public:
    // The single instance, created on first use and never destroyed.
    static CConsole * getConsole();
    static CChannel & getChannel(std::string const & name);

    virtual ~CConsole();
    CConsole(CConsole const &) = delete;
    CConsole & operator=(CConsole const &) = delete;

    // The open channel of that name (exact case), or a new one.
    virtual CChannel & openChannel(std::string const & name);
    // Destroys the channel; a channel of another console is ignored.
    virtual void closeChannel(CChannel & channel);
    // Flushes the flushable contexts in the order they were added.
    virtual void flush();

    void setDefaultRenderingContext(IConsoleRenderingContext & context);
    IConsoleRenderingContext * getDefaultRenderingContext() const;
    // Given to channels opened from now on.
    void setDefaultFilter(IFilter & filter);
    IFilter * getDefaultFilter() const;

    // The console takes the context as channel name's own, destroying the
    // one registered before.
    void setChannelRenderingContext(std::string const & name, std::unique_ptr<IConsoleRenderingContext> context);
    // Hands the context registered under name back (null when there is none).
    // Channels that wrote into it follow the default context from now on, so
    // the caller is free to destroy it.
    std::unique_ptr<IConsoleRenderingContext> removeRenderingContext(std::string const & name);

    // Not owned; the same context may be added more than once.
    void addFlushableRenderingContext(IConsoleRenderingContext & context);
    // Removes every entry of the context.
    void removeFlushableRenderingContext(IConsoleRenderingContext & context);

protected:
    CConsole();
    explicit CConsole(IConsoleRenderingContext & defaultContext);

private:
    friend class CChannel;
    class Lock;

    // Channels writing into context write through the delegator instead.
    void detachChannels(IConsoleRenderingContext const & context);

    std::unique_ptr<CConsoleRenderingContextDelegator> mDelegator;
    IConsoleRenderingContext * mDefaultRenderingContext;
    IFilter * mDefaultFilter;
    std::list<std::unique_ptr<CChannel>> mChannels;
    std::list<IConsoleRenderingContext *> mFlushableContexts;
    std::map<std::string, std::unique_ptr<IConsoleRenderingContext>> mChannelContexts;
    std::unique_ptr<Lock> mLock;

    static CConsole * mSingleInstance;
};

// How the library reaches a channel: con::getChannel("error") << "text" << con::endl;
inline CChannel & getChannel(char const * name) { return CConsole::getChannel(std::string(name)); }

}  // namespace con
