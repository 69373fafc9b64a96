#pragma once

#include "desktop/ScreenCapture.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

// The desktop portal's interactive screenshot (org.freedesktop.portal.
// Screenshot): the desktop asks the user and hands back a picture file of
// the whole screen, from which the area is cut.
class CPortalScreenCapture : public QObject, public IScreenCapture {
    Q_OBJECT

public:
    explicit CPortalScreenCapture(QDBusConnection bus) : m_bus(std::move(bus)) {}
    ~CPortalScreenCapture() override;

    void Capture(const Rect& area, Done done) override;

private slots:
    void OnResponse(uint response, const QVariantMap& results);

private:
    // Ends the request waiting with the still picture (null: none).
    void Finish(const QImage& still);
    void StopListening();

    QDBusConnection m_bus;
    QString m_request;
    Rect m_area;
    Done m_done;
    int m_nRequests = 0;
};

// The area cut out of a screenshot of the whole desktop (the bounds of all
// screens); null when the screenshot is not of the desktop's size (the user
// chose a part or one window of it).
QImage CutDesktopArea(const QImage& screenshot, const Rect& desktop, const Rect& area);
