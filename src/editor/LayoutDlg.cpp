/*
 * Runs the life of the editor window, from its settings and parts to its last save. The
 * constructor builds the parts and reads the settings; DoModal then runs Create, the event loop
 * and Destroy in that order, and the destructor writes the settings back. Create loads the layout
 * before it starts the autosave and shows the window, and Destroy stops the autosave before the
 * final save. The project, the opacities, the monitor and the hotkey word are members which
 * TakeState gathers for the autosave.
 */
#include "editor/LayoutDlg.h"

#include "base/AppName.h"
#include "base/MemFile.h"
#include "base/Translation.h"
#include "base/UserInterface.h"
#include "desktop/Compositor.h"
#include "desktop/HotKeyService.h"
#include "desktop/ScreenPixels.h"
#include "desktop/WindowPlacement.h"
#include "desktop/WindowStacking.h"
#include "editor/WindowPair.h"
#include "layoutfile/ChunkFile.h"
#include "platform/QtBridge.h"
#include "settings/ExchangeSettingsFile.h"
#include "settings/SettingsPaths.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>

namespace {

// Without a compositing manager the sheet covers the desktop opaque white;
// the user hears why once, when the editor first shows.
void TellNoCompositorOnce()
{
    static bool told = false;
    if (told)
        return;
    // Set before the box opens, so that a call made while it is open returns at once.
    told = true;
    AfxMessageBox(TrText("CLayoutDlg",
                         "コンポジット マネージャーが動作していないため、編集画面を半透明で表示できません。\n"
                         "編集画面は白く不透明に表示され、下のウィンドウは見えません。\n"
                         "picom などのコンポジット マネージャーを起動してから、プログラムを起動し直してください。"),
                  MB_OK);
}

} // namespace

CLayoutDlg::CLayoutDlg(const Parts& parts)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_makeTrace(parts.makeTrace), m_rest(parts.rest)
{
    // Qt erases nothing before a paint event with these two attributes, so painting has to fill
    // the whole area it is asked for.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // The edit opacity lives in the window's pixels, which a compositor
    // blends; without one the sheet shows opaque.
    if (parts.hasCompositor ? parts.hasCompositor() : HasCompositingManager())
        setAttribute(Qt::WA_TranslucentBackground);
    // Moves without a button show what a press would grab.
    setMouseTracking(true);
    // Pictures and layouts dropped from file managers and browsers.
    setAcceptDrops(true);
    // Children, so that tests find them by their names.
    m_spareMemoryTimer.setParent(this);
    m_spareMemoryTimer.setObjectName(QStringLiteral("spareMemory"));
    m_spareMemoryTimer.setSingleShot(true);
    connect(&m_spareMemoryTimer, &QTimer::timeout, this, [this] { m_renderCache.ReleaseSpareMemory(); });
    m_traceReleaseTimer.setParent(this);
    m_traceReleaseTimer.setObjectName(QStringLiteral("traceRelease"));
    m_traceReleaseTimer.setSingleShot(true);
    connect(&m_traceReleaseTimer, &QTimer::timeout, this, [this] {
        // Tracing may have begun again before the timeout, and the overlay is then in use.
        if (!m_bTracing)
            m_pTraceDlg.reset();
    });
    m_traceLetGoTimer.setParent(this);
    m_traceLetGoTimer.setObjectName(QStringLiteral("traceLetGo"));
    m_traceLetGoTimer.setSingleShot(true);
    connect(&m_traceLetGoTimer, &QTimer::timeout, this, [this] { LetGoWhileTracing(); });
    m_restTimer.setSingleShot(true);
    connect(&m_restTimer, &QTimer::timeout, this, [this] {
        // One call of m_rest per timeout: while it returns true, a zero timer calls it again from
        // the event loop. A drag, trace mode or a hidden window breaks the chain until the timer
        // is started anew.
        if (m_rest && !m_bTracing && !HasCapture() && isVisible() && m_rest(*this))
            m_restTimer.start(0);
    });
    m_pProject = std::make_unique<CProject>();
    m_pCommandManager = std::make_unique<CCommandManager>();
    // The factory gets a window still under construction: the project and the history exist, but
    // the settings are not read yet.
    if (parts.makeController)
        m_pControllerDlg = parts.makeController(*this);
    LoadSaveSettings(false);
}

