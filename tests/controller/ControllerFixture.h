#pragma once

#include "app/ControllerCaption.h"
#include "controller/ControllerDlg.h"
#include "editor/LayoutDlg.h"
#include "settings/SettingsPaths.h"
#include "support/RecordingUserInterface.h"
#include "support/TestFiles.h"
#include "support/WidgetApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include <filesystem>
#include <memory>
#include <string>

// A layout window with the real toolbar on the offscreen screen (800 x 800),
// started as on a first run: no settings file, no Default layout. Dialogs
// are answered by the recorder.
class ControllerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureWidgetApplication(); }

    void SetUp() override
    {
        // What an earlier test left behind would make this one a second run.
        std::filesystem::remove(GetDefaultLayoutPath().ToUtf8());
        std::filesystem::remove(GetIniFilePath().ToUtf8());
        layout =
            std::make_unique<CLayoutDlg>(CLayoutDlg::Parts{MakeControllerFactory(ControllerCaption()), {}, {}, {}});
        toolbar = dynamic_cast<CControllerDlg*>(layout->ControllerWindow());
        ASSERT_NE(toolbar, nullptr);
    }

    void TearDown() override { layout.reset(); }

    QPushButton* Button(int id) { return qobject_cast<QPushButton*>(toolbar->GetDlgItem(id)); }
    QComboBox* Combo(int id) { return qobject_cast<QComboBox*>(toolbar->GetDlgItem(id)); }
    std::u16string Title() { return toolbar->windowTitle().toStdU16String(); }
    bool Modified() { return layout->History().IsModified(); }

    // A picture file of its own in the test's folder.
    CString Picture(int width = 100, int height = 100)
    {
        const auto path = dir / ("p" + std::to_string(counter++) + ".png");
        WritePicture(path, width, height);
        return PathString(path);
    }

    TempDir dir;
    CRecordingUserInterface ui;
    std::unique_ptr<CLayoutDlg> layout;
    CControllerDlg* toolbar = nullptr;
    int counter = 0;
};

// The toolbar after the layout window's start: made, placed and shown.
class StartedControllerTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        layout->Create();
    }
};
