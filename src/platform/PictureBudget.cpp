/*
 * Counts the bytes of all shares in one atomic counter. Reserve adds to it if the limit allows and
 * hands out a share, whose destructor takes its bytes off again. Resize does not look at the
 * limit, so the count may exceed it.
 */
#include "platform/PictureBudget.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

namespace {

size_t DefaultLimit()
{
    size_t memory = std::numeric_limits<size_t>::max();
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        memory = static_cast<size_t>(pages) * static_cast<size_t>(pageSize);
    // A limit on the address space (ulimit -v) or the data segment ends the
    // program's allocations long before physical memory does.
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            memory = std::min(memory, static_cast<size_t>(limit.rlim_cur));
    }
    return memory / 2;
}

std::atomic<size_t>& Limit()
{
    static std::atomic<size_t> limit{DefaultLimit()};
    return limit;
}

std::atomic<size_t> g_used{0};

} // namespace

CPictureBudget::CShare::CShare(CShare&& other) noexcept : m_bytes(other.m_bytes)
{
    // Otherwise both destructors would take the same bytes off the counter.
    other.m_bytes = 0;
}

CPictureBudget::CShare& CPictureBudget::CShare::operator=(CShare&& other) noexcept
{
    if (this != &other) {
        g_used.fetch_sub(m_bytes);
        m_bytes = other.m_bytes;
        other.m_bytes = 0;
    }
    return *this;
}

CPictureBudget::CShare::~CShare()
{
    g_used.fetch_sub(m_bytes);
}

void CPictureBudget::CShare::Resize(size_t bytes)
{
    // Added before the old amount comes off, so a concurrent Reserve may briefly see too much
    // held, but not too little.
    g_used.fetch_add(bytes);
    g_used.fetch_sub(m_bytes);
    m_bytes = bytes;
}

std::optional<CPictureBudget::CShare> CPictureBudget::Reserve(size_t bytes)
{
    const size_t limit = Limit().load();
    size_t used = g_used.load();
    do {
        // Subtracting avoids an overflow of used + bytes: with limit 100 and 70 used, 40 is
        // refused as 70 > 60. A failed exchange reloads used for another test.
        if (bytes > limit || used > limit - bytes)
            return std::nullopt;
    } while (!g_used.compare_exchange_weak(used, used + bytes));
    return CShare(bytes);
}

size_t CPictureBudget::GetUsed()
{
    return g_used.load();
}

size_t CPictureBudget::GetLimit()
{
    return Limit().load();
}

void CPictureBudget::SetLimit(size_t bytes)
{
    Limit().store(bytes);
}
