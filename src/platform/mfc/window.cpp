// The MFC stand-in's windows: message maps, window wrappers and their
// handle map, data exchange, combo boxes and buttons, painting.
#include "afxwin.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Windows with an attached object, and the objects made for windows that
// have none (kept until their window is gone).
struct HandleMap {
    // Guards both maps; FromHandle, Attach and Detach may run on different threads.
    std::mutex lock;
    // Windows bound by Attach. The map does not own these objects.
    std::map<HWND, CWnd *> permanent;
    // Wrappers made by FromHandle for unbound windows; owned here and swept once their windows are
    // gone.
    std::map<HWND, std::unique_ptr<CWnd>> temporary;
};

HandleMap & handles() {
    // Never freed, so the Detach in the destructor of a static CWnd can still reach it.
    static HandleMap * instance = new HandleMap;  // outlives static destructors
    return *instance;
}

}  // namespace

// ---- Message maps

AFX_MSGMAP const * CCmdTarget::GetThisMessageMap() {
    // The root map: it holds only the end entry and has no base, so it ends every chain.
    static AFX_MSGMAP_ENTRY const entries[] = {{0, 0, 0, AfxSig_end, nullptr, nullptr, nullptr}};
    static AFX_MSGMAP const messageMap = {nullptr, entries};
    return &messageMap;
}

AFX_MSGMAP const * CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Walks from the most derived map through each base. The first match wins, so a derived entry
// overrides its base. Only WM_COMMAND entries must also match the notification code and control
// id.
AFX_MSGMAP_ENTRY const * CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const {
    for (AFX_MSGMAP const * map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (AFX_MSGMAP_ENTRY const * entry = map->lpEntries; entry->nSig != AfxSig_end; ++entry) {
            if (entry->nMessage != message) continue;
            if (message == WM_COMMAND && (entry->nCode != code || entry->nID != id)) continue;
            return entry;
        }
    }
    return nullptr;
}

// ---- CWnd

CWnd::CWnd() : m_hWnd(nullptr) {}

CWnd::~CWnd() { Detach(); }

BOOL CWnd::Attach(HWND window) {
    // Fails for a null handle or an object that is already bound. Binding a handle that another
    // object holds replaces that object's entry.
    if (!window || m_hWnd) return FALSE;
    HandleMap & h = handles();
    std::lock_guard<std::mutex> guard(h.lock);
    m_hWnd = window;
    h.permanent[window] = this;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND window = m_hWnd;
    if (!window) return nullptr;
    HandleMap & h = handles();
    std::lock_guard<std::mutex> guard(h.lock);
    auto it = h.permanent.find(window);
    // Erases only this object's own entry, so an entry taken over by another object survives.
    if (it != h.permanent.end() && it->second == this) h.permanent.erase(it);
    m_hWnd = nullptr;
    return window;
}

// Bound objects come first. An unbound window gets one owned wrapper that is reused on later
// calls. Every miss sweeps the wrappers of destroyed windows, so such a pointer can become invalid
// at any later FromHandle call.
CWnd * CWnd::FromHandle(HWND window) {
    if (!window) return nullptr;
    HandleMap & h = handles();
    std::lock_guard<std::mutex> guard(h.lock);
    auto it = h.permanent.find(window);
    if (it != h.permanent.end()) return it->second;
    // Objects of windows that are gone go with them.
    for (auto t = h.temporary.begin(); t != h.temporary.end();) {
        if (IsWindow(t->first)) {
            ++t;
            continue;
        }
        t->second->m_hWnd = nullptr;  // never attached: nothing to detach
        t = h.temporary.erase(t);
    }
    std::unique_ptr<CWnd> & made = h.temporary[window];
    if (!made) {
        made.reset(new CWnd);
        made->m_hWnd = window;
    }
    return made.get();
}

CWnd * CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }

void CWnd::SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }

int CWnd::GetWindowTextLength() const { return static_cast<int>(::SendMessageW(m_hWnd, WM_GETTEXTLENGTH, 0, 0)); }

std::wstring CWnd::GetWindowText() const {
    // WM_GETTEXTLENGTH may overstate the length. The buffer gets one extra character for the
    // terminator, for example 6 for a length of 5. The string is then cut to the count actually
    // copied.
    std::vector<wchar_t> buffer(static_cast<size_t>(std::max(GetWindowTextLength(), 0)) + 1, 0);
    int n = ::GetWindowTextW(m_hWnd, buffer.data(), static_cast<int>(buffer.size()));
    return std::wstring(buffer.data(), static_cast<size_t>(std::max(n, 0)));
}

BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }

BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }

BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }

BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }

