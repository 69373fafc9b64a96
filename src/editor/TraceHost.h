#pragma once

#include "base/PointsAndRects.h"
#include "settings/ExchangeSettingsFile.h"

#include <QPoint>

class CCommandManager;
class CMatrix;
class CProject;
struct CSheetState;
class CString;
class CSurface;

// What the trace overlay, its menu and its message service on the session
// bus see of the layout window: the pictures as the editor shows them and
// the commands of the trace menu. They live in a library of their own that
// builds on the editor and know the window only through this.
class ITraceHost {
public:
    virtual ~ITraceHost() = default;

    // The work area of the window's monitor entry, which the overlay covers.
    virtual Rect WorkArea() const = 0;
    // Where the desktop showed the window's top-left corner (logical pixels)
    // as trace mode began: the work area's, unless the window manager put
    // the window elsewhere (weston's places every window itself).
    virtual QPoint ShownTopLeft() const = 0;
    // The view of the layout on the window (zoom and pan).
    virtual void ApplyViewTransform(CMatrix& matrix) const = 0;
    // New and Open replace the project and the history together: hold
    // neither across them.
    virtual const CProject& Project() const = 0;
    virtual const CCommandManager& History() const = 0;
    // The sheet's pixels, and what they show while they show what the window
    // last drew (null otherwise), from which the overlay's image starts.
    virtual const CSurface& Surface() const = 0;
    virtual const CSheetState* ShownSheet() const = 0;
    // The autosave's failure while it fails, which the tray icon's tip
    // marks; empty otherwise.
    virtual const CString& SaveFailure() const = 0;
    virtual int TraceOpacity() const = 0;
    virtual bool IsTracing() const = 0;
    // The direct trace shortcuts, which the trace menu shows beside its items.
    virtual const TraceShortcuts& GetTraceShortcuts() const = 0;

    // The trace menu's commands.
    virtual void SetTraceMode(bool bTrace) = 0;
    virtual void SetTraceOpacity(int percent) = 0;
    virtual void EndDialog(int result) = 0;
    // The view as the adjust mode moves it (pan in pixels, zoom in
    // percent): drawn and saved like any view change, no undo step.
    virtual void SetView(PointF offset, int zoom) = 0;

    // Requests from outside, each in its turn among the others.
    virtual void QueueTraceMenu() = 0;
    // The trace shortcut's action with the id (while tracing).
    virtual void QueueTraceAction(int id) = 0;
    virtual void OpenHandedLayout(const CString& path) = 0;
};
