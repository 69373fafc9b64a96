/*
 * Changes a pan and a zoom step by step and leaves the starting pair untouched, so that a caller
 * can return to it. Moves are plain additions, while zooming goes through the project's own
 * functions.
 */
#include "trace/TraceAdjust.h"

#include "document/PlacementGeometry.h"
#include "document/Project.h"

#include <Qt>

#include <cstdlib>

CTraceAdjust::CTraceAdjust(PointF offset, int32_t zoom, int width, int height)
    : m_nWidth(width), m_nHeight(height), m_ptOffset(offset), m_nZoom(zoom), m_ptStartOffset(offset), m_nStartZoom(zoom)
{}

void CTraceAdjust::Move(float dx, float dy)
{
    m_ptOffset = {m_ptOffset.X + dx, m_ptOffset.Y + dy};
}

void CTraceAdjust::ZoomAbout(int notches, PointF at)
{
    // Each notch takes one step from the zoom reached so far: -3 goes down three steps. When the
    // zoom ends where it began, as with 0 notches, the pan stays too.
    int zoom = m_nZoom;
    for (int i = 0; i < std::abs(notches); ++i)
        zoom = NextZoomStep(zoom, notches > 0 ? 1 : -1);
    if (zoom == m_nZoom)
        return;
    // The editor's own arithmetic, on a view without pictures.
    CProject view;
    // The scratch project only carries pan and zoom into ZoomAround and the results back out.
    view.m_ptOffset = m_ptOffset;
    view.m_nZoom = m_nZoom;
    ZoomAround(view, m_nWidth, m_nHeight, at, zoom);
    m_ptOffset = view.m_ptOffset;
    m_nZoom = view.m_nZoom;
}

bool CTraceAdjust::MoveByKey(int key, bool shift)
{
    const float step = shift ? 10.0f : 1.0f;
    switch (key) {
    case Qt::Key_Left: Move(-step, 0.0f); return true;
    case Qt::Key_Right: Move(step, 0.0f); return true;
    case Qt::Key_Up: Move(0.0f, -step); return true;
    case Qt::Key_Down: Move(0.0f, step); return true;
    default: return false;
    }
}
