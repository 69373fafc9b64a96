/*
 * Keeps separately allocated copies of object geometry, owned by the pointer array, so that a
 * snapshot stays as it was when the objects change.
 */
#include "document/ObjectPositions.h"

#include "document/ImageObject.h"

#include <memory>

CObjectPositions::CObjectPositions(const CObjectPositions& other)
{
    Copy(other);
}

void CObjectPositions::Copy(const CObjectPositions& other)
{
    // Emptying the array first would destroy the records about to be copied.
    if (&other == this)
        return;
    RemoveAll();
    for (const CPosition* record : other.m_arrPositions) {
        auto copy = std::make_unique<CPosition>(*record);
        m_arrPositions.Add(copy.release());
    }
}

void CObjectPositions::Add(const CImageObject& object)
{
    auto record = std::make_unique<CPosition>(CPosition{object.m_ptCenter, object.m_size, object.m_fAngle});
    m_arrPositions.Add(record.release());
}
