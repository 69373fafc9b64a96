#pragma once

#include "base/Array.h"
#include "base/PointsAndRects.h"

class CImageObject;

// A snapshot of the geometry of some pictures (the selection at one moment).
class CObjectPositions {
public:
    struct CPosition {
        PointF m_ptCenter;
        SizeF m_size;
        float m_fAngle = 0.0f;
    };

    CObjectPositions() = default;
    CObjectPositions(const CObjectPositions& other);
    CObjectPositions& operator=(const CObjectPositions&) = delete;
    virtual ~CObjectPositions() = default;

    // Empties this snapshot and appends a duplicate of each of the other's records.
    void Copy(const CObjectPositions& other);
    // Appends the object's centre, size and angle.
    void Add(const CImageObject& object);
    void RemoveAll() { m_arrPositions.RemoveAll(true); }
    // Whether both hold the same geometry, record by record.
    bool SameAs(const CObjectPositions& other) const;

    CAutoDeletePtrArray<CPosition*> m_arrPositions;
};
