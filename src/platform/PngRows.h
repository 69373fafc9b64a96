#pragma once

#include <QImage>
#include <QRect>

class QIODevice;

// A PNG decoded row by row into one of its levels (see CPicture), so that a
// picture far larger than memory holds is read through a few rows of it:
// each row is brought into sRGB where the file embeds another colour
// profile and into the level format, then halved level times as the levels
// of the whole decoded picture are. In the stored orientation.

// The level's pixels inside the part (in the level's pixels; the whole
// level when empty); a null image when the file does not decode or memory
// does not suffice. Reads the device from where it is. An interlaced PNG
// gives its rows only over the whole picture: it is read into sums of the
// level's pixels, four bytes a channel, and averaged in one step.
QImage ReadPngLevel(QIODevice& device, int level, const QRect& part);

// Whether the PNG at the device's position is interlaced; reads nothing.
bool IsInterlacedPng(QIODevice& device);
