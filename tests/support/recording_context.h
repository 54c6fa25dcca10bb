#pragma once
// Test sinks and filters for the console tests.
#include "engine/console/Console.h"

#include <memory>
#include <string>
#include <vector>

// Keeps every piece it is given and says when it is flushed or destroyed.
class RecordingContext : public con::IConsoleRenderingContext {
public:
    explicit RecordingContext(std::string label = "", std::vector<std::string> * events = nullptr,
                              bool * destroyed = nullptr)
        : mLabel(std::move(label)), mEvents(events), mDestroyed(destroyed) {}
    ~RecordingContext() override {
        if (mDestroyed) *mDestroyed = true;
    }
    void write(std::string const & text) override { pieces.push_back(text); }
    void flush() override {
        if (mEvents) mEvents->push_back("flush " + mLabel);
    }

    std::string text() const {
        std::string all;
        for (std::string const & piece : pieces) all += piece;
        return all;
    }

    std::vector<std::string> pieces;

private:
    std::string mLabel;
    std::vector<std::string> * mEvents;
    bool * mDestroyed;
};

// A console of the test's own, so tests do not share the process-wide one.
class TestConsole : public con::CConsole {
public:
    TestConsole() = default;
    explicit TestConsole(con::IConsoleRenderingContext & context) : con::CConsole(context) {}
};
