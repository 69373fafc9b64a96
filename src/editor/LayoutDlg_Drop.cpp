/*
 * Brings pictures and layouts in from a drop or the clipboard. Both routes read the data into a
 * CDroppedItems, choose a point in surface pixels and meet in AddDroppedItems. There a layout goes
 * before an undecoded picture, and that before files and image data. Image data is first written
 * to a file, so that the adding command deals in paths alone. One progress task spans the writing
 * and the decoding, and if either fails no command is run.
 */
#include "editor/LayoutDlg.h"

#include "base/Translation.h"
#include "base/UserInterface.h"
#include "commands/CommandAddImages.h"
#include "document/PlacementGeometry.h"
#include "editor/DroppedItems.h"
#include "layoutfile/ReportFileError.h"
#include "platform/PictureStore.h"
#include "platform/WorkerThreads.h"
#include "settings/SettingsPaths.h"

#include <QClipboard>
#include <QCursor>
#include <QDateTime>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMimeData>

void CLayoutDlg::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt sends the later move and drop events only to a widget that accepted the enter event.
    if (MayHoldDroppedItems(*event->mimeData()))
        event->acceptProposedAction();
}

void CLayoutDlg::dragMoveEvent(QDragMoveEvent* event)
{
    if (MayHoldDroppedItems(*event->mimeData()))
        event->acceptProposedAction();
}

void CLayoutDlg::dropEvent(QDropEvent* event)
{
    // Read now and not in the queued call: Qt lends the mime data only while the event is handled.
    CDroppedItems items = ReadDroppedItems(*event->mimeData());
    if (items.IsEmpty())
        return;
    event->acceptProposedAction();
    const Point point = ToSurfacePoint(event->position());
    // The drag source waits until the drop returns: questions and messages
    // come after that.
    QMetaObject::invokeMethod(
        this,
        [this, items = std::move(items), point] {
            AddDroppedItems(items, {static_cast<float>(point.X), static_cast<float>(point.Y)});
        },
        Qt::QueuedConnection);
}

void CLayoutDlg::Paste()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return;
    const CDroppedItems items = ReadDroppedItems(*data);
    const QPoint mouse = mapFromGlobal(QCursor::pos());
    PointF point{static_cast<float>(m_nSheetWidth / 2), static_cast<float>(m_nSheetHeight / 2)};
    // The test uses Qt's logical coordinates, as rect() does; only a point that passes is turned
    // into surface pixels. With the mouse elsewhere the pictures go to the middle of the sheet.
    if (rect().contains(mouse)) {
        const Point surface = ToSurfacePoint(mouse);
        point = {static_cast<float>(surface.X), static_cast<float>(surface.Y)};
    }
    AddDroppedItems(items, point);
}

void CLayoutDlg::AddDroppedItems(const CDroppedItems& items, PointF windowPoint)
{
    if (m_bTracing)
        return;
    if (!items.layout.IsEmpty()) {
        // A layout replaces everything: pictures beside it are not added.
        OpenHandedLayout(items.layout);
        return;
    }
    if (!items.undecodedType.IsEmpty()) {
        ReportPictureUnreadable(items.imageName.IsEmpty() ? items.undecodedType : items.imageName);
        return;
    }
    if (items.files.empty() && items.image.isNull())
        return;
    // Begun before the image data is written, so that the user sees progress from the start.
    std::unique_ptr<ILongTask> task = BeginAddingPictures();
    std::vector<CString> paths = items.files;
    if (!items.image.isNull()) {
        std::optional<CString> written = KeepPictureData(items.image, items.imageName, task);
        if (!written)
            return;
        paths.push_back(*written);
    }
    const std::optional<std::vector<std::shared_ptr<const CPicture>>> decoded = DecodeAddedPictures(paths, *task);
    if (!decoded)
        return;
    const PointF first = WindowToLayout(*m_pProject, m_nSheetWidth, m_nSheetHeight, windowPoint);
    ExecuteCommand(new CCommandAddImages(m_pProject.get(), std::move(paths), first,
                                         CArrivalWindow{m_nSheetWidth, m_nSheetHeight}));
}

std::optional<CString> CLayoutDlg::KeepPictureData(const QImage& image, const CString& sourceName,
                                                   std::unique_ptr<ILongTask>& task)
{
    const CString folder = GetPicturesFolder();
    const CString name = PictureBaseName(sourceName, QDateTime::currentDateTime());
    // A large picture takes a while to write.
    std::optional<CString> written;
    // The worker writes through references to locals, and the result is read right after, so the
    // call has to wait for it. Progress's answer is dropped here: a cancel does not stop the
    // writing.
    RunOnWorkerTicking([&] { written = WritePictureFile(image, folder, name); }, [&task] { task->Progress(0, 1); });
    if (!written) {
        // The progress ends before the message appears. The caller's pointer is null from here on,
        // which is why it must return when it gets no path.
        task.reset();
        ReportFileError(TrText("CLayoutDlg", "ファイルのオープンに失敗しました。"), folder);
    }
    return written;
}
