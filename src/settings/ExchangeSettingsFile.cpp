#include "settings/ExchangeSettingsFile.h"

#include "settings/IniFile.h"
#include "settings/SettingsPaths.h"

void ExchangeSettingsFile(bool bSave, int& nEditTrans, int& nTraceTrans, int& nCurMonitor, uint16_t& wMenuHotKey)
{
    // Without the create flag a new file is plain text, like the rest of it.
    CIniFile ini(GetIniFilePath(), false);
    if (bSave) {
        // In one go, so that the file is replaced once, and never holds
        // some of the new values with some of the old.
        ini.WriteInts({{u"EditTrans", nEditTrans},
                       {u"TraceTrans", nTraceTrans},
                       {u"CurMonitor", nCurMonitor},
                       {u"MenuHotKey", static_cast<long>(wMenuHotKey)}});
    } else {
        nEditTrans = static_cast<int>(ini.GetInt(u"EditTrans", nEditTrans));
        nTraceTrans = static_cast<int>(ini.GetInt(u"TraceTrans", nTraceTrans));
        nCurMonitor = static_cast<int>(ini.GetInt(u"CurMonitor", nCurMonitor));
        wMenuHotKey = static_cast<uint16_t>(ini.GetInt(u"MenuHotKey", wMenuHotKey) & 0xFFFFu);
    }
}
