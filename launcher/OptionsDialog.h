#pragma once
// The options dialog: the game's graphics options in the language of the
// installed language file, read from and saved to the game's option file,
// and the start of the game program.
#include <afxwin.h>

#include "engine/text/IOStringTable.h"

#include <string>
#include <vector>

class COptionsDialog : public CDialog {
public:
    explicit COptionsDialog(CWnd * parent = nullptr);
    ~COptionsDialog() override;

protected:
    void DoDataExchange(CDataExchange * dx) override;
    BOOL OnInitDialog() override;
    // Launch: save, close, start the game program.
    void OnOK() override;

    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnBnClickedPixelFormat();
    void OnBnClickedSave();
    void OnBnClickedReset();

    DECLARE_MESSAGE_MAP()

private:
    struct Resolution {
        int width;
        int height;
        int bits;
    };

    // Reads a language or option file into the table; false (after telling
    // the person) when it cannot be read.
    bool readTable(std::string const & path, CStringTable & table, bool required);
    // Shows the reader's failure and ends the launcher.
    void failAtStart(std::string const & message);
    void loadFromOptions();
    void showColourText();
    // False when saving failed (the person has been told).
    bool saveOptions();
    void writeOptionFile(std::string const & path, CStringTable const & table);
    void launchGame();

    CComboBox m_resolutionCombo;
    CComboBox m_textureCombo;
    CComboBox m_refreshCombo;
    int m_shadows;
    int m_reflections;
    int m_grass;
    int m_postProcessing;
    int m_highTreeCount;
    int m_16BitColour;
    int m_selfShadows;

    std::string m_gameDirectory;
    std::wstring m_gameProgram;
    std::string m_appOptionsFile;
    std::string m_otherOptionsFile;
    CIOStringTable m_appOptions;
    CIOStringTable m_otherOptions;
    std::vector<std::wstring> m_texturePrefixes;
    std::vector<Resolution> m_resolutions;
    HICON m_hIcon;
};
