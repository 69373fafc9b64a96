/*
 * Keeps copies of centre, size and angle in heap records that the array owns, so a snapshot stays
 * as it was when the pictures move on.
 */
#include "document/ObjectPositions.h"

#include "document/ImageObject.h"

#include <algorithm>
#include <memory>

CObjectPositions::CObjectPositions(const CObjectPositions& other)
{
    Copy(other);
}

void CObjectPositions::Copy(const CObjectPositions& other)
{
    // Copying from itself would otherwise empty the records before they are read.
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

bool CObjectPositions::SameAs(const CObjectPositions& other) const
{
    const auto same = [](const CPosition* a, const CPosition* b) {
        return a->m_ptCenter == b->m_ptCenter && a->m_size == b->m_size && a->m_fAngle == b->m_fAngle;
    };
    // The sizes are compared first because std::equal reads as many records from the other array
    // as this one holds.
    return m_arrPositions.GetSize() == other.m_arrPositions.GetSize() &&
           std::equal(m_arrPositions.begin(), m_arrPositions.end(), other.m_arrPositions.begin(), same);
}
