// A fixture for tests that start and close the whole program in-process: the
// settings file and the registry state begin and end empty.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include "MainFrm.h"
#include "Settings.h"
#include "WinTestSupport.h"
#include "YolApp.h"
#include "YolView.h"

class AppStartFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        theApp.InitModule(::GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOW);
        ForgetSavedState();
    }
    static void TearDownTestSuite() { ForgetSavedState(); }
    static void ForgetSavedState()
    {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TSRecovery");
        ::DeleteFileW(GetOptionsIniPath().GetString());
    }

    CMainFrame* Start()
    {
        EXPECT_TRUE(theApp.InitInstance());
        theApp.PumpWaitingMessages();
        return GetMainFrame();
    }
    void Close()
    {
        if (theApp.m_pMainWnd) theApp.m_pMainWnd->SendMessage(WM_CLOSE);
        PumpMessages();
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
        EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    }
};

// The program started for each test, with its frame, drive tree and file list
// view at hand.
class AppWindowsFixture : public AppStartFixture {
protected:
    void SetUp() override
    {
        m_pFrame = Start();
        ASSERT_NE(m_pFrame, nullptr);
        m_pTree = m_pFrame->m_pDriveTree;
        m_pView = dynamic_cast<CYolView*>(m_pFrame->GetFileListView());
        ASSERT_NE(m_pView, nullptr);
    }

    CMainFrame* m_pFrame = nullptr;
    CDriveTreeCtrl* m_pTree = nullptr;
    CYolView* m_pView = nullptr;
};
