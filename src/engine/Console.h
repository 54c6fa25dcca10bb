#pragma once
// The process-wide console: named channels and where their lines go.
//
// Until the game sets a default rendering context, lines of channels without
// a context of their own are dropped. Channels opened before that follow the
// default afterwards, since they write through the console's delegator.
#include "engine/Channel.h"
#include "engine/ConsoleRenderingContext.h"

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
    IConsoleRenderingContext * getDefaultRenderingContext() const { return mDefaultRenderingContext; }
    // Given to channels opened from now on.
    void setDefaultFilter(IFilter & filter) { mDefaultFilter = &filter; }
    IFilter * getDefaultFilter() const { return mDefaultFilter; }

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
    // Channels writing into context write through the delegator instead.
    void detachChannels(IConsoleRenderingContext const & context);

    std::unique_ptr<CConsoleRenderingContextDelegator> mDelegator;
    IConsoleRenderingContext * mDefaultRenderingContext;
    IFilter * mDefaultFilter;
    std::list<std::unique_ptr<CChannel>> mChannels;
    std::list<IConsoleRenderingContext *> mFlushableContexts;
    std::map<std::string, std::unique_ptr<IConsoleRenderingContext>> mChannelContexts;

    static CConsole * mSingleInstance;
};

// How the library reaches a channel: con::getChannel("error") << "text" << con::endl;
inline CChannel & getChannel(char const * name) { return CConsole::getChannel(std::string(name)); }

}  // namespace con
