#include "platform/PictureFile.h"

#include "platform/PictureHalving.h"
#include "platform/PictureReading.h"
#include "platform/PngRows.h"
#include "platform/QtBridge.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Qt refuses pictures over 128 MB decoded by default; a 12000 x 9000 scan
// needs about 430 MB. Stay bounded so that a forged header cannot ask for
// more than a large machine holds.
constexpr int kAllocationLimitMB = 4096;

} // namespace

void AllowLargePictures()
{
    static std::once_flag limitSet;
    std::call_once(limitSet, [] { QImageReader::setAllocationLimit(kAllocationLimitMB); });
}

CPictureFile::CPictureFile(const CString& path) : m_strPath(path)
{
    AllowLargePictures();
    if (path.IsEmpty())
        return;
    // Not blocking, so that opening a pipe that no one writes returns at
    // once; the kind and size are then told from the open file itself, not
    // from a name that could change meanwhile.
    const int fd = ::open(path.ToUtf8().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        !m_file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                  static_cast<int64_t>(info.st_size),
                  static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
    m_bOpen = true;
}

CPictureFile::~CPictureFile()
{
    m_reader.setDevice(nullptr);
    m_file.close();
    if (m_fd >= 0)
        ::close(m_fd);
}

void CPictureFile::Prepare()
{
    if (m_bPrepared)
        return;
    m_bPrepared = true;
    // As for a reader given the file's name: the extension's format where
    // its decoder takes the content, else the format the content tells
    // (which alone takes a TGA for a cursor), else the extension's.
    const QByteArray suffix = QFileInfo(ToQString(m_strPath)).suffix().toLower().toLatin1();
    QImageReader byName(&m_file, suffix);
    byName.setAutoDetectImageFormat(false);
    const bool named = !suffix.isEmpty() && byName.canRead();
    // Some decoders leave the file elsewhere when they refuse it.
    m_file.seek(0);
    m_format = named ? suffix : QImageReader::imageFormat(&m_file);
    if (m_format.isEmpty())
        m_format = suffix;
    m_reader.setDevice(&m_file);
    m_reader.setFormat(m_format);
    PrepareUpright(m_reader);
}

QSize CPictureFile::GetSize()
{
    if (!m_bOpen)
        return {};
    Prepare();
    return UprightSize(m_reader);
}

bool CPictureFile::IsTurned()
{
    if (!m_bOpen)
        return false;
    Prepare();
    return ::IsTurned(m_reader);
}

bool CPictureFile::CanScale()
{
    if (!m_bOpen)
        return false;
    Prepare();
    return m_format == "jpeg" || m_format == "jpg";
}

QImage CPictureFile::Read(int level)
{
    if (!m_bOpen)
        return {};
    Prepare();
    if (level > 0 && CanScale()) {
        // In the stored orientation, as the decoder scales before the turn.
        const QSize scaled = ScaledSize(level);
        if (scaled.isValid())
            m_reader.setScaledSize(scaled);
    }
    return ReadUpright(m_reader);
}

QSize CPictureFile::ScaledSize(int level)
{
    const QSize size = m_reader.size();
    const int divisor = 1 << std::clamp(level, 0, kMaxScaledLevel);
    if (!size.isValid() || divisor == 1)
        return size;
    // The decoder's own scaling gives a size rounded up; asked for one
    // that it does not give, it decodes larger and scales down after.
    // Where the size is not even, rounding down costs only that last
    // small step.
    const bool even = size.width() % divisor == 0 && size.height() % divisor == 0;
    return even ? size / divisor : QSize(std::max(1, size.width() / divisor), std::max(1, size.height() / divisor));
}

bool CPictureFile::CanReadLevels()
{
    if (!m_bOpen)
        return false;
    Prepare();
    return m_format == "png" || CanScale() || m_reader.supportsOption(QImageIOHandler::ScaledSize);
}

bool CPictureFile::SumsLevels()
{
    if (!CanReadLevels() || m_format != "png" || !m_file.seek(0))
        return false;
    return IsInterlacedPng(m_file);
}

QSizeF CPictureFile::GetLevelExtent(int level)
{
    if (!CanReadLevels())
        return {};
    const QImageIOHandler::Transformations turn = m_reader.transformation();
    const bool png = m_format == "png";
    // PNG halves from the whole; the others from what their decoder gives.
    const int scaled = png ? 0 : std::min(level, kMaxScaledLevel);
    const QSizeF extent = QSizeF(png ? m_reader.size() : ScaledSize(scaled)) * std::ldexp(1.0, scaled - level);
    return turn & QImageIOHandler::TransformationRotate90 ? extent.transposed() : extent;
}

QImage CPictureFile::ReadScaledLevel(int level, const QRect& stored)
{
    const int scaled = std::min(level, kMaxScaledLevel);
    const int halvings = level - scaled;
    m_reader.setScaledSize(ScaledSize(scaled));
    if (!stored.isEmpty()) {
        const QRect finer(stored.topLeft() * (1 << halvings), stored.size() * (1 << halvings));
        m_reader.setScaledClipRect(finer & QRect(QPoint(), ScaledSize(scaled)));
    }
    QImage image = ToLevelFormat(ReadUpright(m_reader));
    for (int i = 0; i < halvings && !image.isNull(); ++i)
        image = HalveImage(image);
    return image;
}

CPictureFile::CLevelPart CPictureFile::ReadLevel(int level, const QRect& part)
{
    if (!CanReadLevels())
        return {};
    // Decoded in the stored orientation, then turned, so that the halving
    // meets the same pixels as that of the whole.
    const QImageIOHandler::Transformations turn = m_reader.transformation();
    m_reader.setAutoTransform(false);
    const QSizeF extent = GetLevelExtent(level);
    const QSizeF storedExtent = turn & QImageIOHandler::TransformationRotate90 ? extent.transposed() : extent;
    const QTransform upright = UprightTransform(turn, storedExtent);
    const QRect storedBounds(0, 0, static_cast<int>(std::ceil(storedExtent.width())),
                             static_cast<int>(std::ceil(storedExtent.height())));
    const QRect stored =
        part.isEmpty() ? storedBounds : upright.inverted().mapRect(QRectF(part)).toAlignedRect() & storedBounds;
    QImage pixels;
    if (m_format == "png") {
        m_file.seek(0);
        pixels = ReadPngLevel(m_file, level, stored);
    } else {
        pixels = ReadScaledLevel(level, part.isEmpty() ? QRect() : stored);
    }
    if (pixels.isNull())
        return {};
    const QRect rect = upright.mapRect(QRectF(stored.topLeft(), QSizeF(pixels.size()))).toAlignedRect();
    return {TurnUpright(pixels, turn), rect};
}
