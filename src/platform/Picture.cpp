#include "platform/Picture.h"

#include <QImageReader>

#include <filesystem>
#include <system_error>

namespace {

// Qt refuses pictures over 128 MB decoded by default; a 12000 x 9000 scan
// needs about 430 MB. Stay bounded so that a forged header cannot ask for
// more than a large machine holds.
constexpr int kAllocationLimitMB = 4096;

} // namespace

std::unique_ptr<CPicture> CPicture::FromFile(const CString& path)
{
    if (path.IsEmpty())
        return nullptr;
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::path(path.ToUtf8()), error))
        return nullptr;
    QImageReader::setAllocationLimit(kAllocationLimitMB);
    QImageReader reader(QString::fromStdU16String(path.Str()));
    QImage image = reader.read();
    if (image.isNull())
        return nullptr;
    return std::make_unique<CPicture>(std::move(image));
}