CLayoutDlg::~CLayoutDlg()
{
    // A finished task posts a redraw to this window, which must still be there.
    m_bDroppingTasks = true;
    for (std::future<void>& task : m_viewLevelTasks)
        task.wait();
    LoadSaveSettings(true);
    // The pair was made from the toolbar's window, so it goes before the toolbar. Left to the
    // order of the members, the history would go before both.
    m_pWindowPair.reset();
    m_pControllerDlg.reset();
    m_pCommandManager.reset();
    m_pProject.reset();
    m_pTraceDlg.reset();
}

int CLayoutDlg::DoModal()
{
    Create();
    // EndDialog may have been called during Create, when there was no loop to exit; m_bEnded is
    // then the only sign of it, and a loop started now would miss that request.
    if (!m_bEnded) {
        QEventLoop loop;
        m_pLoop = &loop;
        loop.exec();
        m_pLoop = nullptr;
    }
    Destroy();
    return m_nResult;
}

void CLayoutDlg::EndDialog(int result)
{
    m_nResult = result;
    m_bEnded = true;
    if (m_pLoop)
        m_pLoop->exit(result);
}

void CLayoutDlg::Create()
{
    setWindowTitle(ToQString(AfxGetAppName()));
    m_monitors.Enumerate();
    // Comes before the autosave is made, which is given m_strLayoutTarget: loading may settle on a
    // recovered file instead.
    const bool loaded = LoadDefaultLayout();
    m_pSaveFailure =
        std::make_unique<CSaveFailureNotice>([this] { return IsResting(); }, [this] { OnSaveFailureMarks(); });
    m_pAutosave =
        std::make_unique<CAutosave>([this] { return HasCapture(); }, [this] { return TakeState(); }, m_strLayoutTarget,
                                    [this](const std::optional<CString>& failure) { m_pSaveFailure->Result(failure); });
    // Tells the autosave what the disk already holds. When no layout was read, that part is empty,
    // so that the project in memory does not pass for saved.
    CAutosave::State onDisk = TakeState();
    if (!loaded)
        onDisk.layout.clear();
    m_pAutosave->SetWritten(onDisk);
    if (m_pControllerDlg) {
        m_pControllerDlg->Create();
        m_pWindowPair = std::make_unique<CWindowPair>(*this, *m_pControllerDlg->Window(), CreateWindowStacking());
    }
    // A filter on the application sees the events of its other windows too, until Destroy removes
    // it.
    QCoreApplication::instance()->installEventFilter(this);
    ApplySettings();
    if (!testAttribute(Qt::WA_TranslucentBackground))
        TellNoCompositorOnce();
}

void CLayoutDlg::Destroy()
{
    QCoreApplication::instance()->removeEventFilter(this);
    hide();
    // The end writes as it always did; nothing older may follow it.
    if (m_pAutosave)
        m_pAutosave->Stop();
    SaveAtEnd();
}

// Needs the monitor list, which Create enumerates before it calls ApplySettings.
Rect CLayoutDlg::WorkArea() const
{
    return m_monitors.GetMonitor(m_nCurMonitor).m_rcWork;
}

