#pragma once

#include <QPainter>

// The application's picture: a photo with a sheet of tracing paper laid
// over it and a pencil drawing along the photo's outline. Drawn on a 48 x 48
// grid; below 32 pixels the details that would only blur are left out.
void DrawAppIcon(QPainter& painter, int pixels);
