#include "trace/TraceAdjust.h"

#include "document/PlacementGeometry.h"
#include "document/Project.h"

#include <Qt>

#include <cstdlib>

CTraceAdjust::CTraceAdjust(CProject& project, int width, int height)
    : m_project(project), m_nWidth(width), m_nHeight(height), m_ptStartOffset(project.m_ptOffset),
      m_nStartZoom(project.m_nZoom)
{}

void CTraceAdjust::Move(float dx, float dy)
{
    m_project.m_ptOffset = {m_project.m_ptOffset.X + dx, m_project.m_ptOffset.Y + dy};
}

void CTraceAdjust::Zoom(int notches, PointF at)
{
    int zoom = m_project.m_nZoom;
    for (int i = 0; i < std::abs(notches); ++i)
        zoom = NextZoomStep(zoom, notches > 0 ? 1 : -1);
    if (zoom != m_project.m_nZoom)
        ZoomAround(m_project, m_nWidth, m_nHeight, at, zoom);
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

void CTraceAdjust::Cancel()
{
    m_project.m_ptOffset = m_ptStartOffset;
    m_project.m_nZoom = m_nStartZoom;
}
