#pragma once

#include "commands/Command.h"

// Moves the one selected object to the bottom or the top of the z-order.
class CCommandObjectOrder : public CCommand {
public:
    CCommandObjectOrder(CProject* project, bool toBack) : CCommand(project), m_bToBack(toBack) {}

    // Declines unless exactly one object is selected.
    bool Execute() override;
    void Undo() override;
    void Redo() override;

    bool m_bToBack;
    int m_nOldIndex = 0;
    int m_nNewIndex = 0;

private:
    // Moves the object at from to the index to and makes it the selection.
    void Move(int from, int to);
};
