#pragma once

#include "base/PointsAndRects.h"
#include "commands/CommandManager.h"
#include "commands/CommandObjectAids.h"
#include "desktop/HotKeyService.h"
#include "desktop/RequestQueue.h"
#include "document/ObjectPositions.h"
#include "document/Project.h"
#include "editor/Autosave.h"
#include "editor/ControllerHost.h"
#include "editor/ControllerWindow.h"
#include "editor/LayoutParts.h"
#include "editor/LayoutRenderCache.h"
#include "editor/SaveFailureNotice.h"
#include "editor/TraceHost.h"
#include "editor/TraceWindow.h"
#include "platform/Surface.h"
#include "settings/ExchangeSettingsFile.h"
#include "settings/Monitors.h"

#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

class CCommand;
class CMatrix;
class CPicture;
class ILongTask;
class CWindowPair;
class QEventLoop;
class QImage;
struct CDroppedItems;
class QMenu;

// The file-dialog filter of layout files.
CString GetLayoutFileFilter();

// Kinds of the drag in progress; DRAG_PAN moves the view.
// DRAG_CROP moves the crop's edges in crop mode.
enum : int {
    DRAG_NONE = 0,
    DRAG_SELECT = 1,
    DRAG_MOVE = 2,
    DRAG_ROTATE = 3,
    DRAG_RESIZE = 4,
    DRAG_PAN = 5,
    DRAG_CROP = 6
};

// The editor: a borderless window over one monitor's work area that shows
// the layout as a translucent white sheet with the pictures on it. It owns
// the layout, its history, the toolbar, the monitor list and the settings.
//
// Its members are split by concern: LayoutDlg.cpp (the window's life),
// LayoutDlg_Render.cpp (drawing), LayoutDlg_Mouse.cpp (pointing and
// dragging), LayoutDlg_Edit.cpp (commands and shortcuts), LayoutDlg_File.cpp
// (new, open, save), LayoutDlg_Drop.cpp (drag and drop, paste),
// LayoutDlg_Trace.cpp (trace mode and preferences), LayoutDlg_View.cpp
// (panning and zooming the view), LayoutDlg_Aids.cpp (the tracing aids of
// the selected pictures and their menu), LayoutDlg_Default.cpp (the Default
// layout at the start and the end, and failures to save it),
// LayoutDlg_Crop.cpp (crop mode and its menu items).
class CLayoutDlg : public QWidget, public IControllerHost, public ITraceHost {
public:
    using ControllerFactory = CLayoutParts::ControllerFactory;
    using TraceFactory = CLayoutParts::TraceFactory;
    using Parts = CLayoutParts;

    // Creates the project, the history and the toolbar object, then reads
    // the settings.
    explicit CLayoutDlg(const Parts& parts = {});
    ~CLayoutDlg() override;

    // Runs the window until EndDialog: Create, the event loop, Destroy.
    int DoModal();
    void EndDialog(int result) override;
    // Monitor list, Default layout, toolbar, placement. Without a compositing
    // manager the user is told once per run why the sheet is not
    // see-through.
    void Create();
    // Saves the layout into the Default layout file (or where this run saves
    // instead, see LoadDefaultLayout) and hides the window.
    void Destroy();

    // Places the window and the toolbar on the chosen monitor entry,
    // rebuilds the surface and redraws.
    void ApplySettings();
    // The work area of the chosen monitor entry, which the window and the
    // trace overlay cover.
    Rect WorkArea() const override;
    QPoint ShownTopLeft() const override { return m_ptShownTopLeft; }
    // Redraws the whole sheet and shows it at the edit opacity.
    void RenderLayout();
    // Raises and activates the editor and its toolbar; while tracing nothing
    // visible changes.
    void BringToFront();
    // Writes the Default layout and the settings at once, without asking
    // or reporting anything (the display is gone).
    void WriteStateQuietly();
    void ApplyViewTransform(CMatrix& matrix) const override;
    void LoadSaveSettings(bool bSave);
    // The object under the window point, or -1; handle receives the handle
    // index (-1 for the body).
    int HitTest(Point point, int* handle = nullptr) const;

