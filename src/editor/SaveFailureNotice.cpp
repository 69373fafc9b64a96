/*
 * Turns a stream of save results into one notice for each run of failures. Result keeps the
 * failure's message and starts a timer; ShowWhenResting then shows the box, or starts the timer
 * again until m_resting agrees.
 */
#include "editor/SaveFailureNotice.h"

#include "base/Translation.h"
#include "base/UserInterface.h"

CSaveFailureNotice::CSaveFailureNotice(std::function<bool()> resting, std::function<void()> marksChanged)
    : m_resting(std::move(resting)), m_marksChanged(std::move(marksChanged))
{
    m_boxTimer.setSingleShot(true);
    QObject::connect(&m_boxTimer, &QTimer::timeout, [this] { ShowWhenResting(); });
}

void CSaveFailureNotice::Result(const std::optional<CString>& failure)
{
    if (failure.has_value() == !m_strFailure.IsEmpty())
        return;
    // A failure gone before its box showed needs no box any more.
    m_boxTimer.stop();
    m_strFailure = CString();
    if (failure) {
        // The text doubles as the failing state, so an empty message is replaced, or the failure
        // would pass for a success.
        m_strFailure = failure->IsEmpty()
                           ? TrText("CChunkFile", "データ保存中にエラーが発生しました。\n保存を中止します。")
                           : *failure;
        m_boxTimer.start(0);
    }
    m_marksChanged();
}

void CSaveFailureNotice::ShowWhenResting()
{
    if (m_strFailure.IsEmpty())
        return;
    if (!m_resting()) {
        m_boxTimer.start(kRetryMs);
        return;
    }
    AfxMessageBox(CString::Format(TrText("CSaveFailureNotice", "レイアウトを自動保存できませんでした。\n\n%s").Str(),
                                  m_strFailure),
                  MB_OK);
}
