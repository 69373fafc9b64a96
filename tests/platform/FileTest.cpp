/*
 * Runs CFile against real files in a temporary folder and CMemFile against memory, checking
 * positions, lengths and failures. Failure shows in three ways: Open returns false and fills the
 * CFileException it is given, Read at the end returns a short or zero count, and a refused write
 * or seek throws. Written bytes may wait in a buffer, so a writer has to be closed before its
 * result can be read.
 */
#include "base/File.h"
#include "base/MemFile.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

TEST(FileTest, CreateTruncateSeekAndShortReads)
{
    TempDir dir;
    const CString path = PathString(dir / "a.bin");
    WriteBytes(dir / "a.bin", Bytes(100, 0xAA));
    {
        // The inner scope ends the writer before the same file is opened for reading below.
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
        EXPECT_EQ(file.GetLength(), 0u); // emptied
        file.Write("abcdef", 6);
        EXPECT_EQ(file.GetPosition(), 6u);
        // Writing in the middle replaces bytes and inserts none: X at offset 1 turns abcdef into
        // aXcdef, and the length stays 6.
        file.Seek(1, CFile::begin);
        file.Write("X", 1);
        EXPECT_EQ(file.SeekToEnd(), 6u);
    }
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeRead));
    EXPECT_EQ(file.GetLength(), 6u);
    // Zeroed so that the six bytes read are followed by a terminator, which EXPECT_STREQ needs.
    char buffer[10] = {};
    EXPECT_EQ(file.Read(buffer, 10), 6u);
    EXPECT_STREQ(buffer, "aXcdef");
    EXPECT_EQ(file.Read(buffer, 4), 0u);
    EXPECT_THROW(file.Write("x", 1), CFileException);
}

TEST(FileTest, OpenFailuresCarryTheirCause)
{
    TempDir dir;
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(PathString(dir / "missing"), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    // modeCreate makes a file but not the folders above it.
    EXPECT_FALSE(file.Open(PathString(dir / "no" / "such" / "x"), CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_FALSE(file.Open(PathString(dir.path()), CFile::modeRead, &error)); // a folder is no file
}

TEST(FileTest, ExclusiveOpenRefusesASecondExclusiveOpener)
{
    TempDir dir;
    const CString path = PathString(dir / "locked");
    CFile first;
    ASSERT_TRUE(first.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive));
    CFile second;
    CFileException error;
    // Both openers live in one process, so the lock has to hold between two CFile objects, even
    // when the second asks just to read.
    EXPECT_FALSE(second.Open(path, CFile::modeRead | CFile::shareExclusive, &error));
    EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
    first.Close();
    EXPECT_TRUE(second.Open(path, CFile::modeRead | CFile::shareExclusive));
}

TEST(FileTest, ErrorTextsNameTheFile)
{
    struct Case {
        CFileException::Cause cause;
        std::string text;
    };
    const Case cases[] = {
        {CFileException::endOfFile, "An attempt was made to access /x/a.clq past its end."},
        {CFileException::diskFull, "Disk full while accessing /x/a.clq."},
        {CFileException::accessDenied, "Access to /x/a.clq was denied."},
        {CFileException::sharingViolation, "A sharing violation occurred while accessing /x/a.clq."},
        {CFileException::hardIO, "A hardware I/O error was reported while accessing /x/a.clq."},
        {CFileException::badSeek, "Seek failed on /x/a.clq"},
        {CFileException::genericException, "An unknown error occurred while accessing /x/a.clq."},
    };
    for (const Case& c : cases) {
        CString text;
        ASSERT_TRUE(CFileException(c.cause, u"/x/a.clq").GetErrorMessage(text));
        EXPECT_EQ(text.ToUtf8(), c.text);
    }
    CString text;
    CMemoryException().GetErrorMessage(text);
    EXPECT_EQ(text.ToUtf8(), "Out of memory.");
}

TEST(FileTest, WritingToAFullDiskRaisesDiskFull)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "/dev/full is not available";
    CFile file;
    ASSERT_TRUE(file.Open(u"/dev/full", CFile::modeWrite | CFile::modeDevice));
    // The error may come from Write or from Close, so both stand in the try; FAIL is reached when
    // neither throws.
    try {
        // Written bytes wait in the buffer; at the latest Close writes them.
        file.Write("abc", 3);
        file.Close();
        FAIL() << "no error";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::diskFull);
        EXPECT_EQ(e.m_strFileName, CString(u"/dev/full"));
    }
}

TEST(MemFileTest, BehavesLikeADiskFile)
{
    CMemFile file;
    file.Write("hello", 5);
    file.Seek(0, CFile::begin);
    file.Write("J", 1);
    EXPECT_EQ(file.GetLength(), 5u);
    // Seeking beyond the five bytes is allowed and reading there gives nothing, while a position
    // before the start throws.
    file.Seek(10, CFile::begin);
    char buffer[4];
    EXPECT_EQ(file.Read(buffer, 4), 0u);
    // Two bytes before the end, a request for four comes back with two.
    file.Seek(-2, CFile::end);
    EXPECT_EQ(file.Read(buffer, 4), 2u);
    EXPECT_THROW(file.Seek(-1, CFile::begin), CFileException);
}
