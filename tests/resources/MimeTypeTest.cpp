/*
 * Installs the layout file type into a private data folder and asks QMimeDatabase to recognise
 * files, first by name alone and then by content alone. The content tests write real files into a
 * temporary folder, one of them through CChunkFile::Save, so the type's rule is held against what
 * the program writes.
 */
#include "document/Project.h"
#include "layoutfile/ChunkFile.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QMimeDatabase>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

const QString kLayoutType = QStringLiteral("application/x-calquemaker-layout");

// The file type as installed, in this test's private data folder, before
// the MIME database is first used.
class MimeTypeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // XDG_DATA_HOME must be set by whoever runs the test; the path is built straight from it.
        const fs::path packages = fs::path(std::getenv("XDG_DATA_HOME")) / "mime" / "packages";
        fs::create_directories(packages);
        // Overwriting lets a folder left from an earlier run take the current definition.
        fs::copy_file(fs::path(CALQUE_SOURCE_DIR) / "resources" / "calquemaker-mime.xml", packages / "calquemaker.xml",
                      fs::copy_options::overwrite_existing);
    }

    QString ByContent(const fs::path& path)
    {
        // MatchContent leaves the file name out, so only the bytes decide.
        return QMimeDatabase()
            .mimeTypeForFile(QString::fromStdString(path.string()), QMimeDatabase::MatchContent)
            .name();
    }

    TempDir dir;
};

} // namespace

TEST_F(MimeTypeTest, LayoutFilesByTheirExtensionInAnyCase)
{
    const QMimeDatabase db;
    for (const char* name : {"plan.clq", "PLAN.CLQ", "Default.clq"})
        EXPECT_EQ(db.mimeTypeForFile(QString::fromLatin1(name), QMimeDatabase::MatchExtension).name(), kLayoutType)
            << name;
    // Only the last extension counts, so a .clq in the middle of the name is not enough.
    EXPECT_NE(db.mimeTypeForFile(QStringLiteral("plan.clq.txt"), QMimeDatabase::MatchExtension).name(), kLayoutType);
    const QMimeType type = db.mimeTypeForName(kLayoutType);
    EXPECT_EQ(type.iconName(), QStringLiteral("calquemaker"));
}

TEST_F(MimeTypeTest, LayoutFilesByTheirTypeTag)
{
    // A layout as the program writes it, under a name without extension.
    CProject project;
    ASSERT_TRUE(CChunkFile::Save(project, PathString(dir / "saved")));
    EXPECT_EQ(ByContent(dir / "saved"), kLayoutType);

    // The tag by itself suffices; nothing of the layout has to follow it.
    WriteBytes(dir / "tag-only", LayoutBytes().Tag().bytes());
    EXPECT_EQ(ByContent(dir / "tag-only"), kLayoutType);

    // Another tag, or the tag in 8-bit text, is something else.
    WriteBytes(dir / "other-version", LayoutBytes().Tag(u"CalqueMaker001").bytes());
    EXPECT_NE(ByContent(dir / "other-version"), kLayoutType);
    const char ascii[] = "CalqueMaker000CalqueMaker000";
    // The - 1 drops the terminating zero. The text stands twice to give 28 bytes, as many as 14
    // characters take in UTF-16.
    WriteBytes(dir / "ascii", Bytes(ascii, ascii + sizeof ascii - 1));
    EXPECT_NE(ByContent(dir / "ascii"), kLayoutType);
}
