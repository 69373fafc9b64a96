#include "editor/LayoutDlg.h"

#include "base/FileDialog.h"
#include "base/Translation.h"
#include "base/UserInterface.h"
#include "layoutfile/ChunkFile.h"
#include "layoutfile/LayoutFileExt.h"
#include "platform/QtBridge.h"

CString GetLayoutFileFilter()
{
    const CString ext = GetLayoutFileExt();
    return CString::Format(TrText("CLayoutDlg", "CalqueMakerレイアウトファイル(*%s)|*%s||").Str(), ext, ext);
}

CLayoutDlg::ToolbarDisabled::ToolbarDisabled(CLayoutDlg& window) : m_window(window)
{
    if (m_window.m_nToolbarDisabled++ == 0 && m_window.m_pControllerDlg)
        m_window.m_pControllerDlg->Window()->setEnabled(false);
}

CLayoutDlg::ToolbarDisabled::~ToolbarDisabled()
{
    // A dialog inside another one leaves the toolbar disabled for the outer.
    if (--m_window.m_nToolbarDisabled == 0 && m_window.m_pControllerDlg)
        m_window.m_pControllerDlg->Window()->setEnabled(true);
}

bool CLayoutDlg::SaveLayout()
{
    if (m_pProject->GetPathName().IsEmpty())
        return SaveLayoutAs();
    if (!CChunkFile::Save(*m_pProject, m_pProject->GetPathName()))
        return false;
    // Reached only after a successful write, so a layout whose save failed still counts as
    // changed.
    m_pCommandManager->ResetModifyCount();
    if (m_pControllerDlg)
        m_pControllerDlg->UpdateTitle();
    return true;
}

bool CLayoutDlg::SaveLayoutAs()
{
    const ToolbarDisabled disabled(*this);
    CFileDialog dialog(false, GetLayoutFileExt(), m_pProject->GetPathName(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       GetLayoutFileFilter());
    if (dialog.DoModal() != IDOK)
        return false;
    // The new path stays even when writing there fails.
    m_pProject->SetPathName(dialog.GetPathName());
    return SaveLayout();
}

bool CLayoutDlg::QuerySaveChanges()
{
    // An untitled layout without pictures holds nothing worth keeping.
    const bool empty = m_pProject->GetPathName().IsEmpty() && m_pProject->m_objects.GetSize() == 0;
    if (!m_pCommandManager->IsModified() || empty)
        return true;
    const ToolbarDisabled disabled(*this);
    switch (AfxMessageBox(
        CString::Format(TrText("CLayoutDlg", "%s への変更内容を保存しますか？").Str(), m_pProject->GetTitle()),
        MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return SaveLayout();
    case IDNO: return true;
    default: return false;
    }
}

void CLayoutDlg::NewLayout()
{
    if (!QuerySaveChanges())
        return;
    SetProject(new CProject);
}

void CLayoutDlg::OpenLayout()
{
    if (!QuerySaveChanges())
        return;
    const ToolbarDisabled disabled(*this);
    CFileDialog dialog(true, GetLayoutFileExt(), m_pProject->GetPathName(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       GetLayoutFileFilter());
    if (dialog.DoModal() == IDOK)
        OpenLayoutFile(dialog.GetPathName());
}

std::unique_ptr<CProject> CLayoutDlg::ReadLayoutFile(const CString& path)
{
    auto project = std::make_unique<CProject>();
    {
        // Many or large pictures take a while: the user sees that the open
        // works and may cancel it, which keeps the layout as it was.
        const std::unique_ptr<ILongTask> task =
            GetUserInterface().BeginLongTask(TrText("CLayoutDlg", "レイアウトを読み込んでいます..."));
        if (!CChunkFile::Load(*project, path,
                              [&task](size_t done, size_t total) { return task->Progress(done, total); }))
            return nullptr;
    }
    // A file that was moved, copied or received is saved where it was
    // opened, never over the place stored inside it.
    project->SetPathName(path);
    return project;
}

bool CLayoutDlg::OpenLayoutFile(const CString& path)
{
    std::unique_ptr<CProject> project = ReadLayoutFile(path);
    if (!project)
        return false;
    SetProject(project.release());
    return true;
}

void CLayoutDlg::OpenHandedLayout(const CString& path)
{
    m_outsideRequests.Post(QStringLiteral("open:") + ToQString(path), [this, path] { OpenReadableLayout(path); });
}

void CLayoutDlg::OpenReadableLayout(const CString& path)
{
    const ToolbarDisabled disabled(*this);
    // Read before anything is asked: a file that is missing or broken is
    // told alone, and the layout in memory stays as it is.
    std::unique_ptr<CProject> project = ReadLayoutFile(path);
    if (!project)
        return;
    SetTraceMode(false);
    raise();
    activateWindow();
    if (QuerySaveChanges())
        SetProject(project.release());
}

void CLayoutDlg::QueueTraceMenu()
{
    // Asked again while it is open (the desktop's shortcut pressed again):
    // it closes.
    if (m_bTracing && m_pTraceDlg && m_pTraceDlg->CloseTraceMenu())
        return;
    m_outsideRequests.Post(QStringLiteral("trace-menu"), [this] { ShowTraceMenu(); });
}

void CLayoutDlg::QueueTraceAction(int id)
{
    // Each press is its own request: two steps of the opacity asked while a
    // box is open are two steps once it closes.
    m_outsideRequests.Post(QStringLiteral("trace-action:%1:%2").arg(id).arg(++m_nTraceActionRequests),
                           [this, id] { OnTraceShortcut(id); });
}

void CLayoutDlg::SetProject(CProject* project)
{
    m_cropMode.reset();
    m_pProject.reset(project);
    m_pCommandManager = std::make_unique<CCommandManager>();
    if (m_pControllerDlg) {
        m_pControllerDlg->UpdateControls();
        m_pControllerDlg->UpdateTitle();
    }
    RenderLayout();
}
