/*
 * Splits the filter at its bars into pairs of description and patterns and writes each pair as one
 * Qt name filter.
 */
#include "desktop/FileDialogFilter.h"

#include "platform/QtBridge.h"

#include <QString>

QStringList ToQtNameFilters(const CString& filter)
{
    const QStringList parts = ToQString(filter).split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // The closing "||" leaves empty parts, which end the list.
        if (parts[i].isEmpty())
            break;
        QStringList raw;
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            raw << pattern.trimmed();
            patterns << (pattern.trimmed() == QLatin1String("*.*") ? QStringLiteral("*") : pattern.trimmed());
        }
        // A description that already names its patterns in parentheses
        // shows them once, in the form the dialog matches with.
        const QString named = QLatin1Char('(') + raw.join(QLatin1Char(';')) + QLatin1Char(')');
        const QString list = patterns.join(QLatin1Char(' '));
        if (parts[i].endsWith(named))
            out << parts[i].chopped(named.size()) + QLatin1Char('(') + list + QLatin1Char(')');
        else
            out << parts[i] + QStringLiteral(" (") + list + QLatin1Char(')');
    }
    return out;
}
