#include "editor/LayoutDlg.h"

#include "base/Translation.h"
#include "base/UserInterface.h"
#include "layoutfile/ChunkFile.h"
#include "settings/SettingsPaths.h"

#include <QApplication>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Damaged copies tried before the Default layout is left where it is.
constexpr int kMaxDamagedCopies = 1000;

// Nothing, not even a dangling link, has the name.
bool IsFree(const fs::path& path)
{
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::not_found;
}

// Moves the file to the first free numbered damaged name, never over
// another file or folder; false when it cannot be moved.
bool MoveAside(const fs::path& from)
{
    for (int number = 1; number <= kMaxDamagedCopies; ++number) {
        const std::string to = NumberedPath(GetDamagedLayoutPath(), number).ToUtf8();
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EEXIST)
            continue;
        // A file system that cannot rename without replacing.
        if (errno != EINVAL || !IsFree(to))
            return false;
        return std::rename(from.c_str(), to.c_str()) == 0;
    }
    return false;
}

// Where a run saves whose Default layout must stay untouched: the first free
// recovered name, numbered like the damaged copies so that an earlier run's
// recovered layout stays too, in the first folder this user may write.
CString RecoveredLayoutPath()
{
    const std::vector<CString> places = GetRecoveredLayoutPaths();
    for (const CString& place : places) {
        if (::faccessat(AT_FDCWD, fs::path(place.ToUtf8()).parent_path().c_str(), W_OK | X_OK, AT_EACCESS) != 0)
            continue;
        for (int number = 1; number <= kMaxDamagedCopies; ++number) {
            const CString path = NumberedPath(place, number);
            if (IsFree(path.ToUtf8()))
                return path;
        }
    }
    // Nowhere to write: the saves fail, and say so.
    return places.front();
}

} // namespace

void CLayoutDlg::SaveToRecoveredFile(const CString& reason)
{
    m_strLayoutTarget = RecoveredLayoutPath();
    AfxMessageBox(reason + u"\n" +
                      CString::Format(TrText("CLayoutDlg", "このレイアウトは次のファイルに保存します。\n\n%s").Str(),
                                      m_strLayoutTarget),
                  MB_OK);
}

bool CLayoutDlg::LoadDefaultLayout()
{
    const CString defaultLayout = GetDefaultLayoutPath();
    m_strLayoutTarget = defaultLayout;
    const fs::path path(defaultLayout.ToUtf8());
    std::error_code error;
    if (!fs::exists(path, error)) {
        // A folder that cannot be searched may hold the last layout: it is
        // neither read nor written over.
        if (error)
            SaveToRecoveredFile(CString::Format(
                TrText("CLayoutDlg", "フォルダー %s を読み取れないため、前回のレイアウトを読み込めませんでした。")
                    .Str(),
                CString::FromUtf8(path.parent_path().string())));
        return false;
    }
    const bool loaded = CChunkFile::Load(*m_pProject, defaultLayout);
    // The layout of the last run counts as unsaved, whether it read or not.
    m_pCommandManager->IncrementModifyCount();
    // What a damaged file still holds is kept before any save of this run
    // could overwrite it: aside under a new name, or else where it is.
    if (!loaded && !MoveAside(path))
        SaveToRecoveredFile(
            TrText("CLayoutDlg", "前回のレイアウト ファイルを別の名前で残せないため、そのままにしておきます。"));
    return loaded;
}

bool CLayoutDlg::IsResting() const
{
    return isVisible() && !m_bTracing && !HasCapture() && !QApplication::activeModalWidget() &&
           !QApplication::activePopupWidget();
}

void CLayoutDlg::OnSaveFailureMarks()
{
    if (m_pControllerDlg)
        m_pControllerDlg->UpdateTitle();
    if (m_pTraceDlg)
        m_pTraceDlg->UpdateTip();
}

const CString& CLayoutDlg::SaveFailure() const
{
    static const CString none;
    return m_pSaveFailure ? m_pSaveFailure->Failure() : none;
}

void CLayoutDlg::SaveAtEnd()
{
    const CAutosave::State state = TakeState();
    // Without the memory for the whole file it is written as it is made.
    if (state.layout.empty()) {
        CChunkFile::Save(*m_pProject, m_strLayoutTarget);
        return;
    }
    const std::optional<CString> failure = CChunkFile::SaveBytes(state.layout, m_strLayoutTarget);
    // The failure the autosave told already is not told again.
    if (failure && !failure->IsEmpty() && *failure != SaveFailure())
        AfxMessageBox(*failure, MB_OK);
}