    // Edit operations.
    void ExecuteCommand(CCommand* command);
    void UndoCommand() override;
    void RedoCommand() override;
    void OnSelectAll();
    void OnDeleteObjects();
    void OnBringToFront();
    void OnSendToBack();
    void AddImage() override;
    // "画面に合わせる" and "元のサイズに戻す" of the context menu, on the
    // selected pictures, as one position command each.
    void OnFitToWindow();
    void OnResetSize();
    // Pictures or a layout from a drop or the clipboard; pictures land
    // centred at the window point (surface pixels), cascaded, in one step.
    void AddDroppedItems(const CDroppedItems& items, PointF windowPoint);
    // Ctrl+V: the clipboard's pictures at the mouse when it is over the
    // window, else at the window's centre.
    void Paste();
    // Ctrl+mouse wheel: one zoom step per notch about the window point.
    void ZoomByWheel(int notches, PointF windowPoint);
    // Moves the view by dx, dy surface pixels. The view is no change of
    // the layout: nothing enters the history.
    void PanView(float dx, float dy);
    // Zoom 100 % and the view unmoved, as for a new layout.
    void ResetView();
    // Runs the editor's shortcut for a key press; true when it was one.
    // Key is the Windows virtual-key code, modifiers the MOD_ flags held.
    bool ProcessShortcutKey(unsigned key, unsigned modifiers);

    // Tracing aids of the selected pictures, each change one command.
    // Sets the aid of every selected picture to the value.
    void SetSelectedAid(PictureAid aid, int32_t value);
    // Takes the aid back to its default when every selected picture has it at
    // the value, else sets it there for all.
    void ToggleSelectedAid(PictureAid aid, int32_t value);
    // Whether there is a selection and every selected picture has the aid at
    // the value.
    bool AllSelectedHave(PictureAid aid, int32_t value) const;
    void UnlockObject(int index);
    // Keeps the file bytes of the selected pictures, or of all of them,
    // inside the layout; drops those of the selected pictures. One command
    // each.
    void EmbedPictures(bool all);
    void UnembedSelected();
    // "画面から取り込む": the user drags a rectangle over a still picture of
    // the work area; it is kept as a PNG in the pictures folder and added,
    // in one step, over just the pixels it came from. Also while tracing,
    // which goes on with the picture in the overlay.
    void CaptureScreen();
    // Asks for the file of the missing picture at the index and shows it
    // from there; every other missing picture whose file name lies in the
    // same folder is found with it, in one undo step.
    void RelinkPicture(int index);
    // Crop mode on the one selected picture ("トリミング"): the picture's
    // whole extent with the crop's handles, whose drags move the crop's
    // edges; EndCrop applies the crop chosen as one command, or cancels it.
    // Any other command, undo, redo, a new layout or trace mode cancels it
    // first.
    void BeginCrop();
    void EndCrop(bool apply);
    const std::optional<CCropMode>& CropMode() const { return m_cropMode; }
    // "トリミング解除": the one selected picture shows all of itself again.
    void UncropSelected();
    // Moves the selection by dx, dy layout units. A press less than a second
    // after the last one, on the same selection, joins its undo step.
    void NudgeSelection(float dx, float dy, std::chrono::steady_clock::time_point when);

    // File operations.
    void NewLayout() override;
    void OpenLayout() override;
    bool OpenLayoutFile(const CString& path);
    // A layout given from outside (the command line, a later start, the
    // session bus, a drop or paste). It waits its turn among the outside
    // requests, then is read first: one that cannot be read is told by the
    // read alone and changes nothing; a readable one leaves trace mode,
    // comes to the front and replaces the layout once the save question
    // allows.
    void OpenHandedLayout(const CString& path) override;
    // The trace menu asked for from outside (the session bus), in its turn.
    void QueueTraceMenu() override;
    void QueueTraceAction(int id) override;
    // Whether outside requests wait or run.
    bool HasOutsideRequests() const { return !m_outsideRequests.IsIdle(); }
    bool SaveLayout() override;
    bool SaveLayoutAs() override;
    bool QuerySaveChanges();
    void SetProject(CProject* project);

