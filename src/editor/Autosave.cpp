/*
 * Writes the layout and the settings some time after a change, off the calling thread. Schedule
 * arms a single timer, whose timeout takes the state once the editor is not busy and passes it to
 * Write, which compares it with m_written and posts only the half that differs. Layout results
 * come back through m_results and are reported on the timer's thread. Once stopped, only WriteNow
 * still writes.
 */
#include "editor/Autosave.h"

#include "layoutfile/ChunkFile.h"
#include "settings/ExchangeSettingsFile.h"

#include <algorithm>

namespace {

// Leaves the layout out, since Write compares that separately.
bool SameSettings(const CAutosave::State& a, const CAutosave::State& b)
{
    return a.nEditTrans == b.nEditTrans && a.nTraceTrans == b.nTraceTrans && a.nCurMonitor == b.nCurMonitor &&
           a.wMenuHotKey == b.wMenuHotKey;
}

void WriteSettings(CAutosave::State state)
{
    ExchangeSettingsFile(true, state.nEditTrans, state.nTraceTrans, state.nCurMonitor, state.wMenuHotKey);
}

} // namespace

CAutosave::CAutosave(std::function<bool()> busy, std::function<State()> take, CString layoutPath, Report report)
    : m_busy(std::move(busy)), m_take(std::move(take)), m_strLayoutPath(std::move(layoutPath)),
      m_report(std::move(report))
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { OnTimer(); });
}

CAutosave::~CAutosave()
{
    Stop();
}

void CAutosave::SetWritten(const State& state)
{
    m_written = state;
}

void CAutosave::Schedule()
{
    if (m_bStopped)
        return;
    // An idle timer means that this change is the first of a new burst.
    if (!m_timer.isActive())
        m_burst.start();
    // A change 300 ms into the burst has 700 left and waits the full 250; one at 900 ms waits only
    // 100, so steady changes cannot put the write off past the limit.
    const int left = kLatestMs - static_cast<int>(m_burst.elapsed());
    m_timer.start(std::clamp(left, 0, kQuietMs));
}

void CAutosave::OnTimer()
{
    if (m_bStopped)
        return;
    // A drag changes the layout with every move; its release writes.
    if (m_busy()) {
        // Restarted because a long drag would use up the limit, and each further change would then
        // fire the timer at once.
        m_burst.start();
        m_timer.start(kQuietMs);
        return;
    }
    Write(m_take(), false);
}

void CAutosave::TellResults()
{
    std::deque<std::optional<CString>> results;
    {
        const std::lock_guard lock(m_resultsMutex);
        // Swapped out so that the reports run without the lock and the worker can go on adding
        // results.
        results.swap(m_results);
    }
    for (const std::optional<CString>& failure : results) {
        if (m_report && !m_bStopped)
            m_report(failure);
    }
}

void CAutosave::Write(const State& state, bool wait)
{
    // An empty layout never counts as changed, so a failed take cannot overwrite the file.
    const bool layoutChanged = !state.layout.empty() && (!m_written || m_written->layout != state.layout);
    const bool settingsChanged = !m_written || !SameSettings(*m_written, state);
    if (!layoutChanged && !settingsChanged)
        return;
    if (layoutChanged) {
        if (wait)
            CChunkFile::SaveBytes(state.layout, m_strLayoutPath);
        else
            m_writer.Post("layout", [this, path = m_strLayoutPath, bytes = state.layout] {
                const std::optional<CString> failure = CChunkFile::SaveBytes(bytes, path);
                {
                    // Handed over under a lock of ours, not inside Qt's queued
                    // call, so that the thread checks see the hand-over too.
                    const std::lock_guard lock(m_resultsMutex);
                    m_results.push_back(failure);
                }
                // Told on the timer's thread; a result still on its way when
                // the autosave stops or goes is dropped.
                QMetaObject::invokeMethod(&m_timer, [this] { TellResults(); }, Qt::QueuedConnection);
            });
    }
    if (settingsChanged) {
        if (wait)
            WriteSettings(state);
        else
            m_writer.Post(
                "settings",
                [values = State{{}, state.nEditTrans, state.nTraceTrans, state.nCurMonitor, state.wMenuHotKey}] {
                    WriteSettings(values);
                });
    }
    ++m_nWrites;
    State written = state;
    // Keeps the last known layout when an empty one came in, so that the next real one is compared
    // with it.
    if (!layoutChanged && m_written)
        written.layout = m_written->layout;
    m_written = std::move(written);
}

void CAutosave::Stop()
{
    m_bStopped = true;
    m_timer.stop();
    m_writer.Drain();
}

void CAutosave::WriteNow()
{
    Stop();
    // With nothing recorded as written, Write takes both halves as changed, even if they equal the
    // last state.
    m_written.reset();
    Write(m_take(), true);
}
