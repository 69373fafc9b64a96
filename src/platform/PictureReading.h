#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <QSize>
#include <QTransform>

class QImageReader;

// How a picture's bytes become its pixels, from a file or from data alike:
// turned upright as its EXIF orientation says (a phone stores its photos as
// the sensor saw them and tells the turn in that tag), and brought into sRGB
// where it embeds another colour profile. A picture with neither comes
// exactly as the decoder gives it.

// Sets a reader up for the two; before it reads anything.
void PrepareUpright(QImageReader& reader);

// The picture's upright size from its header; invalid when the format tells
// it only by decoding. The reader's own size is the stored one, as is the
// scaled size it is given: the turn is applied after the decoder's scaling.
QSize UprightSize(QImageReader& reader);

// Whether turning it upright changes anything: that makes a second copy of
// its pixels for a moment.
bool IsTurned(QImageReader& reader);

// Reads the picture, upright and in sRGB; a null image when it does not
// decode.
QImage ReadUpright(QImageReader& reader);

// Where the points of a picture stored as size land once it is turned
// upright by the turn: mirrored and flipped first, then turned a quarter
// clockwise, as Qt turns them.
QTransform UprightTransform(QImageIOHandler::Transformations turn, QSizeF size);

// The pixels turned upright by the turn.
QImage TurnUpright(const QImage& image, QImageIOHandler::Transformations turn);
