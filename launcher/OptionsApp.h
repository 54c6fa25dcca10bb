#pragma once
// The launcher's application: it shows the options dialog and ends when the
// dialog closes.
#include <afxwin.h>

class COptionsApp : public CWinApp {
public:
    COptionsApp();

    BOOL InitInstance() override;
};
