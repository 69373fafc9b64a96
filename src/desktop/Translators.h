#pragma once

#include <QList>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

// The user's languages in the order of preference, read as gettext reads
// them: the LANGUAGE list and then the messages locale (the first set of
// LC_ALL, LC_MESSAGES and LANG). A messages locale of C or POSIX, or none,
// overrides the list and gives {"C"}.
QStringList UserLanguages(const QString& lcAll, const QString& lcMessages, const QString& lang,
                          const QString& language);
// The same for this process's environment.
QStringList UserLanguages();

// The language of the program's texts for the user's languages: the first
// of them that is Japanese, the language the texts are written in, or has a
// translation; Japanese for the C locale; English (when translated) for a
// list that names neither, so that a desktop in any other language gets
// texts its user can read.
QLocale::Language ChooseUiLanguage(const QStringList& userLanguages, const QList<QLocale::Language>& translated);

// Installs, for its lifetime, the translation of the program's texts into
// the language chosen for the user's languages, and Qt's own texts (the
// buttons and file dialogs) in the same language. Needs an application
// object.
class CTranslators {
public:
    explicit CTranslators(const QStringList& userLanguages = UserLanguages());
    ~CTranslators();
    CTranslators(const CTranslators&) = delete;
    CTranslators& operator=(const CTranslators&) = delete;

    QLocale::Language Language() const { return m_language; }

private:
    QLocale::Language m_language = QLocale::Japanese;
    QTranslator m_program;
    QTranslator m_qt;
};
