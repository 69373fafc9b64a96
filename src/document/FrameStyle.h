#pragma once

#include "platform/PointsAndRects.h"

#include <cstdint>

// How a selected picture's frame and the lock mark look, in pixels at the
// decoration scale 1 (every size grows with it), and how far their drawing
// reaches: the renderer draws with these sizes and the sheet's state
// covers the pixels they touch from them, so the two cannot drift apart.
namespace FrameStyle {

inline constexpr uint32_t kFrameColor = 0xFF4D7399;
inline constexpr uint32_t kHandleOutlineColor = 0xFF000000;
inline constexpr uint32_t kResizeHandleColor = 0xFF00FFFF;
inline constexpr uint32_t kRotateHandleColor = 0xFF00FF00;

// The frame's lines, the rotate stem and the handles' outlines.
inline constexpr float kLineWidth = 1.0f;
// The rotate handle's point lies this far beyond the middle of the top
// edge, at every zoom.
inline constexpr float kRotateStem = 24.0f;
// Circles (the corner and rotate handles) fill the box (p.x - offset,
// p.y - offset, size, size); squares (the edge handles) the box (-offset,
// -offset, size, size) about the point, turned with the picture.
inline constexpr float kCircleOffset = 5.0f;
inline constexpr float kCircleSize = 11.0f;
inline constexpr float kSquareOffset = 4.0f;
inline constexpr float kSquareSize = 9.0f;

// Anti-aliasing reaches one pixel beyond a shape's edge; one more for the
// rounding of the corners' floats. Around pictures (unscaled) and frame
// lines (scaled).
inline constexpr double kAntiAliasMargin = 2.0;
// Around each handle point: the handle's farthest pixel (a turned
// square's far corner, hypot(5, 5), or a circle's far side, 6), half its
// outline and the anti-aliasing.
inline constexpr double kHandleMargin = 10.0;
namespace Detail {
inline constexpr double kHandleBody = kHandleMargin - kAntiAliasMargin - kLineWidth / 2.0;
inline constexpr double kSquareFar = kSquareSize - kSquareOffset;
inline constexpr double kCircleFar = kCircleSize - kCircleOffset;
} // namespace Detail
static_assert(Detail::kHandleBody * Detail::kHandleBody >= 2.0 * Detail::kSquareFar * Detail::kSquareFar,
              "a turned square handle reaches beyond kHandleMargin");
static_assert(Detail::kHandleBody >= Detail::kCircleFar && kSquareOffset <= Detail::kSquareFar &&
                  kCircleOffset <= Detail::kCircleFar,
              "a handle reaches beyond kHandleMargin");
// How far a frame reaches beyond its picture's extent: the rotate stem and
// the handle at its end.
inline constexpr double kFrameReach = kRotateStem + kHandleMargin;

// The lock mark's badge, this far inside the picture's corner along both
// of its edges; and its padlock.
inline constexpr uint32_t kLockBadgeColor = 0xFFFFFFFF;
inline constexpr uint32_t kLockColor = 0xFF000000;
inline constexpr float kLockInset = 3.0f;
inline constexpr float kLockWidth = 14.0f;
inline constexpr float kLockHeight = 16.0f;
inline constexpr RectF kLockShackle{4.0f, 3.0f, 6.0f, 8.0f};
inline constexpr RectF kLockBody{3.0f, 7.0f, 8.0f, 6.0f};
inline constexpr float kLockShackleWidth = 1.5f;
// Beyond the badge: its outline (kLineWidth) and the anti-aliasing.
inline constexpr int kLockMargin = 2;

} // namespace FrameStyle
