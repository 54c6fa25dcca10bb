#pragma once
// A named log channel: text is appended to a pending line with operator<<
// and handed to the channel's rendering context by endl().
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
    CChannel(CChannel const &) = default;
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
    void setRenderingContext(IConsoleRenderingContext & context) { mRenderingContext = &context; }
    IConsoleRenderingContext * getRenderingContext() const { return mRenderingContext; }
    void setFilter(IFilter & filter) { mFilter = &filter; }
    IFilter * getFilter() const { return mFilter; }

private:
    CConsole & mConsole;
    std::string mPending;
    std::string mName;
    IConsoleRenderingContext * mRenderingContext;
    IFilter * mFilter;
};

// Manipulator form of CChannel::endl: channel << "text" << con::endl.
inline CChannel & endl(CChannel & channel) { return channel.endl(); }

}  // namespace con
