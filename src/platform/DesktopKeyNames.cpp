/*
 * Writes a hotkey as text by putting the words for its modifiers, in a fixed order, before the X
 * keysym name of its key. Three of the functions differ only in the words they hand to
 * Combination; the KDE one builds a number from a Qt key instead.
 */
#include "platform/DesktopKeyNames.h"

#include "platform/VirtualKeys.h"

#include <xkbcommon/xkbcommon.h>

namespace {

// The names of Ctrl, Alt and Shift in this order, as one desktop writes them.
struct ModifierNames {
    const char* control;
    const char* alt;
    const char* shift;
};

// The X keysym's name of the unshifted key ("t", "F5", "space").
QString KeysymName(unsigned vk)
{
    const uint32_t keysym = KeysymFromVk(vk);
    char name[64] = {};
    // A key without a keysym or a name gives an empty string, which Combination passes on rather
    // than return modifiers with no key behind them.
    if (keysym == 0 || xkb_keysym_get_name(keysym, name, sizeof name) <= 0)
        return {};
    return QString::fromLatin1(name);
}

QString Combination(unsigned modifiers, unsigned vk, const ModifierNames& names)
{
    const QString key = KeysymName(vk);
    if (key.isEmpty())
        return {};
    QString combination;
    if (modifiers & MOD_CONTROL)
        combination += QLatin1String(names.control);
    if (modifiers & MOD_ALT)
        combination += QLatin1String(names.alt);
    if (modifiers & MOD_SHIFT)
        combination += QLatin1String(names.shift);
    return combination + key;
}

} // namespace

QString PortalTrigger(unsigned modifiers, unsigned vk)
{
    return Combination(modifiers, vk, {"CTRL+", "ALT+", "SHIFT+"});
}

QString SwayKeys(unsigned modifiers, unsigned vk)
{
    return Combination(modifiers, vk, {"Ctrl+", "Mod1+", "Shift+"});
}

QString GnomeAccelerator(unsigned modifiers, unsigned vk)
{
    return Combination(modifiers, vk, {"<Control>", "<Alt>", "<Shift>"});
}

int KGlobalAccelKey(unsigned modifiers, unsigned vk)
{
    const QKeyCombination key = QtKeyFromVk(vk);
    if (key.key() == Qt::Key_unknown)
        return 0;
    // Modifiers that QtKeyFromVk put on the key itself are kept, and those of the hotkey are added
    // to them.
    Qt::KeyboardModifiers held = key.keyboardModifiers();
    if (modifiers & MOD_CONTROL)
        held |= Qt::ControlModifier;
    if (modifiers & MOD_ALT)
        held |= Qt::AltModifier;
    if (modifiers & MOD_SHIFT)
        held |= Qt::ShiftModifier;
    return QKeyCombination(held, key.key()).toCombined();
}
