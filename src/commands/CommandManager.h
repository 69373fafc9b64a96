#pragma once

#include "base/List.h"
#include "commands/Command.h"

#include <cstdint>

// The undo history of one layout, and its change counter: the layout counts
// as modified while the counter is not 0 (it goes negative when undoing past
// the last save). Errors raised by a command never leave the history.
class CCommandManager {
public:
    // Commands kept for undo; the oldest beyond this are destroyed.
    static constexpr int kMaxCommands = 30;

    CCommandManager() = default;
    CCommandManager(const CCommandManager&) = delete;
    CCommandManager& operator=(const CCommandManager&) = delete;
    virtual ~CCommandManager();

    // Takes ownership of the command in every case. Runs it and records it
    // when it took effect, which ends every possible redo.
    bool Execute(CCommand* command);
    bool Undo();
    bool Redo();

    bool CanUndo() const { return !m_listUndo.IsEmpty(); }
    bool CanRedo() const { return !m_listRedo.IsEmpty(); }
    bool IsModified() const { return m_nModifyCount != 0; }
    // Whether the command is the one the next undo takes back, with nothing
    // to redo: a change may then still be added to it.
    bool IsLastCommand(const CCommand* command) const
    {
        return command && m_listRedo.IsEmpty() && !m_listUndo.IsEmpty() && m_listUndo.GetTail() == command;
    }
    // After a successful save.
    void ResetModifyCount() { m_nModifyCount = 0; }
    // For a layout restored at start, which counts as unsaved.
    void IncrementModifyCount() { ++m_nModifyCount; }

    CAutoDeletePtrList<CCommand*> m_listUndo; // oldest at the head
    CAutoDeletePtrList<CCommand*> m_listRedo; // most recently undone at the tail
    int32_t m_nModifyCount = 0;
};
