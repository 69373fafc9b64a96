#include "support/RecordingUserInterface.h"

CRecordingUserInterface::CRecordingUserInterface() : m_previous(SetUserInterface(this)) {}

CRecordingUserInterface::~CRecordingUserInterface()
{
    SetUserInterface(m_previous);
}

int CRecordingUserInterface::MessageBox(const CString& text, const CString& caption, unsigned type)
{
    messages.push_back({text, caption, type});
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
        const std::optional<CString> one = FileDialog(request);
        return one ? std::vector<CString>{*one} : std::vector<CString>{};
    }
    fileDialogs.push_back(request);
    auto answer = multiFileAnswers.front();
    multiFileAnswers.pop_front();
    return answer;
}

std::vector<std::string> CRecordingUserInterface::Texts() const
{
    std::vector<std::string> out;
    for (const Message& m : messages)
        out.push_back(m.text.ToUtf8());
    return out;
}
