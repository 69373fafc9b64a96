/*
 * Writes the layout and settings some time after a change, leaving out what equals the state last
 * handed over. Schedule arms a timer, OnTimer takes the state unless the editor is busy, and Write
 * compares it with m_written and posts jobs to the writer. Stop ends scheduling for good; WriteNow
 * stops first, then writes directly.
 */
#include "editor/Autosave.h"

#include "platform/ReplacingFile.h"
#include "settings/ExchangeSettingsFile.h"
#include "settings/SettingsPaths.h"

#include <algorithm>

namespace {

bool SameSettings(const CAutosave::State& a, const CAutosave::State& b)
{
    return a.nEditTrans == b.nEditTrans && a.nTraceTrans == b.nTraceTrans && a.nCurMonitor == b.nCurMonitor &&
           a.wMenuHotKey == b.wMenuHotKey;
}

void WriteLayout(const CString& path, const std::vector<unsigned char>& bytes)
{
    CReplacingFile file(path);
    if (!file.Open())
        return;
    try {
        file.File().Write(bytes.data(), static_cast<unsigned>(bytes.size()));
        file.Commit();
    } catch (const CException&) {
        // The end of the run writes again and reports what fails then.
    }
}

void WriteSettings(CAutosave::State state)
{
    ExchangeSettingsFile(true, state.nEditTrans, state.nTraceTrans, state.nCurMonitor, state.wMenuHotKey);
}

} // namespace

CAutosave::CAutosave(std::function<bool()> busy, std::function<State()> take)
    : m_busy(std::move(busy)), m_take(std::move(take))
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
    // An idle timer means a new burst of changes begins, and its age is counted from here.
    if (!m_timer.isActive())
        m_burst.start();
    // Each call puts the write off by up to kQuietMs, but not past kLatestMs from the start of the
    // burst, so steady changes cannot delay it forever.
    const int left = kLatestMs - static_cast<int>(m_burst.elapsed());
    m_timer.start(std::clamp(left, 0, kQuietMs));
}

void CAutosave::OnTimer()
{
    if (m_bStopped)
        return;
    // A drag changes the layout with every move; its release writes.
    if (m_busy()) {
        // The burst starts afresh, so that time spent busy does not use up the delay allowed
        // afterwards.
        m_burst.start();
        m_timer.start(kQuietMs);
        return;
    }
    Write(m_take(), false);
}

void CAutosave::Write(const State& state, bool wait)
{
    // An empty layout is not written, so it cannot replace a saved one.
    const bool layoutChanged = !state.layout.empty() && (!m_written || m_written->layout != state.layout);
    const bool settingsChanged = !m_written || !SameSettings(*m_written, state);
    if (!layoutChanged && !settingsChanged)
        return;
    if (layoutChanged) {
        const CString path = GetDefaultLayoutPath();
        if (wait)
            WriteLayout(path, state.layout);
        else
            m_writer.Post("layout", [path, bytes = state.layout] { WriteLayout(path, bytes); });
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
    // The layout bytes last handed over stay the ones to compare with, even when this state
    // carries none.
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
    // With nothing to compare against, the settings and a layout that is not empty are written
    // even if unchanged.
    m_written.reset();
    Write(m_take(), true);
}
