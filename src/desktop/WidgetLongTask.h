#pragma once

#include "base/UserInterface.h"

#include <QElapsedTimer>

#include <chrono>
#include <memory>

class QProgressDialog;

// A long task on the desktop: after a moment the pointer turns busy; after a
// second of work in several steps a progress dialog with a cancel button
// comes up, modal, titled with the application name. While the pointer is
// busy the windows keep painting, and the user's input waits until the
// dialog takes it.
class CWidgetLongTask : public ILongTask {
public:
    static constexpr std::chrono::milliseconds kMoment{300};
    static constexpr std::chrono::milliseconds kDialogAfter{1000};

    explicit CWidgetLongTask(const CString& text);
    ~CWidgetLongTask() override;
    CWidgetLongTask(const CWidgetLongTask&) = delete;
    CWidgetLongTask& operator=(const CWidgetLongTask&) = delete;

    bool Progress(size_t done, size_t total) override;

private:
    CString m_strText;
    QElapsedTimer m_clock;
    bool m_bBusy = false;
    std::unique_ptr<QProgressDialog> m_pDialog;
};
