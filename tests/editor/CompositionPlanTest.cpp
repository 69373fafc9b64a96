// Which source supplies each part of a redrawn area for what is known of
// the drag layers; the pixels these plans give are checked against plain
// redraws by LayoutRenderCacheTest.
#include "editor/CompositionPlan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Feeds a table of layer facts to CCompositionPlan::Of, flattens each resulting plan to one line
// of text and compares that line with the one expected. Layers, WithFrames and NoLayers build the
// facts, the table pairs them with texts, and the parameterized test runs once per row. A single
// string comparison thus covers the laid layers, the live range and the sources with their order.
// The texts repeat the wording of Described and NameOf exactly, so a change of wording there has
// to be carried into the rows.
struct CPlanCase {
    std::string name;
    CLayerFacts facts;
    // What the plan says, as Described.
    std::string plan;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CPlanCase; a failure then shows the row's name.
void PrintTo(const CPlanCase& c, std::ostream* os)
{
    *os << c.name;
}

const char* NameOf(CSource source)
{
    // There is no default label, so a compiler can warn when a source is added without a name
    // here.
    switch (source) {
    case CSource::SheetDrawn: return "sheet drawn";
    case CSource::BelowCopied: return "below copied";
    case CSource::PicturesDrawn: return "pictures drawn";
    case CSource::MovedBlended: return "moved blended";
    case CSource::MovedCopied: return "moved copied";
    case CSource::AboveBlended: return "above blended";
    case CSource::AboveCopied: return "above copied";
    case CSource::FramesBlended: return "frames blended";
    case CSource::DecorationDrawn: return "decoration drawn";
    }
    return "?";
}

// The plan in a line: which layers are laid, which pictures drawn live
// (and whether over all cores), then each part's sources.
std::string Described(const CCompositionPlan& plan)
{
    std::string text = plan.movedLaid ? "moved laid" : "moved not laid";
    // framesInMoved is told only when the frames are laid; set without framesLaid, it leaves no
    // trace in the text.
    text += plan.framesLaid ? plan.framesInMoved ? ", frames laid (in moved)" : ", frames laid" : "";
    // liveTo is one past the last picture drawn: pictures 4 and 5 read 4..6, and 4..4 means none.
    text += "; live " + std::to_string(plan.liveFrom) + ".." + std::to_string(plan.liveTo) +
            (plan.drawsLive ? " on all cores" : " on few");
    const std::pair<CPart, const char*> parts[] = {{CPart::Rest, "rest"},
                                                   {CPart::OpaqueMoved, "opaque moved"},
                                                   {CPart::CoveredAbove, "covered above"},
                                                   {CPart::Decoration, "decoration"}};
    for (const auto& [part, name] : parts) {
        text += std::string("; ") + name + ":";
        // The first source follows the colon after a space, later ones after a comma; a part
        // without sources keeps its bare colon, as in "opaque moved:;".
        const char* separator = " ";
        for (CSource source : plan.Sources(part)) {
            text += std::string(separator) + NameOf(source);
            separator = ", ";
        }
    }
    return text;
}

// Facts of ten pictures, [first, last] of them moving.
CLayerFacts Layers(int first, int last, bool below, bool above, bool shifted)
{
    CLayerFacts facts;
    facts.layers = true;
    facts.count = 10;
    facts.first = first;
    facts.last = last;
    // below and above are taken as given, not worked out from the range: the rows pass below as
    // false when first is 0 and above as false when last is 9.
    facts.below = below;
    facts.above = above;
    facts.shifted = shifted;
    return facts;
}

// Works on its own copy of the facts, so a row can wrap it round Layers; held is false in the rows
// where the frames left their layer.
CLayerFacts WithFrames(CLayerFacts facts, bool held, bool inMoved)
{
    facts.framesLayer = true;
    facts.framesHeld = held;
    facts.framesInMoved = inMoved;
    return facts;
}

CLayerFacts NoLayers()
{
    CLayerFacts facts;
    facts.count = 10;
    return facts;
}

// When shifted is set the moving layer is normally laid and the live range is empty, 4..4 for
// pictures 4 and 5; otherwise they are drawn, 4..6. The exception is frames inside the moving
// layer that are not held: that layer is given up and pictures 7 to 9 are drawn as 7..10. Frames
// not held in a layer of their own cost only the decoration, and the moving layer stays laid.
const CPlanCase kCases[] = {
    {"no layers: everything drawn", NoLayers(),
     "moved not laid; live 0..10 on all cores; rest: sheet drawn, pictures drawn; opaque moved:; covered above:; "
     "decoration: decoration drawn"},
    {"a whole-pixel move between layers", Layers(4, 5, true, true, true),
     "moved laid; live 4..4 on few; rest: below copied, moved blended, above blended; opaque moved: moved copied, "
     "above blended; covered above: above copied; decoration: decoration drawn"},
    {"a resize between layers: the moving pictures drawn", Layers(4, 5, true, true, false),
     "moved not laid; live 4..6 on all cores; rest: below copied, pictures drawn, above blended; opaque moved:; "
     "covered above: above copied; decoration: decoration drawn"},
    {"moving the bottom pictures: the sheet drawn", Layers(0, 2, false, true, true),
     "moved laid; live 0..0 on few; rest: sheet drawn, moved blended, above blended; opaque moved: moved copied, above "
     "blended; covered above: above copied; decoration: decoration drawn"},
    {"moving the top pictures with their frames", WithFrames(Layers(7, 9, true, false, true), true, true),
     "moved laid, frames laid (in moved); live 7..7 on few; rest: below copied, moved blended; opaque moved: moved "
     "copied; covered above:; decoration: frames blended"},
    {"frames that left their layer take the moving layer along",
     WithFrames(Layers(7, 9, true, false, true), false, true),
     "moved not laid; live 7..10 on all cores; rest: below copied, pictures drawn; opaque moved:; covered above:; "
     "decoration: decoration drawn"},
    {"a frames layer beside pictures above", WithFrames(Layers(4, 7, true, true, true), true, false),
     "moved laid, frames laid; live 4..4 on few; rest: below copied, moved blended, above blended; opaque moved: moved "
     "copied, above blended; covered above: above copied; decoration: frames blended"},
    {"frames that left a layer beside pictures above are drawn",
     WithFrames(Layers(4, 7, true, true, true), false, false),
     "moved laid; live 4..4 on few; rest: below copied, moved blended, above blended; opaque moved: moved copied, "
     "above blended; covered above: above copied; decoration: decoration drawn"},
    {"frames not shifted are drawn", WithFrames(Layers(4, 7, true, true, false), true, false),
     "moved not laid; live 4..8 on all cores; rest: below copied, pictures drawn, above blended; opaque moved:; "
     "covered above: above copied; decoration: decoration drawn"},
    {"pictures scattered in the stack: all between drawn", Layers(2, 8, true, true, false),
     "moved not laid; live 2..9 on all cores; rest: below copied, pictures drawn, above blended; opaque moved:; "
     "covered above: above copied; decoration: decoration drawn"},
};

class CompositionPlanTest : public ::testing::TestWithParam<CPlanCase> {};

TEST_P(CompositionPlanTest, ChoosesTheSourceOfEveryPart)
{
    EXPECT_EQ(Described(CCompositionPlan::Of(GetParam().facts)), GetParam().plan);
}

INSTANTIATE_TEST_SUITE_P(Layers, CompositionPlanTest, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    // Test names take letters, digits and underscores, so "a whole-pixel move" becomes
    // "a_whole_pixel_move"; two rows must still differ after this. The cast is needed because
    // isalnum is undefined for negative char values.
    std::replace_if(
        name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
    return name;
});

} // namespace
