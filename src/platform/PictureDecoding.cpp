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

COutcome Decode(const CString& path, const std::function<int(unsigned, unsigned)>& shownLevel)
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
    const std::optional<CPictureBudget::CShare> encoded = ReserveEncoded(file);
    if (!encoded)
        return {nullptr, true};
    const QSize size = file.GetSize();
    int level = 0;
    if (size.isValid() && file.CanScale() && shownLevel)
        level = std::clamp(shownLevel(static_cast<unsigned>(size.width()), static_cast<unsigned>(size.height())), 0,
                           CPictureFile::kMaxScaledLevel);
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

COutcome DecodeCatching(const CString& path, const std::function<int(unsigned, unsigned)>& shownLevel)
{
    try {
        return Decode(path, shownLevel);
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
        outcomes[static_cast<size_t>(index)] = DecodeCatching(*pictures[places.front()].path, finest);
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

std::shared_ptr<const CPicture> DecodePicture(const CString& path, bool* outOfMemory)
{
    COutcome outcome = DecodeCatching(path, {});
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
