/*
 * Replaces the program's user interface with one that writes down each request and answers at once
 * from the test's queues. The constructor installs the object and the destructor puts the former
 * one back, so nested instances must end in reverse order. Long tasks report through a small
 * helper that writes into the list kept here.
 */
#include "support/RecordingUserInterface.h"

namespace {

class CRecordedLongTask : public ILongTask {
public:
    CRecordedLongTask(CRecordingUserInterface::LongTask& record, int cancelAt) : m_record(record), m_cancelAt(cancelAt)
    {}
    ~CRecordedLongTask() override { m_record.ended = true; }
    bool Progress(size_t done, size_t total) override
    {
        m_record.progress.emplace_back(done, total);
        // The call just made is already counted: with m_cancelAt 2 the sizes 1 and 2 go on, and
        // the third call, index 2, returns false.
        return m_cancelAt < 0 || static_cast<int>(m_record.progress.size()) <= m_cancelAt;
    }

private:
    CRecordingUserInterface::LongTask& m_record;
    int m_cancelAt;
};

} // namespace

CRecordingUserInterface::CRecordingUserInterface() : m_previous(SetUserInterface(this)) {}

CRecordingUserInterface::~CRecordingUserInterface()
{
    SetUserInterface(m_previous);
}

int CRecordingUserInterface::MessageBox(const CString& text, const CString& caption, unsigned type)
{
    messages.push_back({text, caption, type});
    if (whileShown) {
        // A copy: boxes shown meanwhile grow the list.
        const Message shown = messages.back();
        whileShown(shown);
    }
    // Looked at after whileShown, so that callback may still queue the answer to this very box.
    if (!answers.empty()) {
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    const unsigned buttons = type & MB_TYPEMASK;
    return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
}

std::optional<CString> CRecordingUserInterface::FileDialog(const CFileDialogRequest& request)
{
    fileDialogs.push_back(request);
    if (fileAnswers.empty())
        return std::nullopt;
    auto answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

std::vector<CString> CRecordingUserInterface::FileDialogMultiple(const CFileDialogRequest& request)
{
    if (multiFileAnswers.empty()) {
        // FileDialog records the request itself, so it is not added twice.
        const std::optional<CString> one = FileDialog(request);
        return one ? std::vector<CString>{*one} : std::vector<CString>{};
    }
    fileDialogs.push_back(request);
    auto answer = multiFileAnswers.front();
    multiFileAnswers.pop_front();
    return answer;
}

std::unique_ptr<ILongTask> CRecordingUserInterface::BeginLongTask(const CString& text)
{
    if (onBeginLongTask)
        onBeginLongTask();
    longTasks.push_back({text, {}, false});
    // The task keeps a reference to this entry; appending to a deque leaves it valid, where a
    // vector could move it.
    return std::make_unique<CRecordedLongTask>(longTasks.back(), cancelLongTasksAt);
}

std::vector<std::string> CRecordingUserInterface::Texts() const
{
    std::vector<std::string> out;
    for (const Message& m : messages)
        out.push_back(m.text.ToUtf8());
    return out;
}
