/*
 * Checks that AfxMessageBox and ReportError reach the current user interface with the right text,
 * caption and icon, using one that records messages and gives prepared answers.
 */
#include "base/AppName.h"
#include "base/Exceptions.h"
#include "support/RecordingUserInterface.h"

#include <gtest/gtest.h>

TEST(UserInterfaceTest, MessageBoxesCarryTheAppNameAndTheRightIcon)
{
    CRecordingUserInterface ui;
    // Only the first box has a prepared answer; the second is answered with IDOK.
    ui.answers = {IDNO};
    EXPECT_EQ(AfxMessageBox(u"question", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(AfxMessageBox(u"note"), IDOK);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].caption, AfxGetAppName());
    EXPECT_EQ(ui.messages[0].type, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(ui.messages[1].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(AfxGetAppName(), CString(u"platform_tests"));
}

TEST(UserInterfaceTest, ReportErrorShowsTheErrorsOwnTextOrTheGenericOne)
{
    // An error that supplies no text, so ReportError has to fall back on the generic sentence.
    struct Silent : CException {
        bool GetErrorMessage(CString&) const override { return false; }
    };
    CRecordingUserInterface ui;
    CFileException(CFileException::endOfFile, u"/a").ReportError();
    Silent().ReportError();
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"An attempt was made to access /a past its end.",
                                                    "No error message is available."}));
}
