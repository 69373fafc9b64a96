#pragma once

#include "commands/Command.h"
#include "document/PictureAids.h"

#include <cstdint>
#include <vector>

// Which tracing aid a CCommandObjectAids sets.
enum class PictureAid { FlipH, FlipV, Locked, Opacity, View, Grid };

// Sets one tracing aid of some pictures to one value. Afterwards, and
// after undo and redo, the selection holds exactly those of them that are
// not locked: locked pictures cannot be selected.
class CCommandObjectAids : public CCommand {
public:
    // value: 0 or 1 for the flips and the lock, the percent for Opacity, a
    // PictureView for View, cells per side for Grid (clamped as when read).
    CCommandObjectAids(CProject* project, std::vector<int> indices, PictureAid aid, int32_t value)
        : CCommand(project), m_indices(std::move(indices)), m_aid(aid), m_nValue(value)
    {}

    // Declines when no picture is named or none would change.
    bool Execute() override;
    void Undo() override;
    void Redo() override;

    // The aid as one value, in the terms of the constructor.
    static int32_t GetAid(const CPictureAids& aids, PictureAid aid);
    static void SetAid(CPictureAids& aids, PictureAid aid, int32_t value);

    std::vector<int> m_indices;
    PictureAid m_aid;
    int32_t m_nValue;
    // The aids of each named picture before Execute.
    std::vector<CPictureAids> m_before;

private:
    void Apply();
    void SelectUnlocked();
};
