/*
 * Checks how CMonitors turns the monitors reported by a source into the list the user chooses
 * from. A fake source hands over fixed geometries, so no real screen is needed. Enumerate builds
 * entry zero from the primary monitor and then one entry per monitor in the source's order;
 * GetMonitor looks an entry up and falls back to entry zero.
 */
#include "desktop/MonitorSource.h"
#include "settings/Monitors.h"
#include "support/RectEquality.h"

#include <gtest/gtest.h>

namespace {

class CFakeMonitorSource : public IMonitorSource {
public:
    explicit CFakeMonitorSource(std::vector<CMonitorGeometry> monitors) : m_monitors(std::move(monitors)) {}
    std::vector<CMonitorGeometry> GetMonitors() const override { return m_monitors; }

private:
    std::vector<CMonitorGeometry> m_monitors;
};

// What one list entry should hold: the name shown and the work area.
struct Entry {
    std::u16string name;
    Rect rc;
};

} // namespace

TEST(MonitorsTest, EntryZeroIsThePrimaryWorkAreaThenOneEntryPerMonitor)
{
    // A geometry is the full area, the work area and the primary flag. The name takes its size
    // from the full area, while the entry's rectangle is the work area: 1280 x 720 with a panel
    // gives a bottom of 688. Sizes are differences of edges, so -1024..0 by -100..668 is 1024 x
    // 768.
    const struct {
        std::string name;
        std::vector<CMonitorGeometry> monitors;
        std::vector<Entry> expected;
    } cases[] = {
        {"one monitor with a bottom panel",
         {{{0, 0, 1280, 720}, {0, 0, 1280, 688}, true}},
         {{u"デフォルト", {0, 0, 1280, 688}}, {u"1: 1280 x 720", {0, 0, 1280, 688}}}},
        {"primary second, other one left of it",
         {{{-1024, -100, 0, 668}, {-1024, -100, 0, 640}, false}, {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true}},
         {{u"デフォルト", {0, 0, 1920, 1040}},
          {u"1: 1024 x 768", {-1024, -100, 0, 640}},
          {u"2: 1920 x 1080", {0, 0, 1920, 1040}}}},
        {"no primary named: the first",
         {{{0, 0, 800, 600}, {0, 20, 800, 600}, false}, {{800, 0, 1600, 600}, {800, 0, 1600, 600}, false}},
         {{u"デフォルト", {0, 20, 800, 600}},
          {u"1: 800 x 600", {0, 20, 800, 600}},
          {u"2: 800 x 600", {800, 0, 1600, 600}}}},
        {"no monitor at all", {}, {{u"デフォルト", {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMonitors monitors;
        monitors.Enumerate(CFakeMonitorSource(c.monitors));
        // Must stop the test on a mismatch, because the loop uses the list's size to index the
        // expected entries.
        ASSERT_EQ(monitors.m_arrMonitors.GetSize(), static_cast<int>(c.expected.size()));
        for (int i = 0; i < monitors.m_arrMonitors.GetSize(); ++i) {
            EXPECT_EQ(monitors.m_arrMonitors[i].m_strName.Str(), c.expected[static_cast<size_t>(i)].name);
            EXPECT_EQ(monitors.m_arrMonitors[i].m_rcWork, c.expected[static_cast<size_t>(i)].rc);
        }
    }
}

TEST(MonitorsTest, GetMonitorFallsBackToEntryZero)
{
    CMonitors monitors;
    // Before Enumerate there is not even an entry zero to fall back to, hence the exception.
    EXPECT_THROW(monitors.GetMonitor(0), CInvalidArgException);
    monitors.Enumerate(CFakeMonitorSource(
        {{{0, 0, 1280, 720}, {0, 0, 1280, 688}, false}, {{1280, 0, 2304, 768}, {1280, 0, 2304, 768}, true}}));
    // Two monitors make 1 and 2 valid; -1, 3 and 5 get entry zero.
    const struct {
        int index;
        std::u16string name;
    } cases[] = {{-1, u"デフォルト"},   {0, u"デフォルト"}, {1, u"1: 1280 x 720"},
                 {2, u"2: 1024 x 768"}, {3, u"デフォルト"}, {5, u"デフォルト"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(monitors.GetMonitor(c.index).m_strName.Str(), c.name);
    }
    // The primary is the second monitor here, so the fallback has its work area and not the first
    // one's.
    EXPECT_EQ(monitors.GetMonitor(5).m_rcWork, (Rect{1280, 0, 2304, 768}));
}
