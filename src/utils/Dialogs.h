#pragma once
// The Windows common dialogs for opening and saving a file, choosing a folder
// and choosing a colour: modal, without an owner window. All are copyable.
#include <string>

class CMyFileOpenDialog {
public:
    CMyFileOpenDialog();
    // filter: description and pattern pairs, each ended by a NUL character.
    CMyFileOpenDialog(std::string const & title, std::string const & filter, bool open);
    void init(std::string const & title, std::string const & filter, bool open);

    // Sets the full name and the file name to the directory ('/' becomes '\').
    void setInitialDir(std::string const & dir);
    // Sets the file name ('/' becomes '\').
    void setFileName(std::string const & name);

    // Shows the open or the save dialog; true when the user confirmed, and
    // then the full name and the file name hold the choice.
    bool ask();

    std::string const & getFullName() const { return mFullName; }
    std::string const & getFileName() const { return mFileName; }

private:
    std::string mFullName;
    std::string mFileName;
    std::string mTitle;
    std::string mFilter;
    bool mOpen;
};

class CMyDirectorySelector {
public:
    CMyDirectorySelector(std::string const & title, std::string const & directory);

    // Shows the folder browser; true when a folder was chosen.
    bool select();
    std::string const & getDirectory() const { return mDirectory; }

private:
    std::string mDirectory;
    std::string mTitle;
};

class CMyColorSelector {
public:
    // colour: a Win32 COLORREF, 0x00BBGGRR.
    explicit CMyColorSelector(unsigned long colour = 0);

    // Shows the colour chooser with the current colour preselected; true when
    // a colour was chosen.
    bool select();

    unsigned long getColor() const { return mColor; }
    void setColor(unsigned long colour) { mColor = colour; }
    // The colour as a Direct3D ARGB value: red and blue swapped, the top byte kept.
    unsigned long getDxColor() const;
    void setDxColor(unsigned long argb);

private:
    unsigned long mColor;
};
