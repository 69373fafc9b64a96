#pragma once

#include "base/PointsAndRects.h"
#include "base/String.h"

#include <QRect>
#include <QString>

// Our strings and whole-pixel rectangles as Qt's and back, for the code that
// talks to Qt; String.h and PointsAndRects.h stay free of Qt.

inline QString ToQString(const CString& text)
{
    return QString::fromStdU16String(text.Str());
}

inline CString FromQString(const QString& text)
{
    return CString(text.toStdU16String());
}

// Our right and bottom are excluded, Qt's right() and bottom() included:
// both go through the width and height.
inline QRect ToQRect(const Rect& rect)
{
    return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

inline Rect FromQRect(const QRect& rect)
{
    return Rect{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}
