/*
 * Lets code that knows only IUserInterface ask questions, pick files and announce long tasks on
 * the real desktop, through an object without data members.
 */
#pragma once

#include "base/UserInterface.h"

// The desktop's real message boxes and file dialogs.
class CWidgetUserInterface : public IUserInterface {
public:
    int MessageBox(const CString& text, const CString& caption, unsigned type) override;
    std::optional<CString> FileDialog(const CFileDialogRequest& request) override;
    std::vector<CString> FileDialogMultiple(const CFileDialogRequest& request) override;
    std::unique_ptr<ILongTask> BeginLongTask(const CString& text) override;
};
