#include "platform/PictureFile.h"

#include "platform/QtBridge.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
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

CPictureFile::CPictureFile(const CString& path)
{
    AllowLargePictures();
    if (path.IsEmpty())
        return;
    // Not blocking, so that opening a pipe that no one writes returns at
    // once; the kind is then told from the open file itself, not from a
    // name that could change meanwhile.
    const int fd = ::open(path.ToUtf8().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return;
    struct stat info {};
    const bool read = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ReadAll(fd, info.st_size);
    ::close(fd);
    if (!read)
        return;
    m_identity = {static_cast<int64_t>(info.st_size),
                  static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
    m_buffer.setBuffer(&m_data);
    m_buffer.open(QIODevice::ReadOnly);
    // The content tells the format; the extension only where it cannot, as
    // for a reader given the file's name.
    m_format = QImageReader::imageFormat(&m_buffer);
    if (m_format.isEmpty())
        m_format = QFileInfo(ToQString(path)).suffix().toLower().toLatin1();
    m_reader.setDevice(&m_buffer);
    m_reader.setFormat(m_format);
    m_bOpen = true;
}

CPictureFile::~CPictureFile()
{
    m_reader.setDevice(nullptr);
    m_buffer.close();
    m_data.clear();
    if (m_pPages)
        ::munmap(m_pPages, m_nPageBytes);
}

bool CPictureFile::ReadAll(int fd, off_t size)
{
    if (size <= 0)
        return true;
    m_nPageBytes = static_cast<size_t>(size);
    void* pages = ::mmap(nullptr, m_nPageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        return false;
    m_pPages = pages;
    // A file cut short meanwhile gives what it still has.
    size_t done = 0;
    while (done < m_nPageBytes) {
        const ssize_t n = ::read(fd, static_cast<char*>(m_pPages) + done, m_nPageBytes - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    m_data = QByteArray::fromRawData(static_cast<const char*>(m_pPages), static_cast<qsizetype>(done));
    return true;
}

QSize CPictureFile::GetSize()
{
    return m_bOpen ? m_reader.size() : QSize();
}

bool CPictureFile::CanScale() const
{
    return m_bOpen && (m_format == "jpeg" || m_format == "jpg");
}

QImage CPictureFile::Read(int level)
{
    if (!m_bOpen)
        return {};
    if (level > 0 && CanScale()) {
        const QSize size = GetSize();
        const int divisor = 1 << std::min(level, kMaxScaledLevel);
        // The decoder's own scaling gives a size rounded up; asked for one
        // that it does not give, it decodes larger and scales down after.
        // Where the size is not even, rounding down costs only that last
        // small step.
        const bool even = size.width() % divisor == 0 && size.height() % divisor == 0;
        const QSize scaled =
            even ? size / divisor : QSize(std::max(1, size.width() / divisor), std::max(1, size.height() / divisor));
        if (size.isValid())
            m_reader.setScaledSize(scaled);
    }
    return m_reader.read();
}
