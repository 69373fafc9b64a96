#include "desktop/Translators.h"

#include "base/Translation.h"
#include "platform/QtBridge.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QRegularExpression>

namespace {

// Where the build puts the compiled translations, calquemaker_<language>.qm,
// into the program's resources.
const QString kDirectory = QStringLiteral(":/i18n");
const QString kPrefix = QStringLiteral("calquemaker_");
const QString kC = QStringLiteral("C");

QList<QLocale::Language> TranslatedLanguages()
{
    QList<QLocale::Language> languages;
    const QStringList files = QDir(kDirectory).entryList({kPrefix + QStringLiteral("*.qm")}, QDir::Files);
    for (const QString& file : files)
        languages.append(QLocale(file.mid(kPrefix.size()).chopped(3)).language());
    return languages;
}

// A locale name without its codeset and modifier: "de_DE.UTF-8@euro" is
// "de_DE".
QString WithoutCodeset(const QString& name)
{
    const qsizetype end = name.indexOf(QRegularExpression(QStringLiteral("[.@]")));
    return end < 0 ? name : name.left(end);
}

QLocale::Language LanguageOf(const QString& name)
{
    const QString bare = WithoutCodeset(name);
    if (bare.isEmpty() || bare == kC || bare == QLatin1String("POSIX"))
        return QLocale::C;
    return QLocale(bare).language();
}

CString TranslateByQt(const char* context, const char* text)
{
    // Without an application object or a translation, Qt hands back the
    // text as it is.
    return FromQString(QCoreApplication::translate(context, text));
}

} // namespace

QStringList UserLanguages(const QString& lcAll, const QString& lcMessages, const QString& lang, const QString& language)
{
    const QString messages = !lcAll.isEmpty() ? lcAll : !lcMessages.isEmpty() ? lcMessages : lang;
    if (LanguageOf(messages) == QLocale::C)
        return {kC};
    return language.split(u':', Qt::SkipEmptyParts) << messages;
}

QStringList UserLanguages()
{
    const auto get = [](const char* name) { return qEnvironmentVariable(name); };
    return UserLanguages(get("LC_ALL"), get("LC_MESSAGES"), get("LANG"), get("LANGUAGE"));
}

QLocale::Language ChooseUiLanguage(const QStringList& userLanguages, const QList<QLocale::Language>& translated)
{
    for (const QString& name : userLanguages) {
        const QLocale::Language language = LanguageOf(name);
        if (language == QLocale::Japanese || language == QLocale::C)
            return QLocale::Japanese;
        if (translated.contains(language))
            return language;
    }
    if (userLanguages.isEmpty() || !translated.contains(QLocale::English))
        return QLocale::Japanese;
    return QLocale::English;
}

CTranslators::CTranslators(const QStringList& userLanguages)
    : m_language(ChooseUiLanguage(userLanguages, TranslatedLanguages()))
{
    // Kept after this object goes: Qt without translators gives the text
    // back unchanged.
    SetTextTranslator(TranslateByQt);
    if (m_language != QLocale::Japanese &&
        m_program.load(QLocale(m_language), QStringLiteral("calquemaker"), QStringLiteral("_"), kDirectory))
        QCoreApplication::installTranslator(&m_program);
    // Qt's own texts in the same language; under the C locale Qt's built-in
    // ones, as on the system the program was first written for.
    const bool c = !userLanguages.isEmpty() && LanguageOf(userLanguages.constFirst()) == QLocale::C;
    const QLocale qtLocale = c ? QLocale::c() : QLocale(m_language);
    if (m_qt.load(qtLocale, QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&m_qt);
}

CTranslators::~CTranslators()
{
    QCoreApplication::removeTranslator(&m_qt);
    QCoreApplication::removeTranslator(&m_program);
}
