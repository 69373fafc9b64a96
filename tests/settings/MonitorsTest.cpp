#include "settings/MonitorSource.h"
#include "settings/Monitors.h"
#include "settings/Struts.h"

#include <gtest/gtest.h>

#include <ostream>

static bool operator==(const Rect& a, const Rect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

static std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

class CFakeMonitorSource : public IMonitorSource {
public:
    explicit CFakeMonitorSource(std::vector<CMonitorGeometry> monitors) : m_monitors(std::move(monitors)) {}
    std::vector<CMonitorGeometry> GetMonitors() const override { return m_monitors; }

private:
    std::vector<CMonitorGeometry> m_monitors;
};

struct Entry {
    std::u16string name;
    Rect rc;
};

} // namespace

TEST(MonitorsTest, EntryZeroIsThePrimaryWorkAreaThenOneEntryPerMonitor)
{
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
         {{u"デフォルト", {0, 0, 1920, 1040}}, {u"1: 1024 x 768", {-1024, -100, 0, 640}}, {u"2: 1920 x 1080", {0, 0, 1920, 1040}}}},
        {"no primary named: the first",
         {{{0, 0, 800, 600}, {0, 20, 800, 600}, false}, {{800, 0, 1600, 600}, {800, 0, 1600, 600}, false}},
         {{u"デフォルト", {0, 20, 800, 600}}, {u"1: 800 x 600", {0, 20, 800, 600}}, {u"2: 800 x 600", {800, 0, 1600, 600}}}},
        {"no monitor at all", {}, {{u"デフォルト", {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMonitors monitors;
        monitors.Enumerate(CFakeMonitorSource(c.monitors));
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
    EXPECT_THROW(monitors.GetMonitor(0), CInvalidArgException);
    monitors.Enumerate(CFakeMonitorSource({{{0, 0, 1280, 720}, {0, 0, 1280, 688}, false}, {{1280, 0, 2304, 768}, {1280, 0, 2304, 768}, true}}));
    const struct {
        int index;
        std::u16string name;
    } cases[] = {{-1, u"デフォルト"}, {0, u"デフォルト"}, {1, u"1: 1280 x 720"}, {2, u"2: 1024 x 768"}, {3, u"デフォルト"}, {5, u"デフォルト"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(monitors.GetMonitor(c.index).m_strName.Str(), c.name);
    }
    EXPECT_EQ(monitors.GetMonitor(5).m_rcWork, (Rect{1280, 0, 2304, 768}));
}

// Panels' struts, as the X11 source reads them, taken off the monitors they
// touch. Root 2304 x 768: monitor A 1280 x 720 at 0,0 and B 1024 x 768 at 1280,0.
TEST(MonitorsTest, StrutsShrinkEveryMonitorTheyTouch)
{
    using Strut = std::array<uint32_t, 12>;
    const Rect a{0, 0, 1280, 720};
    const Rect b{1280, 0, 2304, 768};
    const struct {
        std::string name;
        std::vector<Strut> struts;
        Rect workA, workB;
    } cases[] = {
        {"none", {}, a, b},
        {"bottom panel on B", {{0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 1280, 2303}}, a, {1280, 0, 2304, 736}},
        {"short bottom panel at A's right end", {{0, 0, 0, 80, 0, 0, 0, 0, 0, 0, 1080, 1279}}, {0, 0, 1280, 688}, b},
        {"left panel on A", {{48, 0, 0, 0, 0, 719, 0, 0, 0, 0, 0, 0}}, {48, 0, 1280, 720}, b},
        {"right panel on B", {{0, 64, 0, 0, 0, 0, 100, 700, 0, 0, 0, 0}}, a, {1280, 0, 2240, 768}},
        {"top panel across both", {{0, 0, 24, 0, 0, 0, 0, 0, 0, 2303, 0, 0}}, {0, 24, 1280, 720}, {1280, 24, 2304, 768}},
        {"two panels on one edge: the larger", {{0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 1280, 1500}, {0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 2000, 2303}},
         a, {1280, 0, 2304, 728}},
        {"strut below A's bottom only", {{0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1279}}, a, b},
        {"strut larger than the screen", {{5000, 0, 0, 0, 0, 767, 0, 0, 0, 0, 0, 0}}, {1280, 0, 1280, 720}, {2304, 0, 2304, 768}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CReservedEdge> edges;
        for (const Strut& strut : c.struts) {
            const std::vector<CReservedEdge> reserved = ReservedEdgesOfStrut(strut, 2304, 768);
            edges.insert(edges.end(), reserved.begin(), reserved.end());
        }
        EXPECT_EQ(SubtractReservedEdges(a, edges), c.workA);
        EXPECT_EQ(SubtractReservedEdges(b, edges), c.workB);
    }
}
