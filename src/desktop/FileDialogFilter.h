#pragma once

#include "base/String.h"

#include <QStringList>

// Turns a filter of the form "text|*.a;*.b|text|*.*||" into Qt's name
// filters ("text (*.a *.b)"). "*.*" means every file, as it does for the
// users who wrote these filters, so it becomes "*".
QStringList ToQtNameFilters(const CString& filter);
