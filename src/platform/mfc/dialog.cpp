// The MFC stand-in's modal dialog and application.
#include "afxwin.h"

// ---- CDialog

BEGIN_MESSAGE_MAP(CDialog, CWnd)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd * parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() = default;

// Runs the modal loop. It passes this object as the init parameter so that DialogProc can bind the
// window to it at WM_INITDIALOG. The result is whatever value was handed to EndDialog. With no
// parent, the dialog has no owner.
INT_PTR CDialog::DoModal() {
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    return ::DialogBoxParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_nIDTemplate), owner, DialogProc,
                             reinterpret_cast<LPARAM>(this));
}

// Ends the modal loop; DoModal then returns this result.
void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

// Fills the controls from the members; TRUE lets the system give focus to the first control.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

// Reads the controls back into the members; a FALSE from UpdateData keeps the dialog open.
void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before WM_INITDIALOG find no object in DWLP_USER and get default
    // handling.
    if (message == WM_INITDIALOG) {
        auto * dialog = reinterpret_cast<CDialog *>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        dialog->Attach(window);
        return dialog->OnInitDialog();
    }
    auto * dialog = reinterpret_cast<CDialog *>(GetWindowLongPtrW(window, DWLP_USER));
    if (!dialog) return FALSE;
    // WM_NCDESTROY is the window's last message; detaching here lets the same object run DoModal
    // again.
    if (message == WM_NCDESTROY) {
        dialog->Detach();
        SetWindowLongPtrW(window, DWLP_USER, 0);
        return FALSE;
    }
    LRESULT result = 0;
    if (dialog->DispatchThroughMap(message, wParam, lParam, &result)) {
        // A dialog procedure returns WM_QUERYDRAGICON's answer directly; other results must go
        // through DWLP_MSGRESULT.
        if (message == WM_QUERYDRAGICON) return static_cast<INT_PTR>(result);
        SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
        return TRUE;
    }
    // Reached only when the map has no entry for the click, so a map entry overrides these
    // defaults.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDOK: dialog->OnOK(); return TRUE;
        case IDCANCEL: dialog->OnCancel(); return TRUE;
        default: break;
        }
    }
    return FALSE;
}

// ---- CWinApp

namespace {
// The application object set by the constructor; AfxWinMain runs it.
CWinApp * gApp = nullptr;
}

CWinApp::CWinApp(LPCWSTR appName)
    : m_pMainWnd(nullptr), m_hInstance(GetModuleHandleA(nullptr)), m_pszAppName(appName), m_lpCmdLine(L"") {
    gApp = this;
}

CWinApp::~CWinApp() {
    // Cleared only when this object is the registered one, so destroying another instance leaves
    // it in place.
    if (gApp == this) gApp = nullptr;
}

BOOL CWinApp::InitApplication() { return TRUE; }

BOOL CWinApp::InitInstance() { return TRUE; }

// Takes the exit code from the WM_QUIT that Run posts again, or 0 when there is none.
int CWinApp::ExitInstance() {
    MSG msg;
    if (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && msg.message == WM_QUIT)
        return static_cast<int>(msg.wParam);
    return 0;
}

int CWinApp::Run() {
    MSG msg;
    for (;;) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // GetMessageW has already removed WM_QUIT; posting it again is what lets ExitInstance
            // read its code.
            PostQuitMessage(static_cast<int>(msg.wParam));  // left for ExitInstance
            break;
        }
        if (got < 0) break;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return ExitInstance();
}

HICON CWinApp::LoadIcon(UINT id) const { return ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id)); }

void CWinApp::SetRegistryKey(LPCWSTR key) { m_registryKey = key ? key : L""; }

CWinApp * AfxGetApp() { return gApp; }

// Falls back to the module handle before any application object exists.
HINSTANCE AfxGetInstanceHandle() { return gApp ? gApp->m_hInstance : GetModuleHandleA(nullptr); }

HINSTANCE AfxGetResourceHandle() { return AfxGetInstanceHandle(); }

void AfxEnableControlContainer() {}

int AfxWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
    CWinApp * app = AfxGetApp();
    // An application object must already be constructed; without one the exit code is -1.
    if (!app) return -1;
    app->m_hInstance = instance;
    app->m_lpCmdLine = commandLine ? commandLine : L"";
    // When initialisation fails, the message loop is skipped and ExitInstance supplies the code.
    if (!app->InitApplication() || !app->InitInstance()) return app->ExitInstance();
    return app->Run();
}
