/*
 * Holds the translation files against the sources by running lupdate on a copy of each and
 * expecting no change. It then parses the messages and checks that each is finished, not empty,
 * and keeps the markers of its source text. A last test loads the English translation from the
 * resources and looks up two texts.
 */
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTranslator>
#include <QXmlStreamReader>

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Message {
    QString context;
    QString source;
    QString translation;
    QString type; // "unfinished", "vanished"...; empty when finished
};

// A file that cannot be opened reads as empty. ReadMessages then reports an XML error, so it does
// not pass unnoticed.
QByteArray ReadAll(const fs::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Walks the XML once. A context's name is kept for the messages after it; each message element
// adds a record, and the source and translation elements inside fill in the newest one.
std::vector<Message> ReadMessages(const fs::path& ts)
{
    std::vector<Message> messages;
    QXmlStreamReader xml(ReadAll(ts));
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            messages.push_back({context, {}, {}, {}});
        } else if (xml.name() == u"source" && !messages.empty()) {
            messages.back().source = xml.readElementText();
        } else if (xml.name() == u"translation" && !messages.empty()) {
            // The attributes must be read first: readElementText moves the reader on to the end of
            // the element.
            messages.back().type = xml.attributes().value(QStringLiteral("type")).toString();
            messages.back().translation = xml.readElementText();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return messages;
}

std::vector<fs::path> TsFiles()
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(CALQUE_SOURCE_DIR) / "resources" / "translations"))
        if (entry.path().extension() == ".ts")
            files.push_back(entry.path());
    return files;
}

// How often each piece that the program relies on occurs: printf
// arguments, the file dialogs' separators, menu shortcut columns and
// mnemonics (a single '&').
std::vector<qsizetype> Markers(const QString& text)
{
    // The '&' needs a character after it, so one at the very end of a text is not counted.
    static const QRegularExpression mnemonic(QStringLiteral("&[^&]"));
    // "Save(&S)\tCtrl+S" gives {0, 0, 1, 1}. Only the counts are compared, so a translation may
    // move the pieces around.
    return {text.count(QStringLiteral("%s")), text.count(QLatin1Char('|')), text.count(QLatin1Char('\t')),
            text.count(mnemonic)};
}

} // namespace

TEST(TranslationsTest, EveryTextOfTheSourcesHasAFinishedTranslation)
{
    const std::vector<fs::path> files = TsFiles();
    // With no files the loop below would check nothing and pass.
    ASSERT_FALSE(files.empty());
    TempDir dir;
    for (const fs::path& ts : files) {
        SCOPED_TRACE(ts.string());
        // lupdate over the same sources, with the same options as the build's
        // update_translations, changes nothing: no text is missing and none
        // is left over.
        const fs::path copy = dir / ts.filename();
        // lupdate rewrites the file it is given, so it gets a copy and the source tree stays as it
        // is.
        fs::copy_file(ts, copy, fs::copy_options::overwrite_existing);
        QStringList arguments = QStringLiteral(CALQUE_LUPDATE_OPTIONS).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // With the leading '@' lupdate reads the list of sources from that file.
        arguments << QStringLiteral("@" CALQUE_TRANSLATED_SOURCES) << QStringLiteral("-ts")
                  << QString::fromStdString(copy.string());
        QProcess lupdate;
        // Puts warnings from the error channel into the output searched below; lupdate can warn
        // and still exit with 0.
        lupdate.setProcessChannelMode(QProcess::MergedChannels);
        lupdate.start(QStringLiteral(CALQUE_LUPDATE), arguments);
        ASSERT_TRUE(lupdate.waitForFinished(120000));
        const QByteArray output = lupdate.readAll();
        EXPECT_EQ(lupdate.exitCode(), 0) << output.toStdString();
        EXPECT_FALSE(output.contains("warning")) << output.toStdString();
        EXPECT_EQ(ReadAll(copy), ReadAll(ts)) << "run the update_translations target: " << output.toStdString();

        const std::vector<Message> messages = ReadMessages(ts);
        EXPECT_FALSE(messages.empty());
        for (const Message& m : messages) {
            SCOPED_TRACE((m.context + QLatin1Char(' ') + m.source).toStdString());
            // A finished message has no type attribute, which reads as an empty string.
            EXPECT_EQ(m.type, QString());
            EXPECT_FALSE(m.translation.isEmpty());
            EXPECT_EQ(Markers(m.translation), Markers(m.source)) << m.translation.toStdString();
        }
    }
}

TEST(TranslationsTest, EnglishIsBuiltIntoTheResources)
{
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/i18n/calquemaker_en.qm")));
    EXPECT_EQ(english.language(), QStringLiteral("en"));
    // The lookup key is the class name as context with the Japanese source text; both must match
    // those in the sources exactly.
    EXPECT_EQ(english.translate("CControllerDlg", "終了"), QStringLiteral("Exit"));
    EXPECT_EQ(english.translate("CChunkFile", "ファイルの種類が異なります。"),
              QStringLiteral("The file is not a CalqueMaker layout."));
}
