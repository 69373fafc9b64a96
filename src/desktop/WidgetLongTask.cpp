#include "base/Translation.h"
#include "desktop/WidgetLongTask.h"

#include "base/AppName.h"
#include "platform/QtBridge.h"

#include <QApplication>
#include <QCursor>
#include <QProgressDialog>

CWidgetLongTask::CWidgetLongTask(const CString& text) : m_strText(text)
{
    m_clock.start();
}

CWidgetLongTask::~CWidgetLongTask()
{
    m_pDialog.reset();
    if (m_bBusy)
        QApplication::restoreOverrideCursor();
}

bool CWidgetLongTask::Progress(size_t done, size_t total)
{
    const std::chrono::milliseconds elapsed(m_clock.elapsed());
    if (elapsed < kMoment)
        return true;
    if (!m_bBusy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_bBusy = true;
    }
    if (!m_pDialog && total >= 2 && elapsed >= kDialogAfter) {
        m_pDialog =
            std::make_unique<QProgressDialog>(ToQString(m_strText), ToQString(TrText("CWidgetLongTask", "キャンセル")),
                                              0, static_cast<int>(total), QApplication::activeWindow());
        m_pDialog->setWindowTitle(ToQString(AfxGetAppName()));
        m_pDialog->setWindowModality(Qt::ApplicationModal);
        m_pDialog->setMinimumDuration(0);
        m_pDialog->setAutoReset(false);
        m_pDialog->setAutoClose(false);
        // Its own pointer: the busy one is over the windows it keeps waiting.
        m_pDialog->setCursor(Qt::ArrowCursor);
        m_pDialog->show();
    }
    // All done: what follows is quick, but may ask or report something.
    if (done >= total) {
        m_pDialog.reset();
        return true;
    }
    if (m_pDialog) {
        // Work in stages counts its steps anew for each (a layout's bytes,
        // then its pictures).
        if (m_pDialog->maximum() != static_cast<int>(total))
            m_pDialog->setMaximum(static_cast<int>(total));
        m_pDialog->setValue(static_cast<int>(done));
        QCoreApplication::processEvents();
        return !m_pDialog->wasCanceled();
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
}
