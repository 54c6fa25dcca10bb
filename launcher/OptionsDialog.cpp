/*
 * A dialog that reads the language table and two option tables from the game directory, shows the
 * graphics options of the app option table, writes them back, and starts the game program found
 * beside the launcher. OnInitDialog reads the tables and fills the combo boxes, then calls
 * loadFromOptions, which moves table values into the check flags and the combo selections.
 * saveOptions copies the table, sets each key from the controls, writes the file, and only then
 * replaces the table in memory. OK saves and then launches; Reset reloads the controls from the
 * table in memory; a failed read at start ends the dialog.
 */
#include "OptionsDialog.h"

#include <shellapi.h>

#include "engine/text/LanguageTable.h"
#include "engine/text/StringTable.h"
#include "resource.h"
#include "engine/resource/ResourcePrefix.h"
#include "utils/InputFiles.h"
#include "utils/TextConversion.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// The refresh rates offered. A refresh combo index is read as an index into this array, both on
// load and on save.
int const kRefreshRates[] = {60, 72, 75, 85, 100, 120, 200};
int const kRefreshRateCount = sizeof(kRefreshRates) / sizeof(kRefreshRates[0]);

// Keys of the app option table that the dialog reads and writes.
char const kWidth[] = "application.width";
char const kHeight[] = "application.height";
char const kPixelFormat[] = "application.pixelFormat";
char const kMaxRefresh[] = "application.maxRefresh";
char const kTexturePrefix[] = "application.texturePrefix";
char const kShadows[] = "application.appOptions.enableShadows";
char const kReflections[] = "application.appOptions.enableWaterReflection";
char const kGrass[] = "application.appOptions.enableGrass";
char const kPostProcessing[] = "application.appOptions.enablePostProcessing";
char const kSelfShadows[] = "application.appOptions.enableSelfShadows";
char const kTreeK[] = "application.appOptions.treeK";

