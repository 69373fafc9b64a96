#include "settings/HotKeyName.h"

#include "desktop/VirtualKeys.h"
#include "platform/QtBridge.h"

#include <QKeySequence>

namespace {

// Qt's name of the key. For a key outside its table of names Qt writes the
// key code as a character, which names nothing.
QString KeyName(QKeyCombination key)
{
    const int code = key.key();
    if (code == Qt::Key_unknown)
        return {};
    const QString text = QKeySequence(key).toString(QKeySequence::NativeText);
    if (code >= Qt::Key_Escape) {
        const QChar codeAsCharacter[] = {QChar(QChar::highSurrogate(code)), QChar(QChar::lowSurrogate(code))};
        if (text.endsWith(QString(codeAsCharacter, 2)))
            return {};
    }
    return text;
}

} // namespace

CString GetHotKeyName(uint16_t wHotKey)
{
    const unsigned vk = wHotKey >> 8;
    const unsigned modifiers = wHotKey & 0xFF;
    if (vk == 0)
        return {};
    CString name;
    if (modifiers & MOD_CONTROL)
        name += u"Control+";
    if (modifiers & MOD_SHIFT)
        name += u"Shift+";
    if (modifiers & MOD_ALT)
        name += u"Alt+";
    const QString text = KeyName(QtKeyFromVk(vk));
    if (text.isEmpty())
        return name + CString::Format(u"[%d]", vk);
    return name + FromQString(text);
}
