#pragma once

class CProject;

// An undoable change of a layout. The history calls Execute once, then Undo
// and Redo in strict reverse order, and destroys the command when it leaves
// the history, also after any of the three raised an exception. So at every
// point where an exception can leave a command, the objects it owns must be
// apart from the project's collection. The destructor frees only what the
// command holds and never touches the project, which may be gone by then.
class CCommand {
public:
    explicit CCommand(CProject* project) : m_pProject(project) {}
    CCommand(const CCommand&) = delete;
    CCommand& operator=(const CCommand&) = delete;
    virtual ~CCommand() = default;

    // True when the command took effect and is to be recorded.
    virtual bool Execute() { return false; }
    virtual void Undo() {}
    virtual void Redo() {}

    CProject* m_pProject;
};