// Converts UTF-8 to wide text. The first call measures the length including the terminator, the
// second call fills the buffer, and the terminator is then cut off. For example, "abc" gives a
// size of 4 and leaves 3 characters. If the conversion fails, the size is 0, the one-character
// buffer is left unwritten and is resized to empty.
std::wstring wide(std::string const & text) {
    int const size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(static_cast<size_t>(size > 0 ? size : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &out[0], size);
    out.resize(out.size() - 1);
    return out;
}

std::wstring language(char const * id) { return global::get_language_resource(id); }

// Written as "true" or "false", the exact text that loadFromOptions reads back as checked.
std::wstring flagText(int checked) { return checked ? L"true" : L"false"; }

// Why a start failed, in words.
std::wstring startFailure(INT_PTR code) {
    // ShellExecute reports failure with values of 32 or less. The known ones get a sentence; any
    // other is shown by its number.
    switch (code) {
    case SE_ERR_FNF: return L"The file was not found.";
    case SE_ERR_PNF: return L"The folder was not found.";
    case SE_ERR_ACCESSDENIED: return L"Access is denied.";
    case ERROR_BAD_FORMAT: return L"The file is not a program.";
    case SE_ERR_OOM: return L"There is not enough memory.";
    default: return L"Error " + std::to_wstring(code) + L".";
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(COptionsDialog, CDialog)
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(IDC_PIXEL_FORMAT_CHECK, OnBnClickedPixelFormat)
    ON_BN_CLICKED(IDC_SAVE_BUTTON, OnBnClickedSave)
    ON_BN_CLICKED(IDC_RESET_BUTTON, OnBnClickedReset)
END_MESSAGE_MAP()

COptionsDialog::COptionsDialog(CWnd * parent)
    : CDialog(IDD_SETUP_DIALOG, parent),
      m_shadows(0),
      m_reflections(0),
      m_grass(0),
      m_postProcessing(0),
      m_highTreeCount(0),
      m_16BitColour(0),
      m_selfShadows(0),
      m_appOptions(false),
      m_otherOptions(false),
      m_texturePrefixes{L"'low/'", L"'high/'"} {
    // The icon is loaded through the application object when there is one, otherwise straight from
    // the resource module.
    m_hIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME)
                          : ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
}

COptionsDialog::~COptionsDialog() = default;

// The combo boxes are bound as controls, and the check boxes move to and from the int members in
// the direction UpdateData chooses. m_selfShadows has no check box here, so its stored value is
// only carried through to the save.
void COptionsDialog::DoDataExchange(CDataExchange * dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_RESOLUTION_COMBO, m_resolutionCombo);
    DDX_Control(dx, IDC_TEXTURE_COMBO, m_textureCombo);
    DDX_Control(dx, IDC_REFRESH_RATE_COMBO, m_refreshCombo);
    DDX_Check(dx, IDC_SHADOWS_CHECK, m_shadows);
    DDX_Check(dx, IDC_REFLECTIONS_CHECK, m_reflections);
    DDX_Check(dx, IDC_GRASS_CHECK, m_grass);
    DDX_Check(dx, IDC_POST_PROCESSING_CHECK, m_postProcessing);
    DDX_Check(dx, IDC_HIGH_TREE_COUNT_CHECK, m_highTreeCount);
    DDX_Check(dx, IDC_PIXEL_FORMAT_CHECK, m_16BitColour);
}

BOOL COptionsDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    // Added in array order, since a selection is later read as an index into kRefreshRates.
    for (int rate : kRefreshRates) m_refreshCombo.AddString(std::to_wstring(rate).c_str());

    m_gameDirectory = global::getGlobalResourcePrefix() + "game/";
    m_gameProgram = L"zorvic.exe";
    m_appOptionsFile = "app_config_incl.lua";
    m_otherOptionsFile = "config_incl.lua";

    // A second dialog in the same process reads the language afresh.
    global::get_string_table().clearMessages();
    // The language file is required, while the two option files may be missing. A failed read has
    // already ended the dialog through failAtStart, so initialisation stops here.
    if (!readTable(m_gameDirectory + "russian.lng", global::get_string_table(), true)) return TRUE;
    if (!readTable(m_gameDirectory + m_appOptionsFile, m_appOptions, false)) return TRUE;
    if (!readTable(m_gameDirectory + m_otherOptionsFile, m_otherOptions, false)) return TRUE;

    // Each resolution is inserted at the index equal to the current size of m_resolutions, so
    // combo entry i and m_resolutions[i] always name the same mode.
    static Resolution const resolutions[] = {{1680, 1050, 32}, {1600, 1200, 32}, {1400, 1050, 32},
                                             {1280, 1024, 32}, {1280, 800, 32},  {1280, 720, 32},
                                             {1024, 768, 32},  {800, 600, 32}};
    for (Resolution const & resolution : resolutions) {
        std::wstring const text = std::to_wstring(resolution.width) + L"x" + std::to_wstring(resolution.height);
        m_resolutionCombo.InsertString(static_cast<int>(m_resolutions.size()), text.c_str());
        m_resolutions.push_back(resolution);
    }
    m_textureCombo.InsertString(0, language("IDL_SETUP_TEXTURE_LOW").c_str());
    m_textureCombo.InsertString(1, language("IDL_SETUP_TEXTURE_HIGH").c_str());

    // Must follow filling the combo boxes, because it selects their entries by index.
    loadFromOptions();

    SetWindowText(language("IDL_SETUP_SETUP_DIALOG").c_str());
    static struct {
        int id;
        char const * text;
    } const texts[] = {
        {IDOK, "IDL_SETUP_OK_BUTTON"},
        {IDCANCEL, "IDL_SETUP_CANCEL_BUTTON"},
        {IDC_RESOLUTION_STATIC, "IDL_SETUP_RESOLUTION_STATIC"},
        {IDC_REFRESH_RATE_STATIC, "IDL_SETUP_REFRESH_RATE_STATIC"},
        {IDC_TEXTURE_STATIC, "IDL_SETUP_TEXTURE_STATIC"},
        {IDC_SHADOWS_CHECK, "IDL_SETUP_SHADOWS_CHECK"},
        {IDC_REFLECTIONS_CHECK, "IDL_SETUP_REFLECTIONS_CHECK"},
        {IDC_GRASS_CHECK, "IDL_SETUP_GRASS_CHECK"},
        {IDC_HIGH_TREE_COUNT_CHECK, "IDL_SETUP_HIGH_TREE_COUNT_CHECK"},
        {IDC_POST_PROCESSING_CHECK, "IDL_SETUP_POST_PROCESSING_CHECK"},
        {IDC_SAVE_BUTTON, "IDL_SETUP_SAVE_BUTTON"},
        {IDC_RESET_BUTTON, "IDL_SETUP_RESET_BUTTON"},
    };
    for (auto const & text : texts) GetDlgItem(text.id)->SetWindowText(language(text.text).c_str());
    // The pixel-format caption depends on the loaded flag, so it is set after loadFromOptions.
    showColourText();
    return TRUE;
}

