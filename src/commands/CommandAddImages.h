#pragma once

#include "base/PointsAndRects.h"
#include "base/String.h"
#include "commands/Command.h"
#include "document/ImageObjects.h"
#include "document/PlacementGeometry.h"

#include <optional>
#include <vector>

// Adds several pictures in one step (a drop, a paste, a multiple choice in
// the file dialog): the first centred at a given layout point, each further
// one kCascadeStep layout units right and down from the one before, all on
// top and selected together. Given the window they arrive in, each is
// fitted into it where it lands (see PlaceArrived). Files that cannot be
// read are reported one by one and left out; the others are still added.
class CCommandAddImages : public CCommand {
public:
    static constexpr float kCascadeStep = 24.0f;

    CCommandAddImages(CProject* project, std::vector<CString> imagePaths, PointF firstCenter,
                      std::optional<CArrivalWindow> window = std::nullopt);

    // False when not one of the files could be read.
    bool Execute() override;
    void Undo() override;
    void Redo() override;

    std::vector<CString> m_imagePaths;
    PointF m_ptFirstCenter;
    std::optional<CArrivalWindow> m_window;
    // The added objects while they are out of the collection (after an
    // undo), bottom first.
    CImageObjects m_addedObjects;
    // How many objects the command added.
    int m_nAdded = 0;

private:
    // Appends the objects held to the collection and selects exactly them.
    void PutBack();
};
