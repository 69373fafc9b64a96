#include "desktop/HotKeyService.h"

#include "base/Translation.h"

#include <QtGlobal>

#include <iterator>

namespace {

CNoHotKeyService g_none;
IHotKeyService* g_service = &g_none;

} // namespace

IHotKeyService& GetHotKeyService()
{
    return *g_service;
}

IHotKeyService* SetHotKeyService(IHotKeyService* service)
{
    IHotKeyService* previous = g_service;
    g_service = service ? service : &g_none;
    return previous;
}

CString HotKeyDescription(int id)
{
    static const char* const names[] = {
        QT_TRANSLATE_NOOP("IHotKeyService", "メニューホットキー"),
        QT_TRANSLATE_NOOP("IHotKeyService", "画像の表示/非表示"),
        QT_TRANSLATE_NOOP("IHotKeyService", "トレースの不透明度 -10%"),
        QT_TRANSLATE_NOOP("IHotKeyService", "トレースの不透明度 +10%"),
        QT_TRANSLATE_NOOP("IHotKeyService", "レイアウト編集に戻る"),
        QT_TRANSLATE_NOOP("IHotKeyService", "画面から取り込む"),
    };
    const int index = id - kMenuHotKeyId;
    return TrText("IHotKeyService", index >= 0 && index < int(std::size(names)) ? names[index] : names[0]);
}
