#include "commands/CommandManager.h"

#include "base/Exceptions.h"
#include "base/Translation.h"
#include "base/UserInterface.h"

#include <memory>

namespace {

// Runs one step of a command. An error of the platform's family is shown
// with its own text; any other is shown generically only when showOthers
// is set. Either way the step counts as failed.
template <class Step>
bool RunGuarded(Step step, bool showOthers)
{
    try {
        step();
        return true;
    } catch (const CException& error) {
        error.ReportError(MB_OK);
    } catch (...) {
        if (showOthers)
            AfxMessageBox(TrText("CCommandManager", "例外が発生しました。"), MB_OK);
    }
    return false;
}

} // namespace

CCommandManager::~CCommandManager()
{
    m_listRedo.RemoveAll();
    m_listUndo.RemoveAll();
}

bool CCommandManager::Execute(CCommand* command)
{
    std::unique_ptr<CCommand> owned(command);
    if (!owned)
        return false;
    bool done = false;
    if (!RunGuarded([&] { done = owned->Execute(); }, true) || !done)
        return false;
    m_listUndo.AddTail(owned.release());
    m_listRedo.RemoveAll();
    ++m_nModifyCount;
    while (m_listUndo.GetCount() > kMaxCommands)
        delete m_listUndo.RemoveHead();
    return true;
}

bool CCommandManager::Undo()
{
    if (m_listUndo.IsEmpty())
        return false;
    std::unique_ptr<CCommand> command(m_listUndo.RemoveTail());
    if (!RunGuarded([&] { command->Undo(); }, false))
        return false;
    m_listRedo.AddTail(command.release());
    --m_nModifyCount;
    return true;
}

bool CCommandManager::Redo()
{
    if (m_listRedo.IsEmpty())
        return false;
    std::unique_ptr<CCommand> command(m_listRedo.RemoveTail());
    if (!RunGuarded([&] { command->Redo(); }, false))
        return false;
    m_listUndo.AddTail(command.release());
    ++m_nModifyCount;
    return true;
}
