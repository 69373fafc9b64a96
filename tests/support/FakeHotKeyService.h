#pragma once

#include "platform/HotKeyService.h"

#include <map>
#include <set>
#include <utility>

// Test double of the hotkey service: keeps the registered combinations and
// lets the test press them. Installs itself for its lifetime.
class CFakeHotKeyService : public IHotKeyService {
public:
    using Combination = std::pair<unsigned, unsigned>; // MOD_ flags, virtual key

    CFakeHotKeyService();
    ~CFakeHotKeyService() override;
    CFakeHotKeyService(const CFakeHotKeyService&) = delete;
    CFakeHotKeyService& operator=(const CFakeHotKeyService&) = delete;

    bool RegisterHotKey(int id, unsigned modifiers, unsigned vk) override;
    void UnregisterHotKey(int id) override;
    bool ReachesNativeWaylandWindows() const override { return reachesNativeWaylandWindows; }
    EHotKeyPath Path(int id) const override { return registered.count(id) != 0 ? path : EHotKeyPath::none; }

    // The user presses the combination: the handler gets the id registered
    // for it, if any. True when it was a hotkey.
    bool Press(unsigned modifiers, unsigned vk);

    std::map<int, Combination> registered;
    std::set<Combination> taken; // held by another program
    bool reachesNativeWaylandWindows = false;
    EHotKeyPath path = EHotKeyPath::x11Grab; // of every registered hotkey

private:
    IHotKeyService* m_previous;
};
