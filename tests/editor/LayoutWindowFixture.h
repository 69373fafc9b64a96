#pragma once

#include "editor/LayoutDlg.h"
#include "settings/SettingsPaths.h"
#include "support/RecordingUserInterface.h"
#include "support/TestFiles.h"
#include "support/WidgetApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <memory>

// Counts what the layout window asks of its toolbar.
class FakeController : public IControllerWindow {
public:
    explicit FakeController(IControllerHost& layout) : m_layout(layout) {}
    void Create() override {}
    void UpdateControls() override { ++controls; }
    void UpdateTitle() override
    {
        ++titles;
        modifiedAtTitle = m_layout.History().IsModified();
    }
    void FitTo(const Rect&) override {}
    QWidget* Window() override { return &window; }

    int controls = 0;
    int titles = 0;
    bool modifiedAtTitle = false;
    QWidget window;

private:
    IControllerHost& m_layout;
};

// A layout window on the offscreen screen (800 x 800, so the layout origin
// is at window point 400, 400), with dialogs answered by the recorder.
class LayoutWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureWidgetApplication(); }

    void SetUp() override
    {
        // Every test starts as a first start: no settings, no Default layout.
        std::filesystem::remove(GetDefaultLayoutPath().ToUtf8());
        std::filesystem::remove(GetIniFilePath().ToUtf8());
        CLayoutDlg::Parts parts;
        parts.makeController = [this](IControllerHost& layout) {
            auto fake = std::make_unique<FakeController>(layout);
            controller = fake.get();
            return fake;
        };
        layout = std::make_unique<CLayoutDlg>(parts);
        layout->Create();
    }

    void TearDown() override
    {
        layout->Destroy();
        layout.reset();
    }

    // Adds a w x h picture centred at (cx, cy) through the history, then
    // forgets that step so that tests start unmodified.
    CImageObject& AddPicture(float cx, float cy, int w, int h, float angle = 0.0f)
    {
        const auto path = dir / ("p" + std::to_string(counter++) + ".png");
        WritePicture(path, w, h);
        auto* object = new CImageObject;
        EXPECT_TRUE(object->LoadFile(PathString(path)));
        object->m_ptCenter = {cx, cy};
        object->m_fAngle = angle;
        layout->Project().m_objects.Add(object);
        return *object;
    }

    // A mouse event at the window point, sent as the window system would.
    void SendMouse(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        const QPointF local(x, y);
        QMouseEvent event(type, local, layout->mapToGlobal(local), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(layout.get(), &event);
    }

    // Draws what moves during a drag left for the event loop to draw (see
    // CLayoutDlg::RenderSoon).
    void DrawQueued() { QCoreApplication::sendPostedEvents(layout.get(), QEvent::MetaCall); }

    // Opens the context menu at the window point and returns its item
    // texts; choose, when one of them, is triggered.
    std::vector<QString> ContextMenu(int x, int y, const QString& choose = {})
    {
        std::vector<QString> texts;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                texts.push_back(action->text());
                if (!choose.isEmpty() && action->text() == choose)
                    chosen = action;
            }
            menu->close();
            if (chosen)
                chosen->trigger();
        });
        SendMouse(QEvent::MouseButtonPress, x, y, Qt::RightButton, Qt::RightButton);
        SendMouse(QEvent::MouseButtonRelease, x, y, Qt::RightButton, Qt::NoButton);
        return texts;
    }

    // An untitled layout with a change to lose: two pictures, one of them
    // deleted through the history (one undo step).
    void MakeUnsavedChange()
    {
        AddPicture(0, 0, 20, 20);
        AddPicture(50, 0, 20, 20);
        Project().m_pSelection->Add(1);
        layout->OnDeleteObjects();
    }

    // Lets the outside requests waiting run, each in its turn.
    void RunOutsideRequests()
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !layout->HasOutsideRequests(); }));
    }

    CProject& Project() { return layout->Project(); }
    std::vector<int> Selection()
    {
        const CSelection& s = *layout->Project().m_pSelection;
        return std::vector<int>(s.begin(), s.end());
    }
    int UndoDepth() { return layout->History().m_listUndo.GetCount(); }

    TempDir dir;
    CRecordingUserInterface ui;
    FakeController* controller = nullptr;
    std::unique_ptr<CLayoutDlg> layout;
    int counter = 0;
};
