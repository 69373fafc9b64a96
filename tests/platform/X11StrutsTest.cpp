#include "desktop/X11Struts.h"
#include "support/RectEquality.h"

#include <gtest/gtest.h>

#include <string>

// Panels' struts, as the X11 source reads them, taken off the monitors they
// touch. Root 2304 x 768: monitor A 1280 x 720 at 0,0 and B 1024 x 768 at 1280,0.
TEST(X11StrutsTest, StrutsShrinkEveryMonitorTheyTouch)
{
    using Strut = std::array<uint32_t, 12>;
    const Rect a{0, 0, 1280, 720};
    const Rect b{1280, 0, 2304, 768};
    const struct {
        std::string name;
        // Depths at left, right, top and bottom, then a start and an end along each in that order.
        // Ends are inclusive: 1280 to 2303 spans B.
        std::vector<Strut> struts;
        // Depth counts from the root's edge: 80 at the bottom reaches up to 768 - 80 = 688, so A,
        // which ends at 720, loses only 32.
        Rect workA, workB;
    } cases[] = {
        {"none", {}, a, b},
        {"bottom panel on B", {{0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 1280, 2303}}, a, {1280, 0, 2304, 736}},
        {"short bottom panel at A's right end", {{0, 0, 0, 80, 0, 0, 0, 0, 0, 0, 1080, 1279}}, {0, 0, 1280, 688}, b},
        {"left panel on A", {{48, 0, 0, 0, 0, 719, 0, 0, 0, 0, 0, 0}}, {48, 0, 1280, 720}, b},
        {"right panel on B", {{0, 64, 0, 0, 0, 0, 100, 700, 0, 0, 0, 0}}, a, {1280, 0, 2240, 768}},
        {"top panel across both",
         {{0, 0, 24, 0, 0, 0, 0, 0, 0, 2303, 0, 0}},
         {0, 24, 1280, 720},
         {1280, 24, 2304, 768}},
        {"two panels on one edge: the larger",
         {{0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 1280, 1500}, {0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 2000, 2303}},
         a,
         {1280, 0, 2304, 728}},
        {"strut below A's bottom only", {{0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1279}}, a, b},
        {"strut larger than the screen",
         {{5000, 0, 0, 0, 0, 767, 0, 0, 0, 0, 0, 0}},
         {1280, 0, 1280, 720},
         {2304, 0, 2304, 768}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One list for all panels of the case: two on one edge must take off 40, not 32 + 40.
        std::vector<CReservedEdge> edges;
        for (const Strut& strut : c.struts) {
            const std::vector<CReservedEdge> reserved = ReservedEdgesOfStrut(strut, 2304, 768);
            edges.insert(edges.end(), reserved.begin(), reserved.end());
        }
        EXPECT_EQ(SubtractReservedEdges(a, edges), c.workA);
        EXPECT_EQ(SubtractReservedEdges(b, edges), c.workB);
    }
}
