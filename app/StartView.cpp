#include "StartView.h"

#include <cstdlib>
#include <string>

#include "CDocument.h"

const wchar_t kStartPageTabName[] = L"Yol://StartPage";

IMPLEMENT_DYNCREATE(CStartView, CHtmlView)

BEGIN_MESSAGE_MAP(CStartView, CHtmlView)
    ON_WM_DESTROY()
    ON_MESSAGE(WM_INFOPAGE_REACHABLE, OnInfoPageReachable)
END_MESSAGE_MAP()

namespace {

const wchar_t kDefaultInfoPageAddress[] = L"http://www.tamsel.com/info.asp?product=yol&lang=2052";
// The HTML resource of the help page (Yol.rc).
const wchar_t kHelpResourceName[] = L"help.html";

}  // namespace

CStartView::CStartView() : m_probe(this, GetInfoPageAddress()) {}

CStartView::~CStartView() = default;

CString CStartView::GetHelpPageAddress()
{
    // res://<program file>/<resource>: the browser reads the page from the
    // program's own resources, so the page is there wherever the program is.
    wchar_t path[MAX_PATH] = L"";
    DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return CString();
    CString address(L"res://");
    address += path;
    address += L"/";
    address += kHelpResourceName;
    return address;
}

LPCWSTR CStartView::GetInfoPageAddress()
{
    // YOL_INFO_PAGE names another information page, for a mirror or a test
    // server; the text lives for the whole run.
    static const std::wstring address = [] {
        const wchar_t* configured = _wgetenv(L"YOL_INFO_PAGE");
        return std::wstring(configured && *configured ? configured : kDefaultInfoPageAddress);
    }();
    return address.c_str();
}

void CStartView::OnInitialUpdate()
{
    CDocument* pDoc = GetDocument();
    if (!pDoc) return;
    pDoc->SetTitle(L"起始页");
    Navigate(GetHelpPageAddress(), 0, nullptr, nullptr, nullptr, 0);
}

BOOL CStartView::NavigateHome()
{
    Navigate(GetHomePageAddress(), 0, nullptr, nullptr, nullptr, 0);
    return TRUE;
}

void CStartView::OnDestroy()
{
    // A probe still running must not reach this view once its window is gone:
    // it is asked to stop (and waited for) while the window still exists.
    m_probe.Shutdown();
    CHtmlView::OnDestroy();
}

LRESULT CStartView::OnInfoPageReachable(WPARAM, LPARAM)
{
    Navigate(GetInfoPageAddress(), 0, nullptr, nullptr, nullptr, 0);
    return 0;
}
