#include "desktop/WidgetUserInterface.h"

#include "desktop/FileDialogFilter.h"
#include "desktop/WidgetLongTask.h"
#include "platform/QtBridge.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>

namespace {

QMessageBox::Icon IconOf(unsigned type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// The window a file dialog belongs to, and is centred on: the active one,
// or the window that owns it when that is a tool window (the toolbar of
// the editor).
QWidget* DialogParent()
{
    QWidget* active = QApplication::activeWindow();
    if (active && active->windowType() == Qt::Tool && active->parentWidget())
        return active->parentWidget()->window();
    return active;
}

// A line longer than the screen is wide (a long path: a sentence never is)
// would wrap into more lines than the screen holds; it is shortened in its
// middle to the width at which the box wraps text, so that its start and
// end stay readable.
QString ElideLongLines(const QString& text, const QFontMetrics& metrics, const QRect& screen)
{
    const int wrapWidth = std::min(screen.width() / 2, 500);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (metrics.horizontalAdvance(line) > screen.width())
            line = metrics.elidedText(line, Qt::ElideMiddle, wrapWidth);
    }
    return lines.join(QLatin1Char('\n'));
}

// Shows the dialog; the chosen files' full paths, none when it was cancelled.
QStringList RunFileDialog(const CFileDialogRequest& request, QFileDialog::FileMode mode)
{
    QFileDialog dialog(DialogParent());
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAcceptMode(request.bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(mode);
    dialog.setNameFilters(ToQtNameFilters(request.filter));
    if (!request.defaultExt.IsEmpty()) {
        QString suffix = ToQString(request.defaultExt);
        if (suffix.startsWith(QLatin1Char('.')))
            suffix.remove(0, 1);
        dialog.setDefaultSuffix(suffix);
    }
    if (!(request.flags & OFN_OVERWRITEPROMPT))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.fileName.IsEmpty()) {
        const QFileInfo initial(ToQString(request.fileName));
        dialog.setDirectory(initial.absolutePath());
        dialog.selectFile(initial.fileName());
    } else if (!request.folder.IsEmpty()) {
        dialog.setDirectory(ToQString(request.folder));
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QStringList paths;
    for (const QString& file : dialog.selectedFiles())
        paths.append(QFileInfo(file).absoluteFilePath());
    return paths;
}

} // namespace

int CWidgetUserInterface::MessageBox(const CString& text, const CString& caption, unsigned type)
{
    QMessageBox box(IconOf(type), ToQString(caption), ToQString(text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.setText(ElideLongLines(box.text(), box.fontMetrics(), box.screen()->availableGeometry()));
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    // The usual pointer over the box while a long task shows the busy one.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int answer = box.exec();
    if (busy)
        QApplication::restoreOverrideCursor();
    switch (answer) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDCANCEL;
    }
}

std::optional<CString> CWidgetUserInterface::FileDialog(const CFileDialogRequest& request)
{
    const QStringList paths = RunFileDialog(request, request.bOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (paths.isEmpty())
        return std::nullopt;
    return FromQString(paths.constFirst());
}

std::vector<CString> CWidgetUserInterface::FileDialogMultiple(const CFileDialogRequest& request)
{
    std::vector<CString> out;
    for (const QString& path : RunFileDialog(request, QFileDialog::ExistingFiles))
        out.push_back(FromQString(path));
    return out;
}

std::unique_ptr<ILongTask> CWidgetUserInterface::BeginLongTask(const CString& text)
{
    return std::make_unique<CWidgetLongTask>(text);
}
