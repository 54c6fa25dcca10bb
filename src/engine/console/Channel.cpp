/*
 * CChannel is a named output stream of the console. The << operators append text to a pending line
 * kept per thread and keyed by the channel's serial. endl takes that line and write sends it
 * through the filter to the rendering context as "name> text" plus a newline, under the console's
 * recursive lock. Because pending text is thread-local, two threads writing to one channel build
 * separate lines; only filtering and rendering are locked.
 */
#include "engine/console/Channel.h"

#include "engine/console/Console.h"
#include "engine/console/ConsoleLock.h"
#include "engine/console/ConsoleRenderingContext.h"

#include <d3dx9math.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace con {

namespace {

// printf-style formatting sized to the result, so no value can overrun a buffer.
__attribute__((format(printf, 1, 2))) std::string format(char const * pattern, ...) {
    // The argument list is copied first because the sizing call consumes it and the second call
    // needs a fresh one. For example, "%0.2f" with 3.14159 gives size 4, a buffer of 5 and "3.14".
    // A size of zero or an error gives an empty string.
    va_list args;
    va_start(args, pattern);
    va_list again;
    va_copy(again, args);
    int size = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string text;
    if (size > 0) {
        std::vector<char> buffer(static_cast<size_t>(size) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), pattern, again);
        text.assign(buffer.data(), static_cast<size_t>(size));
    }
    va_end(again);
    return text;
}

// Pre-increment makes the first serial 1, and each channel, copies included, gets a serial no
// other channel shares.
std::uint64_t nextSerial() {
    static std::atomic<std::uint64_t> serial{0};
    return ++serial;
}

// Each thread's pending lines, by channel serial.
std::unordered_map<std::uint64_t, std::string> & pendingLines() {
    // Entries are created by pending() on first use and removed only by endl.
    thread_local std::unordered_map<std::uint64_t, std::string> lines;
    return lines;
}

}  // namespace

CChannel::CChannel(CConsole & console, std::string const & name, IConsoleRenderingContext * context, IFilter * filter)
    : mConsole(console), mSerial(nextSerial()), mName(name), mRenderingContext(context), mFilter(filter) {}

CChannel::CChannel(CChannel const & other)
    : mConsole(other.mConsole),
      mSerial(nextSerial()),
      mName(other.mName),
      mRenderingContext(other.getRenderingContext()),
      mFilter(other.getFilter()) {
    // Only the copying thread's pending text is carried over to the new serial; other threads'
    // partial lines stay with the source.
    auto found = pendingLines().find(other.mSerial);
    if (found != pendingLines().end()) pendingLines()[mSerial] = found->second;
}

CChannel::~CChannel() = default;

// operator[] creates an empty entry the first time this thread appends to this channel.
std::string & CChannel::pending() { return pendingLines()[mSerial]; }

void CChannel::close() { mConsole.closeChannel(*this); }

void CChannel::write(std::string const & text) {
    // The mutex is recursive so that a filter or rendering context that writes to a channel again
    // on the same thread does not deadlock.
    std::lock_guard<std::recursive_mutex> guard(*mConsole.mLock);
    // A null filter accepts everything, and a rejected line is dropped. With a null context the
    // line is also dropped, but only after the filter has been consulted.
    if (mFilter && !mFilter->accept(*this, text)) return;
    if (!mRenderingContext) return;
    // Name "render" and text "ok" come out as "render> ok" followed by a newline, written in four
    // parts.
    mRenderingContext->write(mName);
    mRenderingContext->write("> ");
    mRenderingContext->write(text);
    mRenderingContext->write("\n");
}

// The first argument is ignored; the text goes the same way as in write(text).
void CChannel::write(std::string const &, std::string const & text) { write(text); }

CChannel & CChannel::endl() {
    // Taken out before writing, so a sink that logs again starts a fresh line.
    std::string line;
    // With nothing pending the result is an empty line, "name> " and a newline.
    auto found = pendingLines().find(mSerial);
    if (found != pendingLines().end()) {
        line.swap(found->second);
        pendingLines().erase(found);
    }
    write(line);
    return *this;
}

