#include "platform/PictureDecoding.h"

#include "platform/Picture.h"
#include "platform/PictureBudget.h"
#include "platform/PictureCache.h"
#include "platform/PictureFile.h"
#include "platform/PictureFullPixels.h"
#include "platform/PictureReading.h"
#include "platform/WorkerThreads.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <exception>
#include <future>
#include <map>
#include <new>
#include <optional>
#include <string>

namespace {

struct COutcome {
    std::shared_ptr<const CPicture> picture;
    bool outOfMemory = false;
};

// What the pixels of a picture of this size take with their levels: four
// bytes a pixel, a third more for the levels, and where it is turned
// upright, a second copy of the pixels while it turns. Corrected once they
// are made.
size_t ExpectedBytes(int64_t width, int64_t height, bool turned = false)
{
    const auto pixels = static_cast<size_t>(std::max<int64_t>(width, 1) * std::max<int64_t>(height, 1));
    return pixels * 16 / 3 + (turned ? pixels * 4 : 0);
}

// The file's own bytes pass through memory while they decode: they count
// against the budget until the picture is made, and a file larger than what
// is left of it is refused before anything is read.
std::optional<CPictureBudget::CShare> ReserveEncoded(const CPictureFile& file)
{
    return CPictureBudget::Reserve(static_cast<size_t>(std::max<int64_t>(file.GetIdentity().size, 0)));
}

// Decodes the whole picture later, from the same version of the file only.
CPicture::FullDecoder FullDecoderOf(const CString& path, const CPictureFile::CIdentity& identity)
{
    return [path, identity]() -> CPicture::CFullPixels {
        CPictureFile file(path);
        if (!file.IsOpen() || !(file.GetIdentity() == identity))
            return {};
        const std::optional<CPictureBudget::CShare> encoded = ReserveEncoded(file);
        if (!encoded)
            return {};
        const QSize size = file.GetSize();
        std::optional<CPictureBudget::CShare> share =
            CPictureBudget::Reserve(ExpectedBytes(size.width(), size.height(), file.IsTurned()));
        if (!share)
            return {};
        return {file.Read(0), std::move(*share)};
    };
}

// What decoding width x height pixels of a level takes beside them for a
// moment: where the decoder scales no further than
// CPictureFile::kMaxScaledLevel, the finer pixels it halves from; where the
// picture is turned, a second copy; where the level is summed first, the
// sums.
size_t PassingBytes(CPictureFile& file, int level, int64_t width, int64_t height)
{
    const auto pixels = static_cast<size_t>(std::max<int64_t>(width, 1) * std::max<int64_t>(height, 1));
    const int halved = std::max(0, level - CPictureFile::kMaxScaledLevel);
    const size_t finer = file.CanScale() && halved > 0 ? pixels << (2 * halved) : 0;
    constexpr size_t kSumBytes = 16;
    return finer * 4 + (file.IsTurned() ? pixels * 4 : 0) + (file.SumsLevels() ? pixels * kSumBytes : 0);
}

// Decodes parts of the picture at finer levels later, from the same version
// of the file only.
CPicture::PartDecoder PartDecoderOf(const CString& path, const CPictureFile::CIdentity& identity)
{
    return [path, identity](int level, const Rect& part) -> CPicture::CPartPixels {
        CPictureFile file(path);
        if (!file.IsOpen() || !(file.GetIdentity() == identity))
            return {};
        std::optional<CPictureBudget::CShare> share =
            CPictureBudget::Reserve(static_cast<size_t>(part.Width()) * static_cast<size_t>(part.Height()) * 4 +
                                    PassingBytes(file, level, part.Width(), part.Height()));
        if (!share)
            return {};
        CPictureFile::CLevelPart pixels =
            file.ReadLevel(level, QRect(part.left, part.top, part.Width(), part.Height()));
        if (pixels.pixels.isNull())
            return {};
        const QRect& r = pixels.rect;
        share->Resize(static_cast<size_t>(pixels.pixels.sizeInBytes()));
        return {std::move(pixels.pixels), Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}, std::move(*share)};
    };
}

