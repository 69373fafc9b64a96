/*
 * Turns description and pattern pairs split by bars into Qt's form: "Images|*.png;*.jpg||" gives
 * "Images (*.png *.jpg)".
 */
#include "platform/FileDialogFilter.h"

#include <QString>

QStringList ToQtNameFilters(const CString& filter)
{
    const QStringList parts = QString::fromStdU16String(filter.Str()).split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // The empty part after the closing double bar ends the list.
        if (parts[i].isEmpty())
            break;
        QStringList patterns;
        // Qt would match "*.*" only against names with a dot.
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << (pattern.trimmed() == QLatin1String("*.*") ? QStringLiteral("*") : pattern.trimmed());
        out << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}
