/*
 * Draws a project without pictures and then with one picture, through the same view, and takes the
 * pixels that differ as what the picture draws. Each of them must lie in a rectangle of
 * CoveredRows, asked of a sheet state built for that view and size. The rectangles must also stay
 * within the picture's bounds and, for a clearly turned picture, sum to less than nine tenths of
 * their area, so that simply returning the bounds fails.
 */
#include "editor/SheetState.h"

#include "document/EditGeometry.h"
#include "document/Project.h"
#include "editor/LayoutRenderer.h"
#include "platform/Matrix.h"
#include "platform/Picture.h"
#include "platform/Surface.h"
#include "support/GuiApplication.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct CoveredCase {
    std::string name;
    PointF center;
    SizeF size;
    float angle;
    bool missing;
    uint32_t grid;
};

class CoveredRowsTest : public ::testing::TestWithParam<CoveredCase> {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
};

// Each call starts from a fresh surface and works out the view anew, so two results differ only by
// what the project holds. The check is an EXPECT because an ASSERT cannot stand in a function that
// returns a value.
CSurface Rendered(const CProject& project)
{
    CSurface surface;
    EXPECT_TRUE(surface.Create(kWidth, kHeight));
    CMatrix view;
    ApplyLayoutView(view, project, kWidth, kHeight);
    RenderLayout(surface, project, view, std::nullopt);
    return surface;
}

// Every pixel that the picture changes, anti-aliased edges, grid lines
// and a missing picture's path included, lies in one of its covered rows.
TEST_P(CoveredRowsTest, CoverEveryPixelThePictureDraws)
{
    const CoveredCase& c = GetParam();
    CProject project;
    // Drawn before the picture is added: this is the background that the later drawing is compared
    // with.
    const CSurface empty = Rendered(project);
    auto* object = new CImageObject;
    object->m_ptCenter = c.center;
    object->m_size = c.size;
    object->m_fAngle = c.angle;
    object->m_aids.nGrid = c.grid;
    if (c.missing) {
        object->m_strPath = u"C:\\missing\\picture.png";
    } else {
        QImage image(16, 12, QImage::Format_ARGB32);
        // The largest values are 15 * 16 = 240 for red and 11 * 20 = 220 for blue, so neither
        // spills into another channel.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, 0xFF000000u | static_cast<uint32_t>(x * 16) << 16 | static_cast<uint32_t>(y * 20));
        object->m_pImage = std::make_unique<CPicture>(image);
    }
    project.m_objects.Add(object);
    const CSurface drawn = Rendered(project);
    CMatrix view;
    ApplyLayoutView(view, project, kWidth, kHeight);
    const CSheetState state = CSheetState::Of(project, view, kWidth, kHeight, std::nullopt);
    const CPictureState& picture = state.pictures.at(0);
    const std::vector<Rect> rows = picture.CoveredRows();
    int64_t covered = 0;
    for (const Rect& r : rows) {
        // Right and bottom are exclusive, as in the pixel test below, so a row may end exactly on
        // the bounds' edge.
        EXPECT_TRUE(r.left >= picture.bounds.left && r.right <= picture.bounds.right && r.top >= picture.bounds.top &&
                    r.bottom <= picture.bounds.bottom);
        covered += static_cast<int64_t>(r.Width()) * r.Height();
    }
    int changed = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // A pixel painted in the colour already beneath it counts as unchanged and is not
            // checked.
            if (drawn.GetPixel(x, y) == empty.GetPixel(x, y))
                continue;
            ++changed;
            const bool inside = std::any_of(rows.begin(), rows.end(), [&](const Rect& r) {
                return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            });
            ASSERT_TRUE(inside) << x << "," << y;
        }
    }
    // With nothing drawn, the loop above would pass without testing a single pixel.
    EXPECT_GT(changed, 0);
    // Turned well away from a right angle, its corners leave a tenth of
    // its bounds out at least.
    const int64_t bounds = static_cast<int64_t>(picture.bounds.Width()) * picture.bounds.Height();
    // The sign and full quarter turns drop out: -33 gives 33 and 150 gives 60, which are checked,
    // while 7 and 89.5 are not.
    const float offRight = std::fmod(std::abs(c.angle), 90.0f);
    if (offRight >= 10.0f && offRight <= 80.0f) {
        EXPECT_LT(covered, bounds * 9 / 10);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, CoveredRowsTest,
    ::testing::Values(CoveredCase{"upright", {10.3f, -5.6f}, {120.0f, 80.0f}, 0.0f, false, 0},
                      CoveredCase{"turned a little", {-20.5f, 10.25f}, {150.0f, 90.0f}, 7.0f, false, 0},
                      CoveredCase{"turned", {0.0f, 0.0f}, {160.0f, 100.0f}, 20.0f, false, 0},
                      CoveredCase{"turned half a right angle", {15.7f, 3.3f}, {100.0f, 100.0f}, 45.0f, false, 0},
                      CoveredCase{"nearly upright on its side", {-3.1f, 7.9f}, {130.0f, 60.0f}, 89.5f, false, 0},
                      CoveredCase{"turned backwards", {30.0f, -20.0f}, {90.0f, 140.0f}, -33.0f, false, 0},
                      CoveredCase{"thin and steep", {0.5f, 0.5f}, {200.0f, 3.0f}, 60.0f, false, 0},
                      CoveredCase{"with a grid", {-10.0f, 5.0f}, {140.0f, 100.0f}, 25.0f, false, 4},
                      CoveredCase{"missing", {5.0f, -8.0f}, {140.0f, 90.0f}, 150.0f, true, 0},
                      CoveredCase{"reaching off the sheet", {150.0f, 100.0f}, {200.0f, 150.0f}, 30.0f, false, 0}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores: "turned a little" becomes
        // "turned_a_little". Names must still differ after that.
        std::string name = info.param.name;
        std::replace_if(
            name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
        return name;
    });

} // namespace
