#pragma once

#include "base/String.h"

#include <QTimer>

#include <functional>
#include <optional>

// Tells the user of a failing autosave once, when it begins to fail: at
// once by marks (the toolbar's title, the tray icon's tip), and by a message
// box as soon as the editor rests, never in the middle of a drag. Only a
// success followed by a new failure is told again.
class CSaveFailureNotice {
public:
    // How often a due box asks again whether the editor rests.
    static constexpr int kRetryMs = 250;

    // resting: whether a box may be shown now; marksChanged: the marks are
    // to be drawn again (Failure tells whether they show).
    CSaveFailureNotice(std::function<bool()> resting, std::function<void()> marksChanged);
    CSaveFailureNotice(const CSaveFailureNotice&) = delete;
    CSaveFailureNotice& operator=(const CSaveFailureNotice&) = delete;

    // The result of a write: nothing on success, else the failure's message.
    void Result(const std::optional<CString>& failure);
    // The message of the failure being told; empty while saves succeed.
    const CString& Failure() const { return m_strFailure; }

private:
    void ShowWhenResting();

    std::function<bool()> m_resting;
    std::function<void()> m_marksChanged;
    CString m_strFailure;
    QTimer m_boxTimer;
};
