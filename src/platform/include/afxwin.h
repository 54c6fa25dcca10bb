#pragma once
// A small stand-in of the MFC classes a dialog program is written with: the
// application, windows, modal dialogs with data exchange and message maps,
// combo boxes and buttons. They are thin wrappers over the layer's windows
// and dialog boxes (Unicode throughout). The library platform_mfc holds
// them; platform_mfc_main adds the program's entry, which runs the one
// application object the program defines.
#include <windows.h>
#include <commctrl.h>

#include <map>
#include <memory>
#include <string>

class CCmdTarget;
class CWnd;
class CDataExchange;

// ---- Message maps

typedef void (CCmdTarget::*AFX_PMSG)();
typedef void (CWnd::*AFX_PMSG_WL)(UINT, LPARAM);
typedef HCURSOR (CWnd::*AFX_PMSG_H)();

// How an entry's handler is called.
enum AfxSig {
    AfxSig_end = 0,
    AfxSig_vv,   // void ()
    AfxSig_vwl,  // void (UINT, LPARAM)
    AfxSig_hv,   // HCURSOR ()
};

// The handler is in the member of its kind.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;  // WM_COMMAND: the notification
    UINT nID;    // WM_COMMAND: the control
    AfxSig nSig;
    AFX_PMSG pfn;
    AFX_PMSG_WL pfnWithArguments;
    AFX_PMSG_H pfnReturningCursor;
};

struct AFX_MSGMAP {
    AFX_MSGMAP const * (*pfnGetBaseMap)();
    AFX_MSGMAP_ENTRY const * lpEntries;
};

#define DECLARE_MESSAGE_MAP()                       \
protected:                                          \
    static AFX_MSGMAP const * GetThisMessageMap();  \
    AFX_MSGMAP const * GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                          \
    AFX_MSGMAP const * theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    AFX_MSGMAP const * theClass::GetThisMessageMap() {                                  \
        using ThisClass [[maybe_unused]] = theClass;                                    \
        using TheBaseClass = baseClass;                                                 \
        static AFX_MSGMAP_ENTRY const entries[] = {

#define END_MESSAGE_MAP()                                                        \
    {0, 0, 0, AfxSig_end, nullptr, nullptr, nullptr}};                           \
    static AFX_MSGMAP const messageMap = {&TheBaseClass::GetThisMessageMap, entries}; \
    return &messageMap;                                                          \
    }

#define AFX_VV_ENTRY(message, code, id, memberFxn) \
    {message, code, static_cast<UINT>(id), AfxSig_vv, static_cast<AFX_PMSG>(&ThisClass::memberFxn), nullptr, nullptr},
#define ON_COMMAND(id, memberFxn) AFX_VV_ENTRY(WM_COMMAND, 0, id, memberFxn)
#define ON_BN_CLICKED(id, memberFxn) AFX_VV_ENTRY(WM_COMMAND, BN_CLICKED, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) AFX_VV_ENTRY(WM_COMMAND, CBN_SELCHANGE, id, memberFxn)
#define ON_WM_PAINT() AFX_VV_ENTRY(WM_PAINT, 0, 0, OnPaint)
#define ON_WM_QUERYDRAGICON() \
    {WM_QUERYDRAGICON, 0, 0, AfxSig_hv, nullptr, nullptr, static_cast<AFX_PMSG_H>(&ThisClass::OnQueryDragIcon)},
#define ON_WM_SYSCOMMAND() \
    {WM_SYSCOMMAND, 0, 0, AfxSig_vwl, nullptr, static_cast<AFX_PMSG_WL>(&ThisClass::OnSysCommand), nullptr},

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

protected:
    static AFX_MSGMAP const * GetThisMessageMap();
    virtual AFX_MSGMAP const * GetMessageMap() const;
    // The entry of this class or its bases that handles the message, or null.
    AFX_MSGMAP_ENTRY const * FindMessageEntry(UINT message, UINT code, UINT id) const;
};

// ---- Windows

class CWnd : public CCmdTarget {
public:
    CWnd();
    ~CWnd() override;
    CWnd(CWnd const &) = delete;
    CWnd & operator=(CWnd const &) = delete;

    HWND m_hWnd;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    BOOL Attach(HWND window);
    HWND Detach();
    // The object that wraps a window: the attached one, else one the layer
    // keeps until the window is destroyed.
    static CWnd * FromHandle(HWND window);
    CWnd * GetDlgItem(int id) const;

    void SetWindowText(LPCWSTR text);
    int GetWindowTextLength() const;
    std::wstring GetWindowText() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int command);
    BOOL IsIconic() const;
    void GetClientRect(LPRECT rect) const;
    HICON SetIcon(HICON icon, BOOL bigIcon);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = MB_OK);
    // Moves the data between the controls and the members (TRUE: from the
    // controls).
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // Handlers with their default behaviour, for message maps.
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnSysCommand(UINT id, LPARAM lParam);

protected:
    virtual void DoDataExchange(CDataExchange * dx);
    // Calls the message map's handler of the message; false when it has none.
    bool DispatchThroughMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT * result);
};

class CDataExchange {
public:
    CDataExchange(CWnd * dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;
    CWnd * m_pDlgWnd;
};

// Binds a control object to the dialog's control once.
void DDX_Control(CDataExchange * dx, int id, CWnd & control);
// A check box's state: BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
void DDX_Check(CDataExchange * dx, int id, int & value);

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd * parent = nullptr);
    ~CDialog() override;

    // Runs the dialog of the program's resources; the result of EndDialog,
    // or -1 when the dialog could not be made.
    virtual INT_PTR DoModal();
    void EndDialog(int result);

protected:
    // Pushes the members to the controls.
    virtual BOOL OnInitDialog();
    // Takes the members from the controls and ends with IDOK.
    virtual void OnOK();
    virtual void OnCancel();

    UINT m_nIDTemplate;
    CWnd * m_pParentWnd;

    DECLARE_MESSAGE_MAP()

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

class CComboBox : public CWnd {
public:
    int AddString(LPCWSTR text);
    int InsertString(int index, LPCWSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetLBTextLen(int index) const;
    void GetLBText(int index, std::wstring & text) const;
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    int FindStringExact(int startAfter, LPCWSTR text) const;
};

class CButton : public CWnd {
public:
    int GetCheck() const;
    void SetCheck(int check);
};

// ---- The application

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCWSTR appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitApplication();
    virtual BOOL InitInstance();
    // The program's exit code: that of a quit message left for the
    // application, else 0.
    virtual int ExitInstance();
    // The message loop, until WM_QUIT.
    virtual int Run();

    HICON LoadIcon(UINT id) const;
    void SetRegistryKey(LPCWSTR key);

    CWnd * m_pMainWnd;
    HINSTANCE m_hInstance;
    LPCWSTR m_pszAppName;
    LPCWSTR m_lpCmdLine;
    std::wstring m_registryKey;  // nothing is stored under it
};

CWinApp * AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxEnableControlContainer();
// Runs the application object: InitInstance, then Run when it returned TRUE,
// else ExitInstance.
int AfxWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);

// Device contexts for painting.
class CDC {
public:
    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
};

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd * window);
    ~CPaintDC();
    CPaintDC(CPaintDC const &) = delete;
    CPaintDC & operator=(CPaintDC const &) = delete;
    PAINTSTRUCT m_ps;

private:
    HWND window_;
};
