/*
 * Turns each hotkey id into a sway binding that starts the program with that id's arguments, and
 * removes the binding when the id is released. m_bound holds only bindings that sway accepted, so
 * it decides both what gets unbound and what Path reports.
 */
#include "desktop/SwayHotKeyService.h"

#include "desktop/DesktopKeyNames.h"
#include "desktop/ShortcutCommand.h"
#include "desktop/SwayIpc.h"

CSwayHotKeyService::CSwayHotKeyService(QString socketPath, QString program)
    : m_socketPath(std::move(socketPath)), m_program(std::move(program))
{}

CSwayHotKeyService::~CSwayHotKeyService()
{
    // UnregisterHotKey erases the entry whether or not sway answers, so begin() moves on and the
    // loop ends.
    while (!m_bound.empty())
        UnregisterHotKey(m_bound.begin()->first);
}

QString CSwayHotKeyService::BindCommand(const QString& keys, const QString& program, const QString& arguments)
{
    const QString line = ShortcutCommand(program, arguments);
    if (keys.isEmpty() || arguments.isEmpty() || line.isEmpty())
        return {};
    // The double quotes keep the binding's command one argument of bindsym,
    // whose quotes sway takes off; the inner ones reach the shell of exec.
    return QStringLiteral("bindsym %1 \"exec %2\"").arg(keys, line);
}

bool CSwayHotKeyService::RegisterHotKey(int id, unsigned modifiers, unsigned vk)
{
    UnregisterHotKey(id);
    const QString keys = SwayKeys(modifiers, vk);
    // Two ids on the same keys would share one binding in sway, and releasing either would take it
    // from both.
    for (const auto& [other, held] : m_bound)
        if (held == keys)
            return false;
    const QString command = BindCommand(keys, m_program, ShortcutArguments(id));
    if (command.isEmpty() || !Run(command))
        return false;
    m_bound[id] = keys;
    return true;
}

void CSwayHotKeyService::UnregisterHotKey(int id)
{
    const auto bound = m_bound.find(id);
    if (bound == m_bound.end())
        return;
    Run(QStringLiteral("unbindsym ") + bound->second);
    m_bound.erase(bound);
}

EHotKeyPath CSwayHotKeyService::Path(int id) const
{
    return m_bound.count(id) != 0 ? EHotKeyPath::swayBinding : EHotKeyPath::none;
}

bool CSwayHotKeyService::Run(const QString& command) const
{
    return SwayRunCommand(m_socketPath, command);
}