    // Trace mode and preferences.
    void SetTraceMode(bool bTrace) override;
    void OnPreferences() override;
    // Opens the trace menu while tracing; does nothing while editing.
    void ShowTraceMenu();
    // A direct trace shortcut was pressed (its hotkey id); only while tracing.
    void OnTraceShortcut(int id);

    // The toolbar and the overlay reach the window only as their hosts
    // (ControllerHost.h, TraceHost.h); the members below serve them. The
    // window itself is the toolbar's owner.
    QWidget* Window() override { return this; }
    // What the toolbar, the overlay, the host and the tests see of the
    // window's state. New and Open replace the project and the history
    // together: hold neither across them.
    CProject& Project() { return *m_pProject; }
    const CProject& Project() const override { return *m_pProject; }
    CCommandManager& History() { return *m_pCommandManager; }
    const CCommandManager& History() const override { return *m_pCommandManager; }
    IControllerWindow* ControllerWindow() const { return m_pControllerDlg.get(); }
    // The overlay while tracing, else null.
    ITraceWindow* TraceWindow() const { return m_bTracing ? m_pTraceDlg.get() : nullptr; }
    const CSurface& Surface() const override { return m_image; }
    // What the surface shows, while it shows what the window last drew;
    // null otherwise.
    const CSheetState* ShownSheet() const override { return m_renderCache.Shown(m_image); }
    bool IsTracing() const override { return m_bTracing; }
    // For tests and measurements: how many times the sheet was drawn.
    int64_t RenderCount() const { return m_nRenders; }
    // The message of the autosave's failure while the autosave fails, which
    // the toolbar's title and the tray icon's tip mark; empty otherwise.
    const CString& SaveFailure() const override;
    int EditOpacity() const override { return m_nEditTrans; }
    int TraceOpacity() const override { return m_nTraceTrans; }
    const TraceShortcuts& GetTraceShortcuts() const override { return m_traceShortcuts; }

    // Settings and view values; each takes effect at once. Values outside
    // the toolbar's and the menu's choices are kept as they are.
    // Redraws at the opacity and refreshes the toolbar's choice.
    void SetEditOpacity(int percent) override;
    // Sets the project's zoom, redraws and refreshes the toolbar's choice.
    void SetZoom(int percent) override;
    void SetView(PointF offset, int zoom) override;
    // Shows the overlay, if any, at the opacity.
    void SetTraceOpacity(int percent) override;
    // Registers the packed hotkey word in place of the current one (0: none).
    void SetMenuHotKey(uint16_t wHotKey);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Keeps the toolbar disabled while a dialog of the layout window is
    // open, on every way out.
    class ToolbarDisabled {
    public:
        explicit ToolbarDisabled(CLayoutDlg& window);
        ~ToolbarDisabled();
        ToolbarDisabled(const ToolbarDisabled&) = delete;
        ToolbarDisabled& operator=(const ToolbarDisabled&) = delete;

    private:
        CLayoutDlg& m_window;
    };

    Point ToSurfacePoint(const QPointF& logical) const;
    void UpdateCursor(Point point);
    // The locked picture that a press at the pointer passes through, which
    // shows the lock mark while no drag runs; -1 for none.
    int LockMarkUnderPointer() const;
    // The pointer is at the point (nothing: off the window); the lock mark
    // follows.
    void SetPointer(std::optional<Point> point);
    // The selection after a press on the object (-1: on nothing).
    void SelectPressed(int object);
    void OnLButtonDown(Point point, Qt::KeyboardModifiers modifiers);
    void OnMouseMove(Point point, bool shift);
    // RenderLayout once the events queued now are handled; one for any
    // number of calls before it runs (or RenderLayout is called).
    void RenderSoon();
    // Moves the view without drawing; false when it does not move.
    bool ShiftView(float dx, float dy);
    void OnLButtonUp(Point point);
    void OnRButtonDown(Point point, QPoint globalPosition);
    // The drag ended without its release reaching this window.
    void OnCaptureLost();
    // A press that moves the view (the middle button, or the left one while
    // Space is held) starts doing so; false for any other press.
    bool BeginPan(const QMouseEvent& event);
    bool SelectionStaysAtDragStart() const;
    // Ends a drag of the selection: one position command when it changed
    // anything, none otherwise.
    void RecordDrag();
    // Selects the objects whose four corners lie inside the rubber band.
    void SelectInBand();
    // The drag's layers are let go; their memory is kept for a drag that
    // follows soon.
    void EndDrag();
    // The new project of the layout file, read while the user sees that it
    // works; null when it could not be read (told) or the user cancelled.
    std::unique_ptr<CProject> ReadLayoutFile(const CString& path);
    // The turn of OpenHandedLayout's request.
    void OpenReadableLayout(const CString& path);

