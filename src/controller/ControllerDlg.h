#pragma once

#include "editor/ControllerHost.h"
#include "editor/ControllerWindow.h"
#include "editor/LayoutParts.h"
#include "platform/String.h"

#include <QWidget>

#include <memory>
#include <vector>

class QComboBox;
class QFont;

// Control identifiers of the toolbar.
enum : int {
    IDC_ADD_IMAGE = 1001,
    IDC_EDIT_TRANS = 1002,
    IDC_UNDO = 1003,
    IDC_REDO = 1004,
    IDC_SAVE = 1005,
    IDC_LOAD = 1006,
    IDC_NEW = 1007,
    IDC_ZOOM = 1008,
    IDC_TRACE = 1009,
    IDC_EXIT = 1010,
    IDC_PREFERENCES = 1011,
    IDC_SAVE_AS = 1012,
};

// The small tool window that carries the editor's buttons, the edit-opacity
// and zoom choices and the layout's title. It keeps no document state: every
// control calls the layout window, its host, which tells the toolbar when to
// refresh.
class CControllerDlg : public QWidget, public IControllerWindow {
public:
    // The caption is the fixed tail of the title.
    CControllerDlg(IControllerHost& host, CString caption);

    // Makes the controls, fills the combo boxes, sets the title; the window
    // stays hidden until the layout window places it.
    void Create() override;
    void UpdateControls() override;
    void UpdateTitle() override;
    // At a device pixel ratio above 1 the dialog font shrinks until the
    // toolbar, with as much room to the right as to the left, fits the work
    // area's width; elsewhere the font stays the desktop's.
    void FitTo(const Rect& workArea) override;
    QWidget* Window() override { return this; }

    // The control with the identifier, or null.
    QWidget* GetDlgItem(int id) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Places the controls by the template in the dialog units of the font.
    void LayOut(const QFont& font);
    void OnEditTransChanged();
    void OnZoomChanged();

    IControllerHost* m_pHost;
    CString m_strCaption;
    QComboBox* m_cbEditTrans = nullptr;
    QComboBox* m_cbZoom = nullptr;
    // The controls in the template's order.
    std::vector<QWidget*> m_controls;
};

// The factory the program hands to the layout window: toolbars with the
// caption.
CLayoutParts::ControllerFactory MakeControllerFactory(CString caption);
