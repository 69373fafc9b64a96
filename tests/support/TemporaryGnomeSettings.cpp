/*
 * Builds a private GNOME settings store in a temporary folder and points the gsettings tool at it
 * through environment variables. The constructor writes the schema, compiles it and only then
 * changes the environment; any failed step returns early and leaves the object not ready. Tests
 * should therefore ask IsReady before they rely on Gsettings.
 */
#include "support/TemporaryGnomeSettings.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

// The keys of gnome-settings-daemon's media-keys schemas the program uses.
const char kSchemas[] = R"(<schemalist>
  <schema id="org.gnome.settings-daemon.plugins.media-keys" path="/org/gnome/settings-daemon/plugins/media-keys/">
    <key name="custom-keybindings" type="as"><default>[]</default></key>
  </schema>
  <schema id="org.gnome.settings-daemon.plugins.media-keys.custom-keybinding">
    <key name="name" type="s"><default>''</default></key>
    <key name="command" type="s"><default>''</default></key>
    <key name="binding" type="s"><default>''</default></key>
  </schema>
</schemalist>
)";

} // namespace

CTemporaryGnomeSettings::CTemporaryGnomeSettings()
{
    if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("glib-compile-schemas")).isEmpty())
        return;
    QFile schema(m_folder.filePath(QStringLiteral("test.gschema.xml")));
    // The array's closing zero byte is not part of the XML, hence one less.
    if (!schema.open(QIODevice::WriteOnly) || schema.write(kSchemas) != qint64(sizeof kSchemas - 1))
        return;
    // Flushes the text to disk before the compiler, another process, reads it.
    schema.close();
    if (QProcess::execute(QStringLiteral("glib-compile-schemas"), {m_folder.path()}) != 0)
        return;
    qputenv("GSETTINGS_SCHEMA_DIR", m_folder.path().toLocal8Bit());
    qputenv("GSETTINGS_BACKEND", "keyfile");
    qputenv("XDG_CONFIG_HOME", m_folder.filePath(QStringLiteral("config")).toLocal8Bit());
    m_bReady = true;
}

CTemporaryGnomeSettings::~CTemporaryGnomeSettings()
{
    qunsetenv("GSETTINGS_SCHEMA_DIR");
    qunsetenv("GSETTINGS_BACKEND");
}

QString CTemporaryGnomeSettings::Gsettings(const QStringList& arguments)
{
    // Given no environment of its own, the child inherits this process's, and with it the
    // variables set by the constructor.
    QProcess process;
    process.start(QStringLiteral("gsettings"), arguments);
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