// Returns true with the table unchanged when a non-required file cannot be opened. An open failure
// on a required file, or any exception from the table read, is reported with the path and returns
// false.
bool COptionsDialog::readTable(std::string const & path, CStringTable & table, bool required) {
    std::ifstream in;
    if (!utils::open_for_reading(in, path)) {
        // A missing option file reads as an empty table.
        if (!required) return true;
        failAtStart(path + ": the file cannot be opened");
        return false;
    }
    try {
        table.read(in);
    } catch (std::exception const & e) {
        failAtStart(path + ": " + e.what());
        return false;
    }
    return true;
}

// Shows the message, posts a quit with exit code 1 and closes the dialog with IDABORT.
void COptionsDialog::failAtStart(std::string const & message) {
    MessageBox(wide(message).c_str(), L"Error", MB_OK | MB_ICONERROR);
    PostQuitMessage(1);
    EndDialog(IDABORT);
}

// A box is checked only when its value is exactly "true". The tree count is the reverse: only "0"
// unchecks it. Numbers come through atoi, so text that is not a number reads as 0.
void COptionsDialog::loadFromOptions() {
    auto flag = [this](char const * key) { return m_appOptions.getById(key) == L"true" ? BST_CHECKED : BST_UNCHECKED; };
    auto number = [this](char const * key) { return std::atoi(to_ascii(m_appOptions.getById(key)).c_str()); };
    m_grass = flag(kGrass);
    m_reflections = flag(kReflections);
    m_shadows = flag(kShadows);
    m_selfShadows = flag(kSelfShadows);
    m_postProcessing = flag(kPostProcessing);
    m_highTreeCount = m_appOptions.getById(kTreeK) == L"0" ? BST_UNCHECKED : BST_CHECKED;

    int const width = number(kWidth);
    int const height = number(kHeight);
    // The pixel format number is kept as it is and written back unchanged by saveOptions.
    m_16BitColour = number(kPixelFormat);
    int const maxRefresh = number(kMaxRefresh);

    // A stored size that is not in the list leaves the resolution selection as it was.
    for (size_t i = 0; i < m_resolutions.size(); ++i)
        if (m_resolutions[i].width == width && m_resolutions[i].height == height) {
            m_resolutionCombo.SetCurSel(static_cast<int>(i));
            break;
        }
    // The prefix is compared literally, quotes included: 'high/' with its quotes selects entry 1.
    std::wstring const & prefix = m_appOptions.getById(kTexturePrefix);
    for (size_t i = 0; i < m_texturePrefixes.size(); ++i)
        if (m_texturePrefixes[i] == prefix) {
            m_textureCombo.SetCurSel(static_cast<int>(i));
            break;
        }
    // The last matching index wins, and a rate that is not listed selects entry 0, which is 60.
    int refresh = 0;
    for (int i = 0; i < kRefreshRateCount; ++i)
        if (kRefreshRates[i] == maxRefresh) refresh = i;
    m_refreshCombo.SetCurSel(refresh);

    // Pushes the flags into the check boxes after the combo selections are set.
    UpdateData(FALSE);
}

void COptionsDialog::showColourText() {
    char const * id = m_16BitColour ? "IDL_SETUP_PIXEL_16_COLOR" : "IDL_SETUP_PIXEL_24_COLOR";
    GetDlgItem(IDC_PIXEL_FORMAT_CHECK)->SetWindowText(language(id).c_str());
}

void COptionsDialog::OnBnClickedPixelFormat() {
    // Reads the controls first, so m_16BitColour holds the new check state before the caption is
    // chosen.
    UpdateData(TRUE);
    showColourText();
}

void COptionsDialog::OnBnClickedSave() { saveOptions(); }

// Discards any changes in the controls that have not been saved.
void COptionsDialog::OnBnClickedReset() { loadFromOptions(); }