void CChannel::setRenderingContext(IConsoleRenderingContext & context) {
    std::lock_guard<std::recursive_mutex> guard(*mConsole.mLock);
    mRenderingContext = &context;
}

IConsoleRenderingContext * CChannel::getRenderingContext() const {
    std::lock_guard<std::recursive_mutex> guard(*mConsole.mLock);
    return mRenderingContext;
}

void CChannel::setFilter(IFilter & filter) {
    std::lock_guard<std::recursive_mutex> guard(*mConsole.mLock);
    mFilter = &filter;
}

IFilter * CChannel::getFilter() const {
    std::lock_guard<std::recursive_mutex> guard(*mConsole.mLock);
    return mFilter;
}

// A null pointer appends nothing.
CChannel & CChannel::operator<<(char const * text) {
    if (text) pending() += text;
    return *this;
}

CChannel & CChannel::operator<<(std::string const & text) {
    pending() += text;
    return *this;
}

CChannel & CChannel::operator<<(char c) {
    pending() += c;
    return *this;
}

CChannel & CChannel::operator<<(int value) {
    pending() += std::to_string(value);
    return *this;
}

CChannel & CChannel::operator<<(unsigned int value) {
    pending() += std::to_string(value);
    return *this;
}

CChannel & CChannel::operator<<(unsigned long value) {
    pending() += std::to_string(value);
    return *this;
}

// Two decimals, so 2.5f is appended as "2.50".
CChannel & CChannel::operator<<(float value) {
    pending() += format("%0.2f", static_cast<double>(value));
    return *this;
}

// The field width of 1 never pads, because each value already has at least four characters; (1, 2)
// appends "(1.00 2.00)".
CChannel & CChannel::operator<<(D3DXVECTOR2 const & v) {
    pending() += format("(%01.2f %01.2f)", static_cast<double>(v.x), static_cast<double>(v.y));
    return *this;
}

CChannel & CChannel::operator<<(D3DXVECTOR3 const & v) {
    pending() += format("(%01.2f %01.2f %01.2f)", static_cast<double>(v.x), static_cast<double>(v.y),
                       static_cast<double>(v.z));
    return *this;
}

CChannel & CChannel::operator<<(D3DXVECTOR4 const & v) {
    pending() += format("(%01.2f %01.2f %01.2f %01.2f)", static_cast<double>(v.x), static_cast<double>(v.y),
                       static_cast<double>(v.z), static_cast<double>(v.w));
    return *this;
}

CChannel & CChannel::operator<<(D3DXQUATERNION const & q) {
    pending() += format("(%01.2f %01.2f %01.2f %01.2f)", static_cast<double>(q.x), static_cast<double>(q.y),
                       static_cast<double>(q.z), static_cast<double>(q.w));
    return *this;
}

CChannel & CChannel::operator<<(D3DXCOLOR const & c) {
    pending() += format("(%01.2f %01.2f %01.2f %01.2f)", static_cast<double>(c.r), static_cast<double>(c.g),
                       static_cast<double>(c.b), static_cast<double>(c.a));
    return *this;
}

// Rows are m[row][0..3]; they are separated by ";" plus a newline and a space, and the last ends
// with ")" and a newline, so the pending text already spans four lines before endl.
CChannel & CChannel::operator<<(D3DXMATRIX const & m) {
    std::string text = "(";
    for (int row = 0; row < 4; ++row) {
        text += format("%01.2f %01.2f %01.2f %01.2f", static_cast<double>(m.m[row][0]),
                       static_cast<double>(m.m[row][1]), static_cast<double>(m.m[row][2]),
                       static_cast<double>(m.m[row][3]));
        text += row < 3 ? ";\n " : ")\n";
    }
    pending() += text;
    return *this;
}

// A function that takes and returns a channel is applied to this one, so a stream chain can
// include a call such as one ending the line; null leaves the chain unchanged.
CChannel & CChannel::operator<<(CChannel & (*manipulator)(CChannel &)) {
    return manipulator ? manipulator(*this) : *this;
}

}  // namespace con
