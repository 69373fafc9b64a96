#include "editor/LayoutDlg.h"

#include "document/EditGeometry.h"
#include "document/ViewLevels.h"
#include "editor/LayoutRenderer.h"
#include "platform/Matrix.h"
#include "platform/WorkerThreads.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

void CLayoutDlg::ApplyViewTransform(CMatrix& matrix) const
{
    ApplyLayoutView(matrix, *m_pProject, m_nSheetWidth, m_nSheetHeight);
}

void CLayoutDlg::RenderLayout()
{
    // Every change of the layout and of the view is followed by a redraw.
    OnStateChanged();
    m_bRenderPosted = false;
    if (m_image.IsNull())
        return;
    CMatrix view;
    ApplyViewTransform(view);
    std::optional<CRubberBand> band;
    if (HasCapture() && m_nDragMode == DRAG_SELECT)
        band = CRubberBand{m_ptDragStart, m_ptDragCurrent};
    StartViewLevels(view);
    m_nLockMark = LockMarkUnderPointer();
    ++m_nRenders;
    const Rect changed = m_renderCache.Render(m_image, *m_pProject, view, band, DecorationScale(),
                                              m_nLockMark >= 0 ? std::optional<int>(m_nLockMark) : std::nullopt,
                                              m_cropMode);
    // Long enough that steps of the wheel or of the keys come first.
    constexpr int kRestMs = 400;
    if (m_rest)
        m_restTimer.start(kRestMs);
    // A new opacity shows the whole sheet again.
    const int alpha = ShownAlpha();
    if (alpha != m_nShownAlpha) {
        m_nShownAlpha = alpha;
        update();
        return;
    }
    if (changed.Width() <= 0 || changed.Height() <= 0)
        return;
    // Only what changed is shown again, in logical pixels rounded outwards.
    const double ratio = devicePixelRatioF();
    const int left = static_cast<int>(std::floor(changed.left / ratio));
    const int top = static_cast<int>(std::floor(changed.top / ratio));
    update(QRect(QPoint(left, top), QPoint(static_cast<int>(std::ceil(changed.right / ratio)) - 1,
                                           static_cast<int>(std::ceil(changed.bottom / ratio)) - 1)));
}

void CLayoutDlg::SetEditOpacity(int percent)
{
    m_nEditTrans = percent;
    RenderLayout();
    if (m_pControllerDlg)
        m_pControllerDlg->UpdateControls();
}

void CLayoutDlg::SetZoom(int percent)
{
    m_pProject->m_nZoom = percent;
    RenderLayout();
    if (m_pControllerDlg)
        m_pControllerDlg->UpdateControls();
}

void CLayoutDlg::StartViewLevels(const CMatrix& view)
{
    std::erase_if(m_viewLevelTasks, [](const std::future<void>& task) {
        return task.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    // Meanwhile the sheet shows a stand-in (a view level near the one asked
    // for, or the picture decoded smaller); the redraw after each task finds
    // the level there (the render cache compares whether it is).
    for (std::function<void()>& task :
         ClaimViewLevelTasks(*m_pProject, view, m_image.GetWidth(), m_image.GetHeight())) {
        m_viewLevelTasks.push_back(RunOnWorker([this, task = std::move(task)] {
            if (m_bDroppingTasks)
                return;
            task();
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // A level that came after tracing let go of those no view
                    // draws, for a view left since, goes too.
                    if (m_bTracing && m_image.IsNull())
                        LetGoWhileTracing();
                    else
                        RenderLayout();
                },
                Qt::QueuedConnection);
        }));
    }
}

float CLayoutDlg::DecorationScale() const
{
    return static_cast<float>(devicePixelRatioF());
}

int CLayoutDlg::ShownAlpha() const
{
    return testAttribute(Qt::WA_TranslucentBackground) ? m_nEditTrans * 255 / 100 : 255;
}

void CLayoutDlg::paintEvent(QPaintEvent* event)
{
    if (m_image.IsNull())
        return;
    QPainter painter(this);
    // The surface holds physical pixels, which land one to one on the
    // screen, the whole sheet at the edit opacity.
    PresentSheet(painter, m_image, ShownAlpha(), event->region());
}