// On any exception, a message is shown, false is returned and m_appOptions stays as it was.
bool COptionsDialog::saveOptions() {
    try {
        UpdateData(TRUE);
        // The table in memory changes only once the file is written, so that
        // Reset shows what was last saved.
        CIOStringTable options(m_appOptions);
        options.setStringValue(kGrass, flagText(m_grass));
        options.setStringValue(kReflections, flagText(m_reflections));
        options.setStringValue(kShadows, flagText(m_shadows));
        options.setStringValue(kSelfShadows, flagText(m_selfShadows));
        options.setStringValue(kPostProcessing, flagText(m_postProcessing));
        options.setStringValue(kTreeK, m_highTreeCount ? L"1" : L"0");

        // A list without a selection saves its first entry.
        int const resolution = std::max(m_resolutionCombo.GetCurSel(), 0);
        options.setStringValue(kWidth, std::to_wstring(m_resolutions[static_cast<size_t>(resolution)].width));
        options.setStringValue(kHeight, std::to_wstring(m_resolutions[static_cast<size_t>(resolution)].height));
        int const texture = std::max(m_textureCombo.GetCurSel(), 0);
        options.setStringValue(kTexturePrefix, m_texturePrefixes[static_cast<size_t>(texture)]);
        options.setStringValue(kPixelFormat, std::to_wstring(m_16BitColour));
        int const refresh = std::max(m_refreshCombo.GetCurSel(), 0);
        // The index is clamped at 0 like the others, so an empty selection saves 60.
        options.setStringValue(kMaxRefresh, std::to_wstring(kRefreshRates[refresh]));

        // The other option file is never changed, so it is not rewritten.
        writeOptionFile(m_gameDirectory + m_appOptionsFile, options);
        // Reached only after writeOptionFile returns without throwing.
        m_appOptions = options;
        return true;
    } catch (std::exception const &) {
        MessageBox(L"Failed to save config file", L"Error", MB_OK);
        return false;
    }
}

void COptionsDialog::writeOptionFile(std::string const & path, CStringTable const & table) {
    std::ostringstream text;
    // For example, a line "a\t=\t1\n" from the table is written as "a\t=\t1\r\n".
    table.write(text, "\t=\t");
    // Written as a text file: each line ends with a carriage return and a line feed.
    std::string bytes;
    for (char c : text.str()) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }

    // Through a file beside the old one, which is replaced only once the new
    // one is complete. Replacing keeps the old file's attributes, and a
    // read-only file fails the save as writing it in place would. Every call
    // takes the 8-bit name the file was read by: a wide spelling of it may
    // name another file.
    std::string const temporary = path + ".new";
    // Opened without sharing; CREATE_ALWAYS truncates any leftover .new file from an earlier save.
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + temporary);
    DWORD written = 0;
    // Complete only when every byte is written and the buffers are flushed before the handle is
    // closed.
    bool const complete = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                          written == bytes.size() && FlushFileBuffers(file);
    CloseHandle(file);
    // When no file exists at path yet, the temporary file is renamed into place; otherwise
    // ReplaceFile swaps it in.
    bool const replaced =
        complete && (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES
                         ? MoveFileExA(temporary.c_str(), path.c_str(), 0)
                         : ReplaceFileA(path.c_str(), temporary.c_str(), nullptr, 0, nullptr, nullptr));
    // On any failure, the temporary file is deleted and the exception goes on to the message in
    // saveOptions.
    if (!replaced) {
        DeleteFileA(temporary.c_str());
        throw std::runtime_error("cannot write " + path);
    }
}

void COptionsDialog::OnOK() {
    // A failed save has shown its message; the game starts all the same.
    saveOptions();
    // The dialog is ended before the game is started.
    CDialog::OnOK();
    launchGame();
}

void COptionsDialog::launchGame() {
    // The game program lies beside the launcher; it is started from there
    // by its full path, and nowhere else is searched.
    wchar_t module[MAX_PATH * 4] = {};
    // Returns the number of characters written, or 0 on failure; in that case path stays empty and
    // the error reported is the folder not found.
    DWORD const length = GetModuleFileNameW(nullptr, module, MAX_PATH * 4);
    std::wstring path(module, length);
    size_t const cut = path.find_last_of(L"\\/");
    // Kept as the result when no folder can be cut from the launcher's path.
    INT_PTR result = SE_ERR_PNF;
    if (length > 0 && cut != std::wstring::npos) {
        path = path.substr(0, cut + 1) + m_gameProgram;
        result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, L"", SW_SHOWNORMAL));
    } else {
        path = m_gameProgram;
    }
    // Only a value of 32 or less is a failure.
    if (result <= 32) {
        std::wstring const text = L"The game could not be started:\n" + path + L"\n" + startFailure(result);
        MessageBox(text.c_str(), L"Error", MB_OK | MB_ICONERROR);
    }
}

void COptionsDialog::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    // Minimised: the icon drawn in the middle.
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    RECT rect;
    GetClientRect(&rect);
    // Centres the icon; for example, a client area 100 wide with a 32-pixel icon gives (100 - 32 +
    // 1) / 2 = 34.
    int const x = (rect.right - rect.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    int const y = (rect.bottom - rect.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

// The dialog's icon serves as the cursor while a minimised window is dragged.
HCURSOR COptionsDialog::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }
