#pragma once

#include <QImage>

#include <cstdint>

// A photograph stand-in: smooth gradients with fine grain, different for
// every seed, as costly to filter and to compress as a photograph.
QImage MakeGrainyPicture(int width, int height, uint32_t seed);
