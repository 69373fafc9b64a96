/*
 * Picks the language of the user interface and installs the matching translators. The compiled
 * files found in the resources say which languages exist, and the user's preferences are tried
 * against them in order. The program's own texts and Qt's are loaded separately, so either can be
 * missing without affecting the other.
 */
#include "platform/Translators.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>

namespace {

// Where the build puts the compiled translations, calquemaker_<language>.qm,
// into the program's resources.
const QString kDirectory = QStringLiteral(":/i18n");
const QString kPrefix = QStringLiteral("calquemaker_");

QList<QLocale::Language> TranslatedLanguages()
{
    QList<QLocale::Language> languages;
    const QStringList files = QDir(kDirectory).entryList({kPrefix + QStringLiteral("*.qm")}, QDir::Files);
    // Cuts the prefix and the three characters of ".qm": calquemaker_de.qm leaves "de", which
    // QLocale reads as German.
    for (const QString& file : files)
        languages.append(QLocale(file.mid(kPrefix.size()).chopped(3)).language());
    return languages;
}

} // namespace

QLocale::Language ChooseUiLanguage(const QStringList& uiLanguages, const QList<QLocale::Language>& translated)
{
    for (const QString& name : uiLanguages) {
        // Only the language counts, not the country: de-AT is served by a German translation.
        const QLocale::Language language = QLocale(name).language();
        // Ends the search even if a later language has a translation: ja-JP before de-DE gives
        // Japanese. QLocale turns a name it does not know into the C locale, so such a name ends
        // it too.
        if (language == QLocale::Japanese || language == QLocale::C)
            break;
        if (translated.contains(language))
            return language;
    }
    return QLocale::Japanese;
}

CTranslators::CTranslators(const QLocale& locale)
    : m_language(ChooseUiLanguage(locale.uiLanguages(), TranslatedLanguages()))
{
    if (m_language != QLocale::Japanese &&
        m_program.load(QLocale(m_language), QStringLiteral("calquemaker"), QStringLiteral("_"), kDirectory))
        QCoreApplication::installTranslator(&m_program);
    // With the Japanese texts, Qt's own follow the desktop's language, as on
    // the system the program was first written for.
    const QLocale qtLocale = m_language == QLocale::Japanese ? locale : QLocale(m_language);
    if (m_qt.load(qtLocale, QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&m_qt);
}

CTranslators::~CTranslators()
{
    // Either translator may not have been installed; removing it then does nothing but return
    // false.
    QCoreApplication::removeTranslator(&m_qt);
    QCoreApplication::removeTranslator(&m_program);
}
