/*
 * Maps each file version to a weak reference under one mutex, so that a live picture is shared but
 * not kept alive. The mutex is free between Find and Keep, so two threads may decode the same
 * file. Keep then gives both the copy that came first, if it still lives.
 */
#include "platform/PictureCache.h"

#include "platform/Picture.h"

#include <map>
#include <mutex>
#include <tuple>

namespace {

// Weak, so that a picture goes when the last object showing it goes.
struct CEntries {
    std::mutex lock;
    std::map<CPictureCache::CKey, std::weak_ptr<const CPicture>> pictures;
};

CEntries& Entries()
{
    static CEntries entries;
    return entries;
}

} // namespace

bool CPictureCache::CKey::operator<(const CKey& other) const
{
    return std::tie(path, identity.size, identity.modified) <
           std::tie(other.path, other.identity.size, other.identity.modified);
}

std::shared_ptr<const CPicture> CPictureCache::Find(const CKey& key)
{
    CEntries& entries = Entries();
    std::lock_guard lock(entries.lock);
    const auto found = entries.pictures.find(key);
    // An entry whose picture has gone stays until the next Keep, so lock() can give null as well.
    return found == entries.pictures.end() ? nullptr : found->second.lock();
}

std::shared_ptr<const CPicture> CPictureCache::Keep(const CKey& key, std::shared_ptr<const CPicture> picture)
{
    CEntries& entries = Entries();
    std::lock_guard lock(entries.lock);
    std::erase_if(entries.pictures, [](const auto& entry) { return entry.second.expired(); });
    std::weak_ptr<const CPicture>& kept = entries.pictures[key];
    if (std::shared_ptr<const CPicture> earlier = kept.lock())
        return earlier;
    kept = picture;
    return picture;
}
