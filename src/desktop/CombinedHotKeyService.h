#pragma once

#include "desktop/HotKeyService.h"

#include <QElapsedTimer>

#include <map>
#include <memory>

// Two services for the same hotkeys: under XWayland the X11 grab (while one
// of the program's windows has the focus) and the desktop's own service
// (for native windows). A press that both report is delivered once.
class CCombinedHotKeyService : public IHotKeyService {
public:
    CCombinedHotKeyService(std::unique_ptr<IHotKeyService> first, std::unique_ptr<IHotKeyService> second);

    bool RegisterHotKey(int id, unsigned modifiers, unsigned vk) override;
    void UnregisterHotKey(int id) override;
    bool ReachesNativeWaylandWindows() const override;
    // The second service's path where it has one: it reaches more windows.
    EHotKeyPath Path(int id) const override;

    // Reports from both services closer together than this are one press.
    static constexpr int kSamePressMs = 300;

private:
    void OnPressed(int id);

    std::unique_ptr<IHotKeyService> m_first;
    std::unique_ptr<IHotKeyService> m_second;
    std::map<int, QElapsedTimer> m_lastPress;
};
