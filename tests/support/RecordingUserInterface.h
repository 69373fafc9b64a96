#pragma once

#include "base/UserInterface.h"

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Test double of the user-interface seam: records every message box, file
// dialog and long task and answers them from queues filled by the test.
class CRecordingUserInterface : public IUserInterface {
public:
    struct Message {
        CString text;
        CString caption;
        unsigned type;
    };
    struct LongTask {
        CString text;
        // The progress told, done and total, call by call.
        std::vector<std::pair<size_t, size_t>> progress;
        bool ended = false;
    };

    // Installs itself for its lifetime.
    CRecordingUserInterface();
    ~CRecordingUserInterface() override;

    int MessageBox(const CString& text, const CString& caption, unsigned type) override;
    std::optional<CString> FileDialog(const CFileDialogRequest& request) override;
    // Answers from multiFileAnswers; when that is empty, as FileDialog does
    // (one file or none).
    std::vector<CString> FileDialogMultiple(const CFileDialogRequest& request) override;
    std::unique_ptr<ILongTask> BeginLongTask(const CString& text) override;

    // Texts of the messages shown so far, as UTF-8, in order.
    std::vector<std::string> Texts() const;

    std::vector<Message> messages;
    std::vector<CFileDialogRequest> fileDialogs;
    std::deque<int> answers;                        // empty: IDOK, or IDYES for questions
    std::deque<std::optional<CString>> fileAnswers; // empty: cancelled
    std::deque<std::vector<CString>> multiFileAnswers;
    std::deque<LongTask> longTasks;
    // Runs while a message box is open, before it is answered, as the events
    // a real box lets through would: a test may hold the box open here.
    std::function<void(const Message&)> whileShown;
    // A long task answers that the user cancelled from its progress call
    // with this index on (counted from 0); -1: never.
    int cancelLongTasksAt = -1;
    // Called as each long task begins, before it is recorded.
    std::function<void()> onBeginLongTask;

private:
    IUserInterface* m_previous;
};
