#pragma once

#include "base/String.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRect>
#include <QSize>
#include <QSizeF>

#include <cstdint>

// Lets Qt's decoders make pictures as large as the program takes (Qt's own
// limit refuses those over 128 MB, an 8000 x 6000 photo among them); done
// once, before the first decoding.
void AllowLargePictures();

// A file read for decoding its picture. Only a regular file is read, and
// opened without waiting: a pipe or device named as a picture must never
// block the program. Nothing is read on opening: the decoder reads what it
// needs through a small buffer, so that a huge file costs only what its
// picture does (the JPEG decoder is no slower fed that way than given all).
class CPictureFile {
public:
    // What tells one file and version apart from others, whatever the
    // spelling of the path that names it.
    struct CIdentity {
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = 0;
        int64_t modified = 0; // nanoseconds
        bool operator==(const CIdentity&) const = default;
        auto operator<=>(const CIdentity&) const = default;
    };
    // The finest level below the full size that the decoder can decode by
    // itself (see Read).
    static constexpr int kMaxScaledLevel = 3;

    explicit CPictureFile(const CString& path);
    CPictureFile(const CPictureFile&) = delete;
    CPictureFile& operator=(const CPictureFile&) = delete;
    ~CPictureFile();

    // False when the path names no regular file that could be read.
    bool IsOpen() const { return m_bOpen; }
    // Taken from the open file, so it describes the bytes that are read.
    const CIdentity& GetIdentity() const { return m_identity; }
    // The picture's upright size (see PictureReading.h) from its header;
    // invalid when the format tells it only by decoding.
    QSize GetSize();
    // Whether it is stored turned or flipped (see PictureReading.h).
    bool IsTurned();
    // Whether the decoder can decode at 2^-level of the size by itself, for
    // level up to kMaxScaledLevel, doing less work than decoding all (JPEG).
    bool CanScale();
    // The whole picture, upright and in sRGB, or for level > 0 (where
    // CanScale) the picture scaled by the decoder to 2^-level of its size,
    // rounded up where that comes out even and down otherwise. A null image
    // when it does not decode.
    QImage Read(int level);

    // Some of the picture at a level (see CPicture::ChooseLevel), upright
    // and in sRGB, in a level format, and which part of the level it is.
    struct CLevelPart {
        QImage pixels;
        QRect rect;
    };
    // Whether ReadLevel can decode the picture at a level without ever
    // holding it whole: PNG row by row (halved as the levels of the whole
    // are, see ReadPngLevel), JPEG through its decoder's scaling, then
    // halved, other formats whose decoder scales by itself.
    bool CanReadLevels();
    // Whether ReadLevel sums the level's pixels, four bytes a channel,
    // before it averages them (an interlaced PNG, see ReadPngLevel).
    bool SumsLevels();
    // The width and height, in ReadLevel's pixels, that the whole picture
    // covers at the level.
    QSizeF GetLevelExtent(int level);
    // The part of the level (in its upright pixels, a little larger where
    // the turn rounds; all of it when empty), decoded as CanReadLevels
    // says; null pixels when it does not decode so.
    CLevelPart ReadLevel(int level, const QRect& part);

private:
    // Sets the decoder up on the file, on first use.
    void Prepare();
    // The size that the decoder gives for level, up to kMaxScaledLevel, in
    // the stored orientation.
    QSize ScaledSize(int level);
    // The level, from a finer one that the decoder gives, halved the rest.
    QImage ReadScaledLevel(int level, const QRect& stored);

    CString m_strPath;
    // The descriptor the file reads from, closed here rather than by Qt, so
    // that a thread checker sees its number free for reuse.
    int m_fd = -1;
    QFile m_file;
    QImageReader m_reader;
    QByteArray m_format;
    CIdentity m_identity;
    bool m_bOpen = false;
    bool m_bPrepared = false;
};
