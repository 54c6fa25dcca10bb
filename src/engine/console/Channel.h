#pragma once
// A named log channel: text is appended to a pending line with operator<<
// and handed to the channel's rendering context by endl().
//
// Any thread may write to a channel: the pending line is the calling
// thread's own, and the finished line is written under the console's lock.
#include <cstdint>
#include <string>

struct D3DXVECTOR2;
struct D3DXVECTOR3;
struct D3DXVECTOR4;
struct D3DXQUATERNION;
struct D3DXCOLOR;
struct D3DXMATRIX;

namespace con {

class CConsole;
class IConsoleRenderingContext;
class IFilter;

class CChannel {
public:
    CChannel(CConsole & console, std::string const & name, IConsoleRenderingContext * context, IFilter * filter);
    // The copy starts with the calling thread's pending line of the original.
    CChannel(CChannel const &);
    CChannel & operator=(CChannel const &) = delete;
    virtual ~CChannel();

    // Closes the channel through its console, which destroys it.
    virtual void close();
    // One finished line: the filter may drop it; otherwise the context gets
    // the name, "> ", the text and a line break.
    virtual void write(std::string const & text);
    // The prefix is ignored.
    virtual void write(std::string const & prefix, std::string const & text);

    // Writes the pending line (even an empty one) and starts a new one.
    CChannel & endl();

    CChannel & operator<<(char const * text);
    CChannel & operator<<(std::string const & text);
    CChannel & operator<<(char c);
    CChannel & operator<<(int value);
    CChannel & operator<<(unsigned int value);
    CChannel & operator<<(unsigned long value);
    CChannel & operator<<(float value);
    CChannel & operator<<(D3DXVECTOR2 const & v);
    CChannel & operator<<(D3DXVECTOR3 const & v);
    CChannel & operator<<(D3DXVECTOR4 const & v);
    CChannel & operator<<(D3DXQUATERNION const & q);
    CChannel & operator<<(D3DXCOLOR const & c);
    CChannel & operator<<(D3DXMATRIX const & m);
    // Manipulators such as con::endl.
    CChannel & operator<<(CChannel & (*manipulator)(CChannel &));

    std::string const & getName() const { return mName; }
    void setRenderingContext(IConsoleRenderingContext & context);
    IConsoleRenderingContext * getRenderingContext() const;
    void setFilter(IFilter & filter);
    IFilter * getFilter() const;

private:
    // The calling thread's pending line of this channel.
    std::string & pending();

    CConsole & mConsole;
    // Names this channel's pending lines in each thread; never reused, so a
    // line left pending for a closed channel reaches no later one.
    std::uint64_t mSerial;
    std::string mName;
    IConsoleRenderingContext * mRenderingContext;
    IFilter * mFilter;
};

// Manipulator form of CChannel::endl: channel << "text" << con::endl.
inline CChannel & endl(CChannel & channel) { return channel.endl(); }

}  // namespace con