void CLayoutDlg::ApplySettings()
{
    const Rect rc = WorkArea();
    setGeometry(ToLogicalRect(rc));
    show();
    raise();
    if (m_pControllerDlg) {
        m_pControllerDlg->FitTo(rc);
        QWidget* toolbar = m_pControllerDlg->Window();
        // Only the corner is used; the size of one pixel just makes a rectangle for ToLogicalRect
        // to convert.
        const QRect logical = ToLogicalRect(Rect{rc.left + kToolbarInset, rc.top + kToolbarInset,
                                                 rc.left + kToolbarInset + 1, rc.top + kToolbarInset + 1});
        toolbar->move(logical.topLeft());
        KeepWindowAt(*toolbar, logical.topLeft());
        // Has to be set before show, so that the toolbar appears without taking the activation
        // from the sheet.
        toolbar->setAttribute(Qt::WA_ShowWithoutActivating);
        toolbar->show();
        toolbar->raise();
    }
    // The surface takes its size from the work area itself, not from the logical geometry given to
    // the window, and must exist before RenderLayout draws on it.
    m_image.Create(rc.Width(), rc.Height());
    m_nSheetWidth = m_image.GetWidth();
    m_nSheetHeight = m_image.GetHeight();
    RenderLayout();
    RegisterMenuHotKey();
}

void CLayoutDlg::SetMenuHotKey(uint16_t wHotKey)
{
    m_wMenuHotKey = wHotKey;
    RegisterMenuHotKey();
    OnStateChanged();
}

void CLayoutDlg::RegisterMenuHotKey()
{
    // A combination another program holds leaves none, and nothing is said.
    IHotKeyService& hotkeys = GetHotKeyService();
    // Each id is freed before it is registered, so that a word changed to 0 leaves no old
    // combination behind. The low byte of a word is passed first and the high byte last: the
    // default 0x5406 gives 0x06 and 0x54.
    hotkeys.UnregisterHotKey(kMenuHotKeyId);
    if (m_wMenuHotKey != 0)
        hotkeys.RegisterHotKey(kMenuHotKeyId, m_wMenuHotKey & 0xFF, m_wMenuHotKey >> 8);
    for (int i = 0; i < kTraceShortcutCount; ++i) {
        const int id = kFirstTraceShortcutId + i;
        hotkeys.UnregisterHotKey(id);
        if (const uint16_t shortcut = m_traceShortcuts[size_t(i)])
            hotkeys.RegisterHotKey(id, shortcut & 0xFF, shortcut >> 8);
    }
}

void CLayoutDlg::BringToFront()
{
    if (m_bTracing || !isVisible())
        return;
    raise();
    activateWindow();
    // Raised after the sheet, which would otherwise cover it.
    if (m_pControllerDlg)
        m_pControllerDlg->Window()->raise();
}

void CLayoutDlg::OnStateChanged()
{
    // There is no autosave until Create has made it; a change before that schedules nothing.
    if (m_pAutosave)
        m_pAutosave->Schedule();
}

void CLayoutDlg::WriteStateQuietly()
{
    if (m_pAutosave)
        m_pAutosave->WriteNow();
}

CAutosave::State CLayoutDlg::TakeState() const
{
    // The values are given by position, so their order must match the fields of CAutosave::State.
    CAutosave::State state{{}, m_nEditTrans, m_nTraceTrans, m_nCurMonitor, m_wMenuHotKey};
    try {
        // The project goes through the layout file's own writer, but into memory, so taking the
        // state touches no file. If that throws, the layout comes back empty while the settings
        // beside it stay valid.
        CMemFile memory;
        CChunkFile chunks(&memory);
        chunks.WriteFile(*m_pProject);
        state.layout = memory.Data();
    } catch (...) {
        // Out of memory: the layout is written at the end of the run.
        state.layout.clear();
    }
    return state;
}

// One list of members serves both directions, so that reading and writing cannot drift apart: the
// constructor passes false to read, the destructor true to write.
void CLayoutDlg::LoadSaveSettings(bool bSave)
{
    ExchangeSettingsFile(bSave, m_nEditTrans, m_nTraceTrans, m_nCurMonitor, m_wMenuHotKey);
    ExchangeTraceShortcuts(bSave, m_traceShortcuts);
}

// An ignored close event leaves the window open. Destroy is not held up by this, as hide sends no
// close event.
void CLayoutDlg::closeEvent(QCloseEvent* event)
{
    // The editor closes only through its exit commands.
    event->ignore();
}
