#pragma once

#include "base/Array.h"
#include "commands/Command.h"
#include "document/ObjectPositions.h"

#include <memory>

// Records a drag that has already changed the geometry of the selected
// objects. Undo and redo exchange the objects' geometry with the one held.
class CCommandObjectPosition : public CCommand {
public:
    // before: the geometry of the selected objects, in selection order, as
    // it was when the drag began.
    CCommandObjectPosition(CProject* project, const CObjectPositions& before) : CCommand(project), m_positions(before)
    {}

    bool Execute() override;
    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }

    // The geometry the next undo or redo puts back.
    CObjectPositions m_positions;
    // The selection at Execute; entry i belongs to record i.
    std::unique_ptr<CArray<int>> m_pIndices;

private:
    void Exchange();
};
