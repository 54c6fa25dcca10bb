#pragma once
// The engine's failure types: a message with the source file and line of the
// throw, and for Direct3D failures the result code of the failing call.
#include <stdexcept>
#include <string>

class EBaseError : public std::runtime_error {
public:
    EBaseError(std::string const & message, std::string const & file, int line);
    ~EBaseError() override;

    // "file: " followed by the source file; the line is not part of it.
    virtual char const * where() const;
    std::string const & getFileName() const { return mFileName; }
    int getLineNumber() const { return mLine; }

private:
    std::string mWhere;
    std::string mFileName;
    int mLine;
};

class EDXError : public EBaseError {
public:
    EDXError(long result, std::string const & message, std::string const & file, int line);
    ~EDXError() override;

    long const & getDXResult() const { return mResult; }

private:
    long mResult;
};

// Throw sites pass their own file and line.
#define THROW_BASE_ERROR(message) throw EBaseError((message), __FILE__, __LINE__)
#define THROW_DX_ERROR(result, message) throw EDXError((result), (message), __FILE__, __LINE__)
