/*
 * Keeps one table, under one mutex, of weak picture references by file identity and of the keys
 * being decoded. A decoding thread tries Find, takes a CClaim, tries Find again and calls Keep
 * before the claim ends, so that waiters then find its picture.
 */
#include "platform/PictureCache.h"

#include "platform/Picture.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

namespace {

// Weak, so that a picture goes when the last object showing it goes.
struct CEntries {
    std::mutex lock;
    std::map<CPictureCache::CKey, std::weak_ptr<const CPicture>> pictures;
    std::set<CPictureCache::CKey> claimed;
    std::condition_variable released;
};

CEntries& Entries()
{
    static CEntries entries;
    return entries;
}

} // namespace

CPictureCache::CClaim::CClaim(const CKey& key) : m_key(key)
{
    CEntries& entries = Entries();
    std::unique_lock lock(entries.lock);
    // Waiting gives up the mutex, so other keys go on; a thread claiming a key it already holds
    // would wait forever.
    entries.released.wait(lock, [&] { return !entries.claimed.contains(key); });
    entries.claimed.insert(key);
}

CPictureCache::CClaim::~CClaim()
{
    CEntries& entries = Entries();
    {
        std::lock_guard lock(entries.lock);
        entries.claimed.erase(m_key);
    }
    // Waiters for different keys share this condition: waking just one could pick a thread whose
    // key is still claimed.
    entries.released.notify_all();
}

std::shared_ptr<const CPicture> CPictureCache::Find(const CKey& key)
{
    CEntries& entries = Entries();
    std::lock_guard lock(entries.lock);
    const auto found = entries.pictures.find(key);
    // An expired entry gives null too.
    return found == entries.pictures.end() ? nullptr : found->second.lock();
}

std::shared_ptr<const CPicture> CPictureCache::Keep(const CKey& key, std::shared_ptr<const CPicture> picture)
{
    CEntries& entries = Entries();
    std::lock_guard lock(entries.lock);
    // Swept before the reference below is taken, which erasing its entry would leave dangling.
    std::erase_if(entries.pictures, [](const auto& entry) { return entry.second.expired(); });
    std::weak_ptr<const CPicture>& kept = entries.pictures[key];
    if (std::shared_ptr<const CPicture> earlier = kept.lock())
        return earlier;
    kept = picture;
    return picture;
}
