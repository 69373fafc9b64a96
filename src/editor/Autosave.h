#pragma once

#include "platform/BackgroundWriter.h"
#include "platform/String.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

// Keeps the Default layout and the settings on disk never more than a
// moment behind the editor, so that a kill, a crash or a lost display
// loses nothing. After a change the state is taken on the user-interface
// thread (the layout as the bytes of its file) and, when it differs from
// what was last written, written and renamed into place on a worker thread.
// A burst of changes writes once, and nothing is written while the editor
// is busy (a drag in progress).
class CAutosave {
public:
    struct State {
        std::vector<unsigned char> layout; // empty: the layout could not be taken
        int nEditTrans = 0;
        int nTraceTrans = 0;
        int nCurMonitor = 0;
        uint16_t wMenuHotKey = 0;
    };
    // The changes of a burst are written at most this long after its first.
    static constexpr int kLatestMs = 1000;
    // ... and this long after its last change.
    static constexpr int kQuietMs = 250;

    // Told on this thread of each layout write handed to the worker:
    // nothing when it succeeded, else the message of its failure.
    using Report = std::function<void(const std::optional<CString>& failure)>;

    // The layout goes to the path.
    CAutosave(std::function<bool()> busy, std::function<State()> take, CString layoutPath, Report report);
    ~CAutosave();
    CAutosave(const CAutosave&) = delete;
    CAutosave& operator=(const CAutosave&) = delete;

    // What is on disk already (the state just read), so that it is not
    // written again.
    void SetWritten(const State& state);
    // The layout or a setting may have changed.
    void Schedule();
    // Ends the writing; returns once the write in progress is done.
    void Stop();
    // Stops, then writes the whole current state at once on this thread,
    // telling nobody about failures (for an end without a user interface).
    void WriteNow();
    // Writes handed to the worker so far.
    int Writes() const { return m_nWrites; }

private:
    void OnTimer();
    void Write(const State& state, bool wait);
    // Tells the results the writer has handed over, on the timer's thread.
    void TellResults();

    std::function<bool()> m_busy;
    std::function<State()> m_take;
    CString m_strLayoutPath;
    Report m_report;
    QTimer m_timer;
    QElapsedTimer m_burst;
    std::optional<State> m_written;
    // Before the writer, whose thread fills them until it ends.
    std::mutex m_resultsMutex;
    std::deque<std::optional<CString>> m_results;
    CBackgroundWriter m_writer;
    bool m_bStopped = false;
    int m_nWrites = 0;
};
