#pragma once

#include "base/Array.h"

class CProject;
class CObjectPositions;

// Indices of the selected pictures, distinct, in the order they were added.
class CSelection : public CArray<int> {
public:
    explicit CSelection(CProject* project) : m_pProject(project) {}

    // Position of the object index in the selection, or -1.
    int Find(int index) const;
    // Empties the snapshot, then records the geometry of each selected
    // object in selection order.
    void GetPositions(CObjectPositions& positions) const;
    // Puts record i back onto the object that entry i names.
    void SetPositions(const CObjectPositions& positions);

    CProject* m_pProject;
};
