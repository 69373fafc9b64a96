#pragma once

#include "base/PointsAndRects.h"

#include <array>
#include <cstdint>
#include <vector>

// A part of the X screen that a panel reserves along one of its edges, in
// root-window pixels.
struct CReservedEdge {
    enum Edge { left, top, right, bottom };
    Edge m_edge;
    Rect m_rc;
};

// The areas of one _NET_WM_STRUT_PARTIAL value: the widths left, right, top
// and bottom, measured from the root window's edges, then the first and last
// (included) pixel along each of those edges in that order.
std::vector<CReservedEdge> ReservedEdgesOfStrut(const std::array<uint32_t, 12>& strut, int32_t nRootWidth,
                                                int32_t nRootHeight);

// The monitor without every reserved area that touches it: each one pushes
// the monitor's edge on its side past itself.
Rect SubtractReservedEdges(const Rect& rcMonitor, const std::vector<CReservedEdge>& edges);
