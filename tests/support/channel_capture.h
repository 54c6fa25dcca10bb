/*
 * Installs a sink on a named console channel for its lifetime and collects every written piece
 * into one string that tests read or search. Destruction removes the channel's rendering context.
 */
#pragma once
// Lines written on one channel of the process-wide console during a test.
#include "engine/console/Console.h"

#include <memory>
#include <string>
#include <vector>

class ChannelCapture {
public:
    explicit ChannelCapture(std::string name) : mName(std::move(name)) {
        auto sink = std::make_unique<Sink>();
        // The console owns the sink after the move, and this pointer stays usable until the
        // destructor removes the context.
        mSink = sink.get();
        con::CConsole::getConsole()->setChannelRenderingContext(mName, std::move(sink));
    }
    ~ChannelCapture() { con::CConsole::getConsole()->removeRenderingContext(mName); }
    ChannelCapture(ChannelCapture const &) = delete;
    ChannelCapture & operator=(ChannelCapture const &) = delete;

    std::string const & text() const { return mSink->text; }
    bool contains(std::string const & piece) const { return mSink->text.find(piece) != std::string::npos; }

private:
    struct Sink : con::IConsoleRenderingContext {
        void write(std::string const & piece) override { text += piece; }
        void flush() override {}
        std::string text;
    };
    std::string mName;
    Sink * mSink;
};
