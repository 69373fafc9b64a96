#pragma once

#include "platform/String.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// Lets Qt's decoders make pictures as large as the program takes (Qt's own
// limit refuses those over 128 MB, an 8000 x 6000 photo among them); done
// once, before the first decoding.
void AllowLargePictures();

// A file read for decoding its picture. Only a regular file is read, and
// opened without waiting: a pipe or device named as a picture must never
// block the program. It is read whole, since the JPEG decoder given all of
// it at once decodes a fifth faster than fed in small pieces.
class CPictureFile {
public:
    // What tells two versions of a file apart.
    struct CIdentity {
        int64_t size = 0;
        int64_t modified = 0; // nanoseconds
        bool operator==(const CIdentity&) const = default;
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
    const CIdentity& GetIdentity() const { return m_identity; }
    // The picture's size from its header; invalid when the format tells it
    // only by decoding.
    QSize GetSize();
    // Whether the decoder can decode at 2^-level of the size by itself, for
    // level up to kMaxScaledLevel, doing less work than decoding all (JPEG).
    bool CanScale() const;
    // The whole picture, or for level > 0 (where CanScale) the picture scaled
    // by the decoder to 2^-level of its size, rounded up where that comes
    // out even and down otherwise. A null image when it does not decode.
    QImage Read(int level);

private:
    bool ReadAll(int fd, off_t size);

    // The bytes in pages of their own, given back when the file is done
    // with: freed through malloc, a few megabytes for each thread that
    // decodes would stay with the process for good.
    void* m_pPages = nullptr;
    size_t m_nPageBytes = 0;
    QByteArray m_data;
    QBuffer m_buffer;
    QImageReader m_reader;
    QByteArray m_format;
    CIdentity m_identity;
    bool m_bOpen = false;
};