    // The long task of adding pictures, which the user sees from its start
    // (writing picture data, decoding) to the picture on the sheet.
    std::unique_ptr<ILongTask> BeginAddingPictures();
    // Decodes the files to add as part of the task, so that adding them
    // finds their pictures at once for as long as the result is held;
    // nothing when the user cancelled.
    std::optional<std::vector<std::shared_ptr<const CPicture>>> DecodeAddedPictures(const std::vector<CString>& paths,
                                                                                    ILongTask& task);
    // The editor and its toolbar leave the screen, or come back to the
    // front.
    void HideEditorWindows();
    void ShowEditorWindows();
    // Writes picture data without a file of its own into the pictures
    // folder as part of the task; nothing, with the task ended and the
    // failure told, when it cannot be written.
    std::optional<CString> KeepPictureData(const QImage& image, const CString& sourceName,
                                           std::unique_ptr<ILongTask>& task);
    // The still picture of the area, taken with this window, the toolbar and
    // the overlay hidden (tracing tells which); null when there is none.
    QImage TakeScreenStill(const Rect& area, bool tracing);
    // Adds the region of the still picture of the work area as a picture
    // that covers just where it came from.
    void AddScreenRegion(const QImage& still, const Rect& region);
    // Redraw and toolbar refresh after the history changed the layout.
    void RefreshAfterChange(bool wasModified);
    // Computes the grey and line levels the sheet lacks on the workers and
    // redraws when each is there.
    void StartViewLevels(const CMatrix& view);
    void AddAidsMenu(QMenu& menu, Point point);
    void AddEmbedMenu(QMenu& menu);
    // The item that finds a missing picture again, for one under the point.
    void AddRelinkItem(QMenu& menu, Point point);
    void AddCropMenu(QMenu& menu);
    // A press of the left button in crop mode: on the crop's handles or
    // inside it a drag starts, elsewhere the crop is applied.
    void OnCropButtonDown(Point point);
    // The key in crop mode: Enter applies, Escape cancels; the editor's
    // other shortcuts do not run until crop mode ends.
    bool ProcessCropKey(unsigned key, unsigned modifiers);
    // The handle of the crop under the point (see HitTestCrop).
    int HitTestCropMode(Point point) const;
    void AddCaptureItem(QMenu& menu);

    // The handles and lines of the sheet grow with the screen's scale (see
    // EditGeometry.h).
    float DecorationScale() const;
    // The constant alpha of the sheet's pixels on screen: the edit opacity
    // where the desktop blends windows, opaque where it does not.
    int ShownAlpha() const;

    // While tracing: the sheet's surface, what the render cache keeps and
    // the pictures' levels finer than the view draws go; back in the editor
    // the sheet is made and drawn again.
    void LetGoWhileTracing();
    void MakeSheetAgain();

    // True while a drag holds the mouse.
    bool HasCapture() const { return m_bCapture; }

    // Unregisters the menu hotkey and the trace shortcuts, then registers
    // those that are set.
    void RegisterMenuHotKey();

