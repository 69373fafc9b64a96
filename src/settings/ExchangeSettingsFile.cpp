/*
 * Copies four integer settings to or from the settings file, in the direction bSave gives, with a
 * separate file access for each key.
 */
#include "settings/ExchangeSettingsFile.h"

#include "settings/IniFile.h"
#include "settings/SettingsPaths.h"

void ExchangeSettingsFile(bool bSave, int& nEditTrans, int& nTraceTrans, int& nCurMonitor, uint16_t& wMenuHotKey)
{
    // Without the create flag a new file is plain text, like the rest of it.
    CIniFile ini(GetIniFilePath(), false);
    if (bSave) {
        // Each call replaces the whole file, so an interruption between calls can leave some keys
        // new and others old.
        ini.WriteInt(u"EditTrans", nEditTrans);
        ini.WriteInt(u"TraceTrans", nTraceTrans);
        ini.WriteInt(u"CurMonitor", nCurMonitor);
        ini.WriteInt(u"MenuHotKey", static_cast<long>(wMenuHotKey));
    } else {
        // GetInt() returns unsigned; the cast brings a stored -1 back from 4294967295.
        nEditTrans = static_cast<int>(ini.GetInt(u"EditTrans", nEditTrans));
        nTraceTrans = static_cast<int>(ini.GetInt(u"TraceTrans", nTraceTrans));
        nCurMonitor = static_cast<int>(ini.GetInt(u"CurMonitor", nCurMonitor));
        wMenuHotKey = static_cast<uint16_t>(ini.GetInt(u"MenuHotKey", wMenuHotKey) & 0xFFFFu);
    }
}
