#pragma once

#include "base/PointsAndRects.h"
#include "commands/Command.h"
#include "document/PictureCrop.h"

class CImageObject;

// Shows another part of one picture (not set: the whole picture) with the
// pixels kept where they are on the sheet: the crop, size and centre change
// together, and undo gives back all three.
class CCommandCropPicture : public CCommand {
public:
    CCommandCropPicture(CProject* project, int index, const CPictureCrop& crop)
        : CCommand(project), m_nIndex(index), m_crop(crop)
    {}

    // Declines when the picture is missing or would show the part it shows.
    bool Execute() override;
    void Undo() override;
    void Redo() override;

private:
    struct CState {
        CPictureCrop crop;
        PointF center;
        SizeF size;
    };
    static void Restore(CImageObject& object, const CState& state);
    // Restores the state and selects the picture.
    void Put(const CState& state);

    int m_nIndex;
    CPictureCrop m_crop;
    CState m_before{};
    CState m_after{};
};
