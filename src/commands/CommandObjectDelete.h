#pragma once

#include "base/Array.h"
#include "commands/Command.h"
#include "document/ImageObjects.h"

#include <memory>

// Deletes the selected objects. While it can be undone it owns them.
class CCommandObjectDelete : public CCommand {
public:
    explicit CCommandObjectDelete(CProject* project);

    bool Execute() override;
    void Undo() override;
    void Redo() override;

    // The indices of the deleted objects, ascending; null until Execute.
    std::unique_ptr<CArray<int>> m_pIndices;
    // The deleted objects while they are out of the project, parallel to
    // m_pIndices for those not yet put back.
    CImageObjects m_removedObjects;
};
