#pragma once

#include "platform/PictureView.h"

#include <QImage>

// The luminance of each pixel by the Rec. 709 weights, applied to the
// stored (sRGB) values: pure red becomes 54. Alpha is kept. The result has
// the format of a picture level (see CPicture): RGB32, premultiplied ARGB,
// or the same grey image.
QImage MakeGreyImage(const QImage& source);
// The edges of the image as black of varying alpha on transparent, in
// premultiplied ARGB: the Sobel gradient of the luminance (transparent
// parts count as white), faded in between two thresholds so that lines stay
// smooth.
QImage MakeLineImage(const QImage& source);
// The view of the image, computed; Normal gives the image itself.
QImage MakeViewImage(const QImage& source, PictureView view);
