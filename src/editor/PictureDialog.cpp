/*
 * Supplies the starting folder and the filter text for picture file dialogs; both are worked out
 * as QString and converted back to CString.
 */
#include "editor/PictureDialog.h"

#include "base/Translation.h"
#include "platform/PictureFormats.h"
#include "platform/QtBridge.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

CString PicturesLocation()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return FromQString(QFileInfo(pictures).isDir() ? pictures : QDir::homePath());
}

CString PictureFilter()
{
    QString filter = ToQString(
        TrText("CLayoutDlg", "画像ファイル|*.bmp;*.jpg;*.jpeg;*.jpe;*.jfif;*.png|すべてのファイル(*.*)|*.*||"));
    // Drops one of the two closing bars; the one left parts the appended entry from the last.
    filter.chop(1);
    filter += ToQString(TrText("CLayoutDlg", "対応するすべての画像ファイル")) + QLatin1Char('|') +
              ToQString(PicturePatterns()) + QStringLiteral("||");
    return FromQString(filter);
}
