#pragma once
// Sinks for console lines, line filters, and the delegator that lets every
// channel without a context of its own follow the console's default sink.
#include <string>

namespace con {

class CChannel;

// A sink for text. A line arrives in several pieces (channel name, "> ",
// text, line break): one call is not one line.
class IConsoleRenderingContext {
public:
    virtual void write(std::string const & text) = 0;
    // Draws buffered text; the console calls it for its flushable contexts.
    virtual void flush();
    virtual ~IConsoleRenderingContext();
};

class IFilter {
public:
    // False drops the text.
    virtual bool accept(CChannel & channel, std::string const & text) = 0;
    virtual ~IFilter() = default;
};

// Forwards to a target that can be changed later; drops text while there is none.
class CConsoleRenderingContextDelegator : public IConsoleRenderingContext {
public:
    explicit CConsoleRenderingContextDelegator(IConsoleRenderingContext * target = nullptr);
    void write(std::string const & text) override;
    void redirect(IConsoleRenderingContext * target);

private:
    IConsoleRenderingContext * mTarget;
};

}  // namespace con
