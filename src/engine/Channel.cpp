/*
 * Implements the log channel. The operator<< overloads append text to a pending line, formatting
 * numbers and Direct3D math types with two decimals. endl hands that line to write, which applies
 * the filter and sends the channel name, separator, text and a line break to the rendering
 * context. close goes through the owning console.
 */
#include "engine/Channel.h"

#include "engine/Console.h"
#include "engine/ConsoleRenderingContext.h"

#include <d3dx9math.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace con {

namespace {

// printf-style formatting sized to the result, so no value can overrun a buffer.
__attribute__((format(printf, 1, 2))) std::string format(char const * pattern, ...) {
    va_list args;
    va_start(args, pattern);
    // vsnprintf consumes a va_list, so a copy is kept for the second pass that fills the buffer.
    va_list again;
    va_copy(again, args);
    // The first pass only measures: with a null buffer it returns the length without the
    // terminator, or a negative value on an encoding error.
    int size = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string text;
    // A zero or negative size leaves the result empty.
    if (size > 0) {
        // One extra byte for the terminator that vsnprintf always writes; assign then copies only
        // the text.
        std::vector<char> buffer(static_cast<size_t>(size) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), pattern, again);
        text.assign(buffer.data(), static_cast<size_t>(size));
    }
    va_end(again);
    return text;
}

}  // namespace

CChannel::CChannel(CConsole & console, std::string const & name, IConsoleRenderingContext * context, IFilter * filter)
    : mConsole(console), mName(name), mRenderingContext(context), mFilter(filter) {}

CChannel::~CChannel() = default;

void CChannel::close() { mConsole.closeChannel(*this); }

void CChannel::write(std::string const & text) {
    // A line the filter rejects never reaches the context, and a channel without a context drops
    // every line.
    if (mFilter && !mFilter->accept(*this, text)) return;
    if (!mRenderingContext) return;
    mRenderingContext->write(mName);
    mRenderingContext->write("> ");
    mRenderingContext->write(text);
    mRenderingContext->write("\n");
}

void CChannel::write(std::string const &, std::string const & text) { write(text); }

CChannel & CChannel::endl() {
    // Taken out before writing, so a sink that logs again starts a fresh line.
    std::string line;
    line.swap(mPending);
    write(line);
    return *this;
}

CChannel & CChannel::operator<<(char const * text) {
    // A null pointer appends nothing.
    if (text) mPending += text;
    return *this;
}

CChannel & CChannel::operator<<(std::string const & text) {
    mPending += text;
    return *this;
}

CChannel & CChannel::operator<<(char c) {
    mPending += c;
    return *this;
}

CChannel & CChannel::operator<<(int value) {
    mPending += std::to_string(value);
    return *this;
}

CChannel & CChannel::operator<<(unsigned int value) {
    mPending += std::to_string(value);
    return *this;
}

CChannel & CChannel::operator<<(unsigned long value) {
    mPending += std::to_string(value);
    return *this;
}

CChannel & CChannel::operator<<(float value) {
    // Two decimals: 3.14159 becomes "3.14".
    mPending += format("%0.2f", static_cast<double>(value));
    return *this;
}

CChannel & CChannel::operator<<(D3DXVECTOR2 const & v) {
    mPending += format("(%01.2f %01.2f)", static_cast<double>(v.x), static_cast<double>(v.y));
    return *this;
}

CChannel & CChannel::operator<<(D3DXVECTOR3 const & v) {
    mPending += format("(%01.2f %01.2f %01.2f)", static_cast<double>(v.x), static_cast<double>(v.y),
                       static_cast<double>(v.z));
    return *this;
}

CChannel & CChannel::operator<<(D3DXVECTOR4 const & v) {
    mPending += format("(%01.2f %01.2f %01.2f %01.2f)", static_cast<double>(v.x), static_cast<double>(v.y),
                       static_cast<double>(v.z), static_cast<double>(v.w));
    return *this;
}

CChannel & CChannel::operator<<(D3DXQUATERNION const & q) {
    mPending += format("(%01.2f %01.2f %01.2f %01.2f)", static_cast<double>(q.x), static_cast<double>(q.y),
                       static_cast<double>(q.z), static_cast<double>(q.w));
    return *this;
}

CChannel & CChannel::operator<<(D3DXCOLOR const & c) {
    mPending += format("(%01.2f %01.2f %01.2f %01.2f)", static_cast<double>(c.r), static_cast<double>(c.g),
                       static_cast<double>(c.b), static_cast<double>(c.a));
    return *this;
}

CChannel & CChannel::operator<<(D3DXMATRIX const & m) {
    std::string text = "(";
    for (int row = 0; row < 4; ++row) {
        text += format("%01.2f %01.2f %01.2f %01.2f", static_cast<double>(m.m[row][0]),
                       static_cast<double>(m.m[row][1]), static_cast<double>(m.m[row][2]),
                       static_cast<double>(m.m[row][3]));
        // Rows are split by a semicolon, a line break and a space, and closed by a parenthesis and
        // a line break, so a matrix spans four lines of the pending text.
        text += row < 3 ? ";\n " : ")\n";
    }
    mPending += text;
    return *this;
}

CChannel & CChannel::operator<<(CChannel & (*manipulator)(CChannel &)) {
    // A null manipulator leaves the channel unchanged.
    return manipulator ? manipulator(*this) : *this;
}

}  // namespace con
