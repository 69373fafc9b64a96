#pragma once

#include <QList>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

// The language of the program's texts for the user's languages (in the
// order of QLocale::uiLanguages): the first of them that a translation
// exists for, unless Japanese, the language the texts are written in, or
// the C locale comes first; Japanese where none has a translation.
QLocale::Language ChooseUiLanguage(const QStringList& uiLanguages, const QList<QLocale::Language>& translated);

// Installs, for its lifetime, the translation of the program's texts into
// the language chosen for the locale, and Qt's own texts (the buttons and
// file dialogs) in the same language. Needs an application object.
class CTranslators {
public:
    explicit CTranslators(const QLocale& locale = QLocale::system());
    ~CTranslators();
    CTranslators(const CTranslators&) = delete;
    CTranslators& operator=(const CTranslators&) = delete;

    QLocale::Language Language() const { return m_language; }

private:
    QLocale::Language m_language = QLocale::Japanese;
    QTranslator m_program;
    QTranslator m_qt;
};
