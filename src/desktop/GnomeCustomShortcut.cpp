/*
 * Reads and writes one custom shortcut by running gsettings and waiting for it, so each call
 * blocks its caller. A shortcut has two parts: an entry with name, command and binding, and its
 * path in GNOME's list of custom shortcuts. Set writes the entry before listing it, and Remove
 * unlists it before clearing it, so the list does not name a half-written entry of a new shortcut.
 * A failed read is kept apart from an empty list throughout, since writing back a list that could
 * not be read would drop the user's other shortcuts.
 */
#include "desktop/GnomeCustomShortcut.h"

#include "desktop/DesktopKeyNames.h"
#include "desktop/HotKeyService.h"
#include "desktop/ShortcutCommand.h"
#include "platform/QtBridge.h"

#include <QProcess>

namespace {

const QString kSchema = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
const QString kListKey = QStringLiteral("custom-keybindings");
const QString kEntryFolder = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/");
// gsettings answers at once; a hung settings backend must not hang the dialog.
constexpr int kGsettingsMs = 5000;

// Runs gsettings with the arguments (never through a shell); its output,
// nullopt when it failed.
std::optional<QString> Gsettings(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("gsettings"), arguments);
    // Also false when gsettings could not be started, for instance because it is not installed.
    if (!process.waitForFinished(kGsettingsMs)) {
        process.kill();
        // Waits for the killed process to end, since a QProcess must not be destroyed while it
        // still runs.
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Writes the text as a GVariant string: it's becomes 'it\'s'. Backslashes are doubled first; the
// other way round, those added before quotes would be doubled too.
QString Quoted(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

} // namespace

CGnomeCustomShortcut::CGnomeCustomShortcut(QString program, int id) : m_program(std::move(program)), m_nId(id) {}

QString CGnomeCustomShortcut::EntryPath() const
{
    // The menu hotkey's entry keeps the name it always had.
    const STraceShortcut* shortcut = FindTraceShortcut(m_nId);
    // The toggle action's entry ends in "calquemaker-toggle/", the menu hotkey's in
    // "calquemaker/".
    return kEntryFolder + QStringLiteral("calquemaker") +
           (shortcut ? QLatin1Char('-') + QLatin1String(shortcut->action) : QString()) + QLatin1Char('/');
}

// The schema is relocatable, so gsettings needs the path after a colon to know which entry is
// meant.
QString CGnomeCustomShortcut::Entry() const
{
    return kSchema + QStringLiteral(".custom-keybinding:") + EntryPath();
}

bool CGnomeCustomShortcut::IsGnomeSession()
{
    // The variable can list several names, as in "ubuntu:GNOME".
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'));
    return desktops.contains(QLatin1String("GNOME"), Qt::CaseInsensitive);
}

// Collects what stands between quotes and skips everything else, so "@as []" gives an empty list
// and a lone 'x' a list of one. A string ends only at the kind of quote that opened it, which lets
// "it's" through whole; one that is never closed is dropped.
QStringList CGnomeCustomShortcut::ParseStrings(const QString& text)
{
    QStringList strings;
    QString current;
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quote.isNull()) {
            if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
                quote = c;
        } else if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            current += text.at(++i);
        } else if (c == quote) {
            strings.push_back(current);
            current.clear();
            quote = QChar();
        } else {
            current += c;
        }
    }
    return strings;
}

QString CGnomeCustomShortcut::FormatStrings(const QStringList& strings)
{
    // A bare [] does not tell its element type, so the type is written out.
    if (strings.isEmpty())
        return QStringLiteral("@as []");
    QStringList quoted;
    for (const QString& string : strings)
        quoted.push_back(Quoted(string));
    return QLatin1Char('[') + quoted.join(QLatin1String(", ")) + QLatin1Char(']');
}

std::optional<QStringList> CGnomeCustomShortcut::Paths() const
{
    const std::optional<QString> list = Gsettings({QStringLiteral("get"), kSchema, kListKey});
    if (!list)
        return std::nullopt;
    return ParseStrings(*list);
}

std::optional<QString> CGnomeCustomShortcut::Binding() const
{
    const std::optional<QStringList> paths = Paths();
    if (!paths)
        return std::nullopt;
    // An entry that is not listed is inactive, even if its keys still hold values.
    if (!paths->contains(EntryPath()))
        return QString();
    const std::optional<QString> binding = Gsettings({QStringLiteral("get"), Entry(), QStringLiteral("binding")});
    if (!binding)
        return std::nullopt;
    const QStringList value = ParseStrings(*binding);
    return value.isEmpty() ? QString() : value.first();
}

bool CGnomeCustomShortcut::Set(unsigned modifiers, unsigned vk) const
{
    // An id the program has no command line for has no entry either.
    if (ShortcutArguments(m_nId).isEmpty())
        return false;
    if (vk == 0)
        return Remove();
    const QString binding = GnomeAccelerator(modifiers, vk);
    if (binding.isEmpty() || !WriteEntry(binding))
        return false;
    // The entry is complete before GNOME's list names it.
    std::optional<QStringList> paths = Paths();
    if (!paths)
        return false;
    // Already listed: rewriting the entry was the whole update, and adding the path again would
    // list it twice.
    if (paths->contains(EntryPath()))
        return true;
    paths->push_back(EntryPath());
    return Gsettings({QStringLiteral("set"), kSchema, kListKey, FormatStrings(*paths)}).has_value();
}

// Stops at the first key that fails; those written before it keep their new values.
bool CGnomeCustomShortcut::WriteEntry(const QString& binding) const
{
    const QString command = ShortcutCommand(m_program, ShortcutArguments(m_nId));
    if (command.isEmpty())
        return false;
    const std::pair<const char*, QString> keys[] = {
        {"name", QStringLiteral("CalqueMaker ") + ToQString(HotKeyDescription(m_nId))},
        {"command", command},
        {"binding", binding},
    };
    for (const auto& [key, value] : keys)
        if (!Gsettings({QStringLiteral("set"), Entry(), QLatin1String(key), Quoted(value)}))
            return false;
    return true;
}

bool CGnomeCustomShortcut::Remove() const
{
    std::optional<QStringList> paths = Paths();
    if (!paths)
        return false;
    // The list is written only if the path was in it. The reset below runs either way, which also
    // clears an entry that was written but never listed.
    if (paths->removeAll(EntryPath()) != 0 &&
        !Gsettings({QStringLiteral("set"), kSchema, kListKey, FormatStrings(*paths)}))
        return false;
    return Gsettings({QStringLiteral("reset-recursively"), Entry()}).has_value();
}
