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

void ExchangeTraceShortcuts(bool bSave, TraceShortcuts& shortcuts)
{
    constexpr int kMissing = -1;
    CIniFile ini(GetIniFilePath(), false);
    std::vector<std::pair<CString, long>> written;
    for (size_t i = 0; i < shortcuts.size(); ++i) {
        const char16_t* const key = kTraceShortcutTable[i].iniKey;
        const unsigned stored = ini.GetInt(key, kMissing);
        if (!bSave) {
            if (stored != unsigned(kMissing))
                shortcuts[i] = static_cast<uint16_t>(stored & 0xFFFFu);
        } else if (shortcuts[i] != 0 || (stored != unsigned(kMissing) && stored != 0)) {
            written.push_back({key, static_cast<long>(shortcuts[i])});
        }
    }
    if (!written.empty())
        ini.WriteInts(written);
}