void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon) {
    return reinterpret_cast<HICON>(
        ::SendMessageW(m_hWnd, WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

int CWnd::MessageBox(LPCWSTR text, LPCWSTR caption, UINT type) {
    // A null caption becomes "Error".
    return ::MessageBoxW(m_hWnd, text, caption ? caption : L"Error", type);
}

// TRUE copies controls into members and FALSE copies members into controls. Nothing here can fail,
// so the result is always TRUE.
BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange *) {}

// BeginPaint and EndPaint in CPaintDC validate the update region; without them WM_PAINT would keep
// arriving.
void CWnd::OnPaint() { CPaintDC dc(this); }

HCURSOR CWnd::OnQueryDragIcon() { return nullptr; }

// Passed to the default procedure so that system menu commands such as move and close still work.
void CWnd::OnSysCommand(UINT id, LPARAM lParam) { ::DefWindowProcW(m_hWnd, WM_SYSCOMMAND, id, lParam); }

bool CWnd::DispatchThroughMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT * result) {
    // The code and id come from wParam as WM_COMMAND packs them. FindMessageEntry looks at them
    // only for that message.
    AFX_MSGMAP_ENTRY const * entry = FindMessageEntry(message, HIWORD(wParam), LOWORD(wParam));
    if (!entry) return false;
    *result = 0;
    switch (entry->nSig) {
    // The entry's signature chooses the member pointer. vv takes no arguments, vwl takes wParam
    // and lParam, and hv returns a cursor that becomes the result.
    case AfxSig_vv:
        (this->*entry->pfn)();
        break;
    case AfxSig_vwl:
        (this->*entry->pfnWithArguments)(static_cast<UINT>(wParam), lParam);
        break;
    case AfxSig_hv:
        *result = reinterpret_cast<LRESULT>((this->*entry->pfnReturningCursor)());
        break;
    case AfxSig_end:
        return false;
    }
    return true;
}

// ---- Data exchange

void DDX_Control(CDataExchange * dx, int id, CWnd & control) {
    // An existing binding is kept while its window lives, so repeated UpdateData calls leave it
    // alone.
    if (control.m_hWnd && IsWindow(control.m_hWnd)) return;
    // A control of a dialog that has closed gives way to the new one.
    control.Detach();
    control.Attach(::GetDlgItem(dx->m_pDlgWnd->m_hWnd, id));
}

void DDX_Check(CDataExchange * dx, int id, int & value) {
    HWND dialog = dx->m_pDlgWnd->m_hWnd;
    // Reading stores the button state (0, 1 or 2 for indeterminate); writing sets the state from
    // the value.
    if (dx->m_bSaveAndValidate) value = static_cast<int>(::IsDlgButtonChecked(dialog, id));
    else ::CheckDlgButton(dialog, id, static_cast<UINT>(value));
}

// ---- Combo boxes and buttons

int CComboBox::AddString(LPCWSTR text) {
    // Returns the new item's index, or a negative CB_ERR or CB_ERRSPACE.
    return static_cast<int>(::SendMessageW(m_hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}

int CComboBox::InsertString(int index, LPCWSTR text) {
    return static_cast<int>(
        ::SendMessageW(m_hWnd, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}

int CComboBox::DeleteString(UINT index) { return static_cast<int>(::SendMessageW(m_hWnd, CB_DELETESTRING, index, 0)); }

void CComboBox::ResetContent() { ::SendMessageW(m_hWnd, CB_RESETCONTENT, 0, 0); }

int CComboBox::GetCount() const { return static_cast<int>(::SendMessageW(m_hWnd, CB_GETCOUNT, 0, 0)); }

int CComboBox::GetCurSel() const { return static_cast<int>(::SendMessageW(m_hWnd, CB_GETCURSEL, 0, 0)); }

int CComboBox::SetCurSel(int index) {
    return static_cast<int>(::SendMessageW(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0));
}

int CComboBox::GetLBTextLen(int index) const {
    return static_cast<int>(::SendMessageW(m_hWnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0));
}

void CComboBox::GetLBText(int index, std::wstring & text) const {
    int length = GetLBTextLen(index);
    // A bad index gives CB_ERR; the text is then empty.
    if (length < 0) {
        text.clear();
        return;
    }
    // One extra character holds the terminator that CB_GETLBTEXT writes.
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, 0);
    ::SendMessageW(m_hWnd, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    text.assign(buffer.data());
}

DWORD_PTR CComboBox::GetItemData(int index) const {
    return static_cast<DWORD_PTR>(::SendMessageW(m_hWnd, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

int CComboBox::SetItemData(int index, DWORD_PTR data) {
    return static_cast<int>(
        ::SendMessageW(m_hWnd, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}

// The search starts after startAfter and wraps around; -1 searches the whole list.
int CComboBox::FindStringExact(int startAfter, LPCWSTR text) const {
    return static_cast<int>(
        ::SendMessageW(m_hWnd, CB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
}

int CButton::GetCheck() const { return static_cast<int>(::SendMessageW(m_hWnd, BM_GETCHECK, 0, 0)); }

void CButton::SetCheck(int check) { ::SendMessageW(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(check), 0); }

// ---- Painting

CPaintDC::CPaintDC(CWnd * window) : m_ps(), window_(window->m_hWnd) { m_hDC = ::BeginPaint(window_, &m_ps); }

// The handle was copied at construction, so EndPaint still pairs with BeginPaint even if the
// window object is detached meanwhile.
CPaintDC::~CPaintDC() { ::EndPaint(window_, &m_ps); }
