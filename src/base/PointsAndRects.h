#pragma once

#include <cstdint>

// Pairs of 32-bit floats, as the document and the layout file store them.
struct PointF {
    float X = 0.0f;
    float Y = 0.0f;
    bool operator==(const PointF&) const = default;
};

struct SizeF {
    float Width = 0.0f;
    float Height = 0.0f;
    bool operator==(const SizeF&) const = default;
};

// A rectangle of floats: left, top, width, height. Shared by the geometry
// and the drawing code; define no other.
struct RectF {
    float X = 0.0f;
    float Y = 0.0f;
    float Width = 0.0f;
    float Height = 0.0f;
};

// A point in whole pixels (window or screen coordinates).
struct Point {
    int32_t X = 0;
    int32_t Y = 0;
};

// A rectangle in whole pixels: left, top, right, bottom (right and bottom
// excluded).
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};
