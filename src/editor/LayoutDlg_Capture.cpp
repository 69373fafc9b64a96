/*
 * Adds a picture to the layout from a region of the screen that the user marks. The editor's
 * windows are put away, a still of the work area is taken, the region is chosen on that still, and
 * the part is stored, decoded and added by a command. The windows come back afterwards, also when
 * no still was taken or no region was chosen.
 */
#include "editor/LayoutDlg.h"

#include "base/Translation.h"
#include "base/UserInterface.h"
#include "commands/CommandAddImage.h"
#include "desktop/ScreenCapture.h"
#include "document/PlacementGeometry.h"
#include "editor/ScreenRegionDlg.h"
#include "platform/QtBridge.h"

#include <QEventLoop>
#include <QMenu>

void CLayoutDlg::AddCaptureItem(QMenu& menu)
{
    menu.addSeparator();
    QAction* capture = menu.addAction(ToQString(TrText("CLayoutDlg", "画面から取り込む")));
    // After the menu has gone from the screen, so that it is not in the picture.
    connect(capture, &QAction::triggered, this, &CLayoutDlg::CaptureScreen, Qt::QueuedConnection);
}

void CLayoutDlg::CaptureScreen()
{
    // Not over a drag, a dialog of this window or another capture.
    if (m_bCapturingScreen || HasCapture() || m_nToolbarDisabled > 0)
        return;
    m_bCapturingScreen = true;
    // Copied because events are handled during the capture: the windows must be brought back by
    // the same branch that put them away.
    const bool tracing = m_bTracing;
    {
        const ToolbarDisabled disabled(*this);
        const Rect area = WorkArea();
        const QImage still = TakeScreenStill(area, tracing);
        std::optional<Rect> region;
        if (!still.isNull())
            region = CScreenRegionDlg(still, area).DoModal();
        if (region)
            AddScreenRegion(still, *region);
    }
    if (tracing && m_pTraceDlg) {
        // Drawn again, with the new picture.
        m_pTraceDlg->Create();
    } else if (!tracing) {
        ShowEditorWindows();
    }
    m_bCapturingScreen = false;
}

QImage CLayoutDlg::TakeScreenStill(const Rect& area, bool tracing)
{
    if (tracing && m_pTraceDlg) {
        m_pTraceDlg->Leave();
    } else if (!tracing) {
        HideEditorWindows();
    }
    QImage still;
    bool taken = false;
    QEventLoop loop;
    GetScreenCapture().Capture(area, [&](const QImage& picture) {
        still = picture;
        taken = true;
        loop.quit();
    });
    // The callback may run before Capture returns. Its quit() would then have no running loop to
    // end, and exec() would wait for a call that has already come.
    if (!taken)
        loop.exec();
    return still;
}

void CLayoutDlg::AddScreenRegion(const QImage& still, const Rect& region)
{
    std::unique_ptr<ILongTask> task = BeginAddingPictures();
    const QImage part = still.copy(region.left, region.top, region.Width(), region.Height());
    const std::optional<CString> written = KeepPictureData(part, {}, task);
    if (!written)
        return;
    const std::vector<CString> paths{*written};
    // The decoded result is not used further here; it only decides whether the picture is added.
    const auto decoded = DecodeAddedPictures(paths, *task);
    if (!decoded)
        return;
    task.reset();
    // The still picture is of the window's area.
    const Rect window = WorkArea();
    // The region counts from the still's corner, so the window's origin is added: a window left of
    // 100 and a region left of 20 give 120 on screen.
    const Rect onScreen{window.left + region.left, window.top + region.top, window.left + region.right,
                        window.top + region.bottom};
    ExecuteCommand(
        new CCommandAddImage(m_pProject.get(), *written, ScreenRegionToLayout(*m_pProject, window, onScreen)));
}
