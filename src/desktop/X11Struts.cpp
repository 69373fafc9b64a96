/*
 * Turns one strut into rectangles along the root window's edges, and shrinks a monitor's work area
 * by such rectangles. Both functions are pure and work in root coordinates with exclusive right
 * and bottom edges.
 */
#include "desktop/X11Struts.h"

#include <algorithm>

namespace {

// The comparison is unsigned, so a huge value from a client is cut to the limit instead of turning
// negative in the cast; the limit must not be negative.
int32_t Clamp(uint32_t value, int32_t limit)
{
    return static_cast<int32_t>(std::min<uint32_t>(value, static_cast<uint32_t>(limit)));
}

bool Touches(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

std::vector<CReservedEdge> ReservedEdgesOfStrut(const std::array<uint32_t, 12>& strut, int32_t nRootWidth,
                                                int32_t nRootHeight)
{
    const auto span = [&](size_t first, int32_t limit) {
        // A strut includes its last pixel and a Rect does not, hence the plus one: 0 to 1919 on a
        // root 1920 wide gives 0 and 1920.
        return std::pair<int32_t, int32_t>(Clamp(strut[first], limit), Clamp(strut[first + 1], limit - 1) + 1);
    };
    std::vector<CReservedEdge> edges;
    if (strut[0]) {
        const auto [y0, y1] = span(4, nRootHeight);
        edges.push_back({CReservedEdge::left, {0, y0, Clamp(strut[0], nRootWidth), y1}});
    }
    if (strut[1]) {
        const auto [y0, y1] = span(6, nRootHeight);
        edges.push_back({CReservedEdge::right, {nRootWidth - Clamp(strut[1], nRootWidth), y0, nRootWidth, y1}});
    }
    if (strut[2]) {
        const auto [x0, x1] = span(8, nRootWidth);
        edges.push_back({CReservedEdge::top, {x0, 0, x1, Clamp(strut[2], nRootHeight)}});
    }
    if (strut[3]) {
        const auto [x0, x1] = span(10, nRootWidth);
        edges.push_back({CReservedEdge::bottom, {x0, nRootHeight - Clamp(strut[3], nRootHeight), x1, nRootHeight}});
    }
    return edges;
}

Rect SubtractReservedEdges(const Rect& rcMonitor, const std::vector<CReservedEdge>& edges)
{
    Rect work = rcMonitor;
    for (const CReservedEdge& edge : edges) {
        // The test is against the whole monitor, not the shrinking area, so the order of the edges
        // does not matter.
        if (!Touches(edge.m_rc, rcMonitor))
            continue;
        // An edge moves at most to the monitor's opposite side.
        switch (edge.m_edge) {
        case CReservedEdge::left: work.left = std::max(work.left, std::min(edge.m_rc.right, rcMonitor.right)); break;
        case CReservedEdge::top: work.top = std::max(work.top, std::min(edge.m_rc.bottom, rcMonitor.bottom)); break;
        case CReservedEdge::right: work.right = std::min(work.right, std::max(edge.m_rc.left, rcMonitor.left)); break;
        case CReservedEdge::bottom: work.bottom = std::min(work.bottom, std::max(edge.m_rc.top, rcMonitor.top)); break;
        }
    }
    // Reservations from opposite sides may cross: a left of 1200 and a right of 800 collapse to an
    // empty area at 1200 instead of a negative width.
    work.right = std::max(work.right, work.left);
    work.bottom = std::max(work.bottom, work.top);
    return work;
}
