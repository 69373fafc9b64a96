/*
 * Takes the place of the hotkey service from construction to destruction, holding combinations by
 * id in memory; a press looks the combination up and notifies with its id.
 */
#include "support/FakeHotKeyService.h"

CFakeHotKeyService::CFakeHotKeyService() : m_previous(SetHotKeyService(this)) {}

CFakeHotKeyService::~CFakeHotKeyService()
{
    SetHotKeyService(m_previous);
}

bool CFakeHotKeyService::RegisterHotKey(int id, unsigned modifiers, unsigned vk)
{
    // Dropped before the checks, so a refused call leaves the id without a combination, while
    // repeating the same one succeeds.
    registered.erase(id);
    const Combination combination{modifiers, vk};
    if (vk == 0 || taken.count(combination) != 0)
        return false;
    for (const auto& [other, held] : registered)
        if (held == combination)
            return false;
    registered.emplace(id, combination);
    return true;
}

void CFakeHotKeyService::UnregisterHotKey(int id)
{
    registered.erase(id);
}

bool CFakeHotKeyService::Press(unsigned modifiers, unsigned vk)
{
    for (const auto& [id, combination] : registered)
        if (combination == Combination{modifiers, vk}) {
            Notify(id);
            return true;
        }
    return false;
}
