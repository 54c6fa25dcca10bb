#pragma once
// The rendering contexts the game can create: the process console (plain,
// coloured, or placed on another monitor) and the debugger's output.
//
// The console contexts share the one console of the process: the first one
// allocates it and the last one to go frees it.
#include "engine/console/ConsoleRenderingContext.h"

#include <windows.h>

namespace con {

// Writes into the process console and moves the console window to the top
// left of a monitor other than the window's, or minimises it when there is
// no other monitor.
class CW32MultiMonitorConsoleRenderingContext : public IConsoleRenderingContext {
public:
    explicit CW32MultiMonitorConsoleRenderingContext(HWND window);
    CW32MultiMonitorConsoleRenderingContext(CW32MultiMonitorConsoleRenderingContext const & other);
    CW32MultiMonitorConsoleRenderingContext & operator=(CW32MultiMonitorConsoleRenderingContext const & other);
    ~CW32MultiMonitorConsoleRenderingContext() override;

    // Writes the text up to its first zero byte.
    void write(std::string const & text) override;

protected:
    HWND mWindow;
    HANDLE mOutput;

private:
    void placeConsoleWindow();
};

// As its base, with the text in a colour attribute (FOREGROUND_ and
// BACKGROUND_ bits); the console's own attribute is restored after each write.
class CW32ColoredMultiMonitorConsoleRenderingContext : public CW32MultiMonitorConsoleRenderingContext {
public:
    CW32ColoredMultiMonitorConsoleRenderingContext(HWND window, unsigned short color);
    ~CW32ColoredMultiMonitorConsoleRenderingContext() override;

    void write(std::string const & text) override;
    void setColor(unsigned short color) { mColor = color; }
    unsigned short getColor() const { return mColor; }

private:
    unsigned short mColor;
};

// Writes into the process console; leaves the console window where it is.
class CW32StdConsoleRenderingContext : public IConsoleRenderingContext {
public:
    explicit CW32StdConsoleRenderingContext(HWND window);
    CW32StdConsoleRenderingContext(CW32StdConsoleRenderingContext const & other);
    CW32StdConsoleRenderingContext & operator=(CW32StdConsoleRenderingContext const & other);
    ~CW32StdConsoleRenderingContext() override;

    // Writes the text up to its first zero byte.
    void write(std::string const & text) override;

private:
    HWND mWindow;
    HANDLE mOutput;
};

// Writes to the debugger's output.
class CWDebugConsoleRenderingContext : public IConsoleRenderingContext {
public:
    CWDebugConsoleRenderingContext();
    ~CWDebugConsoleRenderingContext() override;

    void write(std::string const & text) override;
};

}  // namespace con
