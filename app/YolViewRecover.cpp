/*
 * Hands the view's recover commands to the main frame: Recover(true) for the ticked rows,
 * Recover(false) for both others; without a main frame nothing happens.
 */
#include "CCmdUI.h"
#include "MainFrm.h"
#include "YolApp.h"
#include "YolView.h"

void CYolView::OnRecoverFile()
{
    if (CMainFrame* pFrame = GetMainFrame()) pFrame->Recover(false);
}

void CYolView::OnRecoverFolder()
{
    if (CMainFrame* pFrame = GetMainFrame()) pFrame->Recover(false);
}

void CYolView::OnRecoverChecked()
{
    if (CMainFrame* pFrame = GetMainFrame()) pFrame->Recover(true);
}

void CYolView::OnUpdateRecoverChecked(CCmdUI* pCmdUI)
{
    CMainFrame* pFrame = GetMainFrame();
    // Enabled only when a main frame exists, has ticked rows and can recover now.
    pCmdUI->Enable(pFrame && pFrame->m_bHasCheckedRows && pFrame->CanRecoverNow());
}
