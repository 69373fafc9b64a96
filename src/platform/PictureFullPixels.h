#pragma once

#include "platform/Picture.h"

#include <QImage>

// The whole of a picture decoded when its full resolution is asked for.
struct CPicture::CFullPixels {
    QImage image;
    CPictureBudget::CShare share;
};
