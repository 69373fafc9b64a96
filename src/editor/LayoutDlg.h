#pragma once

#include "commands/CommandManager.h"
#include "document/ObjectPositions.h"
#include "document/Project.h"
#include "editor/ControllerWindow.h"
#include "platform/Geometry.h"
#include "platform/Surface.h"
#include "settings/Monitors.h"

#include <QWidget>

#include <functional>
#include <memory>

class CMatrix;
class QEventLoop;

// Kinds of the drag in progress.
enum : int { DRAG_NONE = 0, DRAG_SELECT = 1, DRAG_MOVE = 2, DRAG_ROTATE = 3, DRAG_RESIZE = 4 };

// The editor: a borderless window over one monitor's work area that shows
// the layout as a translucent white sheet with the pictures on it. It owns
// the layout, its history, the toolbar, the monitor list and the settings.
//
// Its members are split by concern: LayoutDlg.cpp (the window's life),
// LayoutDlg_Render.cpp (drawing).
class CLayoutDlg : public QWidget {
public:
    using ControllerFactory = std::function<std::unique_ptr<IControllerWindow>(CLayoutDlg&)>;

    // Creates the project, the history and the toolbar object, then reads
    // the settings.
    explicit CLayoutDlg(const ControllerFactory& makeController = {});
    ~CLayoutDlg() override;

    // Runs the window until EndDialog: Create, the event loop, Destroy.
    int DoModal();
    void EndDialog(int result);
    // Monitor list, Default layout, toolbar, placement.
    void Create();
    // Saves the layout into the Default layout file and hides the window.
    void Destroy();

    // Places the window and the toolbar on the chosen monitor entry,
    // rebuilds the surface and redraws.
    void ApplySettings();
    // Redraws the whole sheet and shows it at the edit opacity.
    void RenderLayout();
    void ApplyViewTransform(CMatrix& matrix) const;
    void LoadSaveSettings(bool bSave);

    std::unique_ptr<CProject> m_pProject;
    std::unique_ptr<IControllerWindow> m_pControllerDlg;
    CSurface m_image;
    std::unique_ptr<CCommandManager> m_pCommandManager;
    int m_nEditTrans = 80;
    int m_nTraceTrans = 40;
    bool m_bTracing = false;
    CMonitors m_monitors;
    int m_nCurMonitor = 0;
    uint16_t m_wMenuHotKey = 0x5406;
    int m_nDragMode = DRAG_NONE;
    Point m_ptDragStart;
    Point m_ptDragCurrent;
    int m_nDragHandle = -1;
    int m_nDragObject = -1;
    CObjectPositions m_startPositions;

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // True while a drag holds the mouse.
    bool HasCapture() const { return m_bCapture; }

    bool m_bCapture = false;
    QEventLoop* m_pLoop = nullptr;
    int m_nResult = 0;
};