// A picture too large to hold whole, decoded straight to the level it is
// shown at without ever holding it whole (its file's bytes are read
// through a small buffer too); its finer levels come in parts for what is
// shown. Refused, as memory not sufficing, where the level itself does not
// fit or the format cannot be decoded so.
COutcome DecodeReduced(CPictureFile& file, const CString& path, int level)
{
    const QSize size = file.GetSize();
    if (!file.CanReadLevels())
        return {nullptr, true};
    const QSizeF extent = file.GetLevelExtent(level);
    const auto width = static_cast<int64_t>(std::ceil(extent.width()));
    const auto height = static_cast<int64_t>(std::ceil(extent.height()));
    std::optional<CPictureBudget::CShare> share =
        CPictureBudget::Reserve(ExpectedBytes(width, height) + PassingBytes(file, level, width, height));
    if (!share)
        return {nullptr, true};
    CPictureFile::CLevelPart pixels = file.ReadLevel(level, QRect());
    if (pixels.pixels.isNull())
        return {nullptr, true};
    return {std::make_shared<const CPicture>(
        std::move(pixels.pixels), level, SizeF{static_cast<float>(extent.width()), static_cast<float>(extent.height())},
        static_cast<unsigned>(size.width()), static_cast<unsigned>(size.height()), std::move(*share),
        PartDecoderOf(path, file.GetIdentity()))};
}

// Whether the whole picture, with its levels, takes more than what is left
// of the budget.
bool TooLargeToHold(CPictureFile& file, const QSize& size)
{
    const size_t used = CPictureBudget::GetUsed();
    const size_t limit = CPictureBudget::GetLimit();
    const size_t bytes = ExpectedBytes(size.width(), size.height(), file.IsTurned()) +
                         static_cast<size_t>(std::max<int64_t>(file.GetIdentity().size, 0));
    return used > limit || bytes > limit - used;
}

// shownLevel: the level the picture is shown at; scaleAlways: whether a JPEG
// is decoded at it also when it could be held whole.
COutcome Decode(const CString& path, const std::function<int(unsigned, unsigned)>& shownLevel, bool scaleAlways)
{
    CPictureFile file(path);
    if (!file.IsOpen())
        return {};
    const CPictureCache::CKey key = file.GetIdentity();
    if (std::shared_ptr<const CPicture> shared = CPictureCache::Find(key))
        return {std::move(shared)};
    // The same file under another spelling of its path, decoded right now
    // by another thread, is waited for and shared.
    const CPictureCache::CClaim claim(key);
    if (std::shared_ptr<const CPicture> shared = CPictureCache::Find(key))
        return {std::move(shared)};
    const QSize size = file.GetSize();
    const auto shown = [&] {
        return shownLevel
                   ? std::max(0, shownLevel(static_cast<unsigned>(size.width()), static_cast<unsigned>(size.height())))
                   : 0;
    };
    if (size.isValid() && TooLargeToHold(file, size) && shown() > 0) {
        COutcome reduced = DecodeReduced(file, path, shown());
        if (reduced.picture)
            reduced.picture = CPictureCache::Keep(key, std::move(reduced.picture));
        return reduced;
    }
    const std::optional<CPictureBudget::CShare> encoded = ReserveEncoded(file);
    if (!encoded)
        return {nullptr, true};
    int level = 0;
    if (size.isValid() && file.CanScale() && scaleAlways)
        level = std::clamp(shown(), 0, CPictureFile::kMaxScaledLevel);
    // Held from before the decoding, so that pictures decoded at the same
    // time cannot together overrun the budget.
    std::optional<CPictureBudget::CShare> share;
    if (size.isValid()) {
        share = CPictureBudget::Reserve(ExpectedBytes(size.width() >> level, size.height() >> level, file.IsTurned()));
        if (!share)
            return {nullptr, true};
    }
    QImage image = file.Read(level);
    if (image.isNull())
        return {};
    if (!share) {
        share = CPictureBudget::Reserve(ExpectedBytes(image.width(), image.height()));
        if (!share)
            return {nullptr, true};
    }
    const unsigned width = static_cast<unsigned>(level > 0 ? size.width() : image.width());
    const unsigned height = static_cast<unsigned>(level > 0 ? size.height() : image.height());
    auto picture = std::make_shared<const CPicture>(std::move(image), level, width, height, std::move(*share),
                                                    level > 0 ? FullDecoderOf(path, key) : CPicture::FullDecoder());
    return {CPictureCache::Keep(key, std::move(picture))};
}

COutcome DecodeCatching(const CString& path, const std::function<int(unsigned, unsigned)>& shownLevel, bool scaleAlways)
{
    try {
        return Decode(path, shownLevel, scaleAlways);
    } catch (const std::bad_alloc&) {
        return {nullptr, true};
    } catch (...) {
        return {};
    }
}

