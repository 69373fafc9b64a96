#pragma once

#include "platform/UserInterface.h"

#include <deque>
#include <vector>

// Test double of the user-interface seam: records every message box and file
// dialog and answers them from queues filled by the test.
class CRecordingUserInterface : public IUserInterface {
public:
    struct Message {
        CString text;
        CString caption;
        unsigned type;
    };

    // Installs itself for its lifetime.
    CRecordingUserInterface();
    ~CRecordingUserInterface() override;

    int MessageBox(const CString& text, const CString& caption, unsigned type) override;
    std::optional<CString> FileDialog(const CFileDialogRequest& request) override;
    // Answers from multiFileAnswers; when that is empty, as FileDialog does
    // (one file or none).
    std::vector<CString> FileDialogMultiple(const CFileDialogRequest& request) override;

    // Texts of the messages shown so far, as UTF-8, in order.
    std::vector<std::string> Texts() const;

    std::vector<Message> messages;
    std::vector<CFileDialogRequest> fileDialogs;
    std::deque<int> answers;                        // empty: IDOK, or IDYES for questions
    std::deque<std::optional<CString>> fileAnswers; // empty: cancelled
    std::deque<std::vector<CString>> multiFileAnswers;

private:
    IUserInterface* m_previous;
};
