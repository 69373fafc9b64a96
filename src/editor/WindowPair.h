#pragma once

#include <QObject>

#include <cstdint>
#include <memory>
#include <vector>

class IWindowStacking;
class QWidget;

// Keeps the toolbar with the editor it belongs to, as if they were one
// window: raising or activating either brings both up, the editor right below
// the toolbar, and neither stays minimised (a window manager that minimises
// the toolbar takes its editor along, and nothing of the program would be
// left on screen), so both come back from either.
class CWindowPair : public QObject {
public:
    // The stacking tells of raises that activate nothing.
    CWindowPair(QWidget& below, QWidget& above, std::unique_ptr<IWindowStacking> stacking);
    ~CWindowPair() override;

    // Raises the lower window, then the upper one above it.
    void RaiseBoth();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnRestacked();
    void RestoreBoth();

    QWidget& m_below;
    QWidget& m_above;
    std::unique_ptr<IWindowStacking> m_pStacking;
    // The stacking last looked at: a raise of ours brings the same again.
    std::vector<uintptr_t> m_lastOrder;
};
