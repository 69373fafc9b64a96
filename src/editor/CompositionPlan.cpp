#include "editor/CompositionPlan.h"

CCompositionPlan CCompositionPlan::Of(const CLayerFacts& facts)
{
    CCompositionPlan plan;
    plan.below = facts.layers && facts.below;
    plan.above = facts.layers && facts.above;
    const bool shifted = facts.layers && facts.shifted;
    // The frames move with their layer while that layer holds what the
    // sheet shows of them.
    plan.framesLaid = shifted && facts.framesLayer && facts.framesHeld;
    plan.framesInMoved = plan.framesLaid && facts.framesInMoved;
    // A moving layer that holds the frames is laid only with them.
    plan.movedLaid = shifted && (plan.framesLaid || !facts.framesInMoved);
    // Everything between the layers is drawn, unless the moving layer shows
    // it.
    plan.liveFrom = plan.below ? facts.first : 0;
    plan.liveTo = plan.movedLaid ? plan.liveFrom : plan.above ? facts.last + 1 : facts.count;
    plan.drawsLive = !facts.layers || plan.liveTo > plan.liveFrom;
    return plan;
}

std::vector<CSource> CCompositionPlan::Sources(CPart part) const
{
    std::vector<CSource> sources;
    switch (part) {
    case CPart::Rest:
        sources.push_back(below ? CSource::BelowCopied : CSource::SheetDrawn);
        if (liveTo > liveFrom)
            sources.push_back(CSource::PicturesDrawn);
        if (movedLaid)
            sources.push_back(CSource::MovedBlended);
        if (above)
            sources.push_back(CSource::AboveBlended);
        break;
    case CPart::OpaqueMoved:
        if (movedLaid) {
            sources.push_back(CSource::MovedCopied);
            if (above)
                sources.push_back(CSource::AboveBlended);
        }
        break;
    case CPart::CoveredAbove:
        if (above)
            sources.push_back(CSource::AboveCopied);
        break;
    case CPart::Decoration: sources.push_back(framesLaid ? CSource::FramesBlended : CSource::DecorationDrawn); break;
    }
    return sources;
}
