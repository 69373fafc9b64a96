#pragma once

#include "platform/Picture.h"

#include <QImage>

// The whole of a picture decoded when its full resolution is asked for.
struct CPicture::CFullPixels {
    QImage image;
    CPictureBudget::CShare share;
};

// A part of a picture decoded for its detail: the pixels of the rect of the
// level asked for.
struct CPicture::CPartPixels {
    QImage image;
    Rect rect;
    CPictureBudget::CShare share;
};
