#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// GNOME's custom keybinding settings for the gsettings tool, in a temporary
// folder: the media-keys schema's keys the program uses, compiled there, and
// a keyfile settings backend under a temporary XDG_CONFIG_HOME. The
// environment is set for the object's lifetime.
class CTemporaryGnomeSettings {
public:
    CTemporaryGnomeSettings();
    ~CTemporaryGnomeSettings();
    CTemporaryGnomeSettings(const CTemporaryGnomeSettings&) = delete;
    CTemporaryGnomeSettings& operator=(const CTemporaryGnomeSettings&) = delete;

    // Whether gsettings and the schema compiler are there and worked.
    bool IsReady() const { return m_bReady; }
    const QTemporaryDir& Folder() const { return m_folder; }

    // gsettings' output for the arguments.
    static QString Gsettings(const QStringList& arguments);

private:
    QTemporaryDir m_folder;
    bool m_bReady = false;
};