// Runs body(0) ... body(count - 1) as ParallelFor does; given a progress,
// on the workers only, while the calling thread tells the progress how many
// calls have returned: at once, every few hundredths of a second and at the
// end. Once it has returned false, calls not yet begun are not made, and the
// result is false. Returns once no call runs any more.
bool RunWatched(int count, const DecodeProgress& progress, const std::function<void(int)>& body)
{
    if (!progress) {
        ParallelFor(count, body);
        return true;
    }
    const auto total = static_cast<size_t>(std::max(count, 0));
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    std::atomic<bool> stop{false};
    const auto take = [&] {
        while (!stop) {
            const size_t index = next.fetch_add(1);
            if (index >= total)
                return;
            body(static_cast<int>(index));
            ++done;
        }
    };
    std::exception_ptr failure;
    const auto ask = [&] {
        if (stop)
            return;
        try {
            if (!progress(done, total))
                stop = true;
        } catch (...) {
            failure = std::current_exception();
            stop = true;
        }
    };
    // Told before any call can return, so that a progress starts at none.
    ask();
    std::vector<std::future<void>> workers;
    try {
        const size_t helpers = std::min(static_cast<size_t>(WorkerCount()), total);
        for (size_t i = 0; i < helpers; ++i)
            workers.push_back(RunOnWorker(take));
    } catch (const std::bad_alloc&) {
        // The workers posted take all the calls between them.
    }
    if (workers.empty())
        take();
    // The workers use what this call holds: it returns only after them.
    for (std::future<void>& worker : workers) {
        while (worker.wait_for(kTickInterval) != std::future_status::ready)
            ask();
    }
    ask();
    if (failure)
        std::rethrow_exception(failure);
    return !stop;
}

std::optional<std::vector<CString>> DecodeWatchedOrNot(const std::vector<CPictureToDecode>& pictures,
                                                       const DecodeProgress& progress)
{
    // The places by path, in the order their paths first come.
    std::vector<std::vector<size_t>> files;
    std::map<std::u16string, size_t> fileOfPath;
    for (size_t i = 0; i < pictures.size(); ++i) {
        if (pictures[i].path->IsEmpty())
            continue;
        const auto [found, added] = fileOfPath.try_emplace(pictures[i].path->Str(), files.size());
        if (added)
            files.emplace_back();
        files[found->second].push_back(i);
    }
    std::vector<COutcome> outcomes(files.size());
    const bool decoded = RunWatched(static_cast<int>(files.size()), progress, [&](int index) {
        const std::vector<size_t>& places = files[static_cast<size_t>(index)];
        const auto finest = [&](unsigned width, unsigned height) {
            int level = INT_MAX;
            for (size_t place : places) {
                const auto& shown = pictures[place].shownLevel;
                level = std::min(level, shown ? shown(width, height) : 0);
            }
            return level;
        };
        outcomes[static_cast<size_t>(index)] = DecodeCatching(*pictures[places.front()].path, finest, true);
    });
    if (!decoded)
        return std::nullopt;
    std::vector<CString> refused;
    for (size_t i = 0; i < files.size(); ++i) {
        if (outcomes[i].outOfMemory)
            refused.push_back(*pictures[files[i].front()].path);
    }
    for (const CPictureToDecode& request : pictures)
        request.picture->reset();
    for (size_t i = 0; i < files.size(); ++i) {
        for (size_t place : files[i])
            *pictures[place].picture = outcomes[i].picture;
    }
    return refused;
}

} // namespace

std::vector<CString> DecodePictures(const std::vector<CPictureToDecode>& pictures)
{
    return *DecodeWatchedOrNot(pictures, {});
}

std::optional<std::vector<CString>> DecodePicturesWatched(const std::vector<CPictureToDecode>& pictures,
                                                          const DecodeProgress& progress)
{
    return DecodeWatchedOrNot(pictures, progress);
}

std::shared_ptr<const CPicture> DecodePicture(const CString& path, bool* outOfMemory,
                                              const std::function<int(unsigned, unsigned)>& shownLevel)
{
    COutcome outcome = DecodeCatching(path, shownLevel, false);
    if (outOfMemory)
        *outOfMemory = outcome.outOfMemory;
    return std::move(outcome.picture);
}

QImage DecodePictureData(const QByteArray& bytes)
{
    AllowLargePictures();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    PrepareUpright(reader);
    const QSize size = UprightSize(reader);
    // Held while it decodes; the picture added from it takes its own share.
    std::optional<CPictureBudget::CShare> share;
    if (size.isValid()) {
        share = CPictureBudget::Reserve(ExpectedBytes(size.width(), size.height(), IsTurned(reader)));
        if (!share)
            return {};
    }
    return ReadUpright(reader);
}

std::shared_ptr<const CPicture> DecodePictureBytes(const unsigned char* data, size_t size)
{
    QImage image =
        DecodePictureData(QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (image.isNull())
        return {};
    return std::make_shared<const CPicture>(std::move(image));
}