    std::unique_ptr<CProject> m_pProject;
    std::unique_ptr<IControllerWindow> m_pControllerDlg;
    // The toolbar raised and restored with this window.
    std::unique_ptr<CWindowPair> m_pWindowPair;
    // Kept hidden between trace sessions, so that the next one shows at once,
    // until the editor has been back for a while (m_traceReleaseTimer).
    std::unique_ptr<ITraceWindow> m_pTraceDlg;
    QTimer m_traceReleaseTimer;
    // Lets go of what tracing does not need, once the overlay shows.
    QTimer m_traceLetGoTimer;
    CSurface m_image;
    // The sheet's size, which the view centres on, also while tracing lets
    // go of the surface.
    int m_nSheetWidth = 0;
    int m_nSheetHeight = 0;
    std::unique_ptr<CCommandManager> m_pCommandManager;
    // Where the add dialog's files were chosen last in this run; empty
    // before, when it starts in the user's pictures folder.
    CString m_strImageFolder;
    int m_nEditTrans = 80;
    int m_nTraceTrans = 40;
    bool m_bTracing = false;
    CMonitors m_monitors;
    int m_nCurMonitor = 0;
    uint16_t m_wMenuHotKey = 0x5406;
    TraceShortcuts m_traceShortcuts{}; // none by default
    int m_nDragMode = DRAG_NONE;
    Point m_ptDragStart;
    Point m_ptDragCurrent;
    int m_nDragHandle = -1;
    int m_nDragObject = -1;
    CObjectPositions m_startPositions;
    std::optional<CCropMode> m_cropMode;
    // The crop when its drag started.
    CPictureCrop m_cropStart;

    // Reads the Default layout of the last run; true when it was read. A
    // damaged one is moved aside under a numbered name; where it cannot be,
    // and where its folder cannot be read, it is left untouched, this run
    // saves to a recovered file instead, and the user is told where.
    bool LoadDefaultLayout();
    // This run saves to a recovered file; the user hears the reason and where.
    void SaveToRecoveredFile(const CString& reason);
    // The end's save, to the same file as the autosave; a failure is told
    // unless it is the one the autosave told.
    void SaveAtEnd();
    // Shown, and no drag, trace mode, dialog or menu in the way.
    bool IsResting() const;
    void OnSaveFailureMarks();
    // The layout or a setting may have changed: it reaches the disk soon.
    void OnStateChanged();
    CAutosave::State TakeState() const;

    TraceFactory m_makeTrace;
    std::function<bool(ITraceHost&)> m_rest;
    QTimer m_restTimer;
    // Where this run's layout is saved: the Default layout file, or a
    // recovered file where that must stay untouched.
    CString m_strLayoutTarget;
    // Before the autosave, which tells it, so that it goes after.
    std::unique_ptr<CSaveFailureNotice> m_pSaveFailure;
    std::unique_ptr<CAutosave> m_pAutosave;
    // Redraws only what changed since the last RenderLayout.
    CLayoutRenderCache m_renderCache;
    QTimer m_spareMemoryTimer;
    bool m_bCapture = false;
    // A RenderSoon is pending.
    bool m_bRenderPosted = false;
    int64_t m_nRenders = 0;
    // A capture of the screen runs.
    bool m_bCapturingScreen = false;
    // Where the pointer is over the window, and the picture whose lock mark
    // the sheet shows (-1: none).
    std::optional<Point> m_ptPointer;
    int m_nLockMark = -1;
    // The button that holds the drag in progress.
    Qt::MouseButton m_dragButton = Qt::LeftButton;
    // Space held down over the window: the left button moves the view.
    bool m_bSpaceHeld = false;
    // How many dialogs of this window keep the toolbar disabled now.
    int m_nToolbarDisabled = 0;
    // They also wait for a drag to end, which a new layout would cut off.
    CRequestQueue m_outsideRequests{[this] { return HasCapture(); }};
    unsigned m_nTraceActionRequests = 0; // tells trace actions' requests apart
    QPoint m_ptShownTopLeft;             // where the editor last showed, for the overlay
    int m_nShownAlpha = -1;
    // Wheel turns short of a notch, as high-resolution wheels send them.
    int m_nWheelRemainder = 0;
    QEventLoop* m_pLoop = nullptr;
    std::vector<std::future<void>> m_viewLevelTasks;
    // Set when the window goes: tasks not started by then are dropped, so
    // that its end does not wait for pictures decoded at full resolution.
    std::atomic<bool> m_bDroppingTasks{false};
    // The last nudge: its command while it may still grow, when and what it
    // moved.
    const CCommand* m_pLastNudge = nullptr;
    std::chrono::steady_clock::time_point m_lastNudgeTime;
    std::vector<int> m_lastNudgeSelection;
    int m_nResult = 0;
    // EndDialog came before the loop ran (a signal during the start-up).
    bool m_bEnded = false;
};
