#pragma once

#include "base/String.h"
#include "commands/Command.h"
#include "document/PlacementGeometry.h"

#include <memory>
#include <optional>

class CImageObject;

// Adds a picture from a file at the layout origin, on top, as the only
// selected object. Given the window it arrives in, it lands at the window's
// centre instead, fitted into the window (see PlaceArrived). Given a layout
// rectangle, it fills that rectangle, unturned.
class CCommandAddImage : public CCommand {
public:
    CCommandAddImage(CProject* project, const CString& imagePath, std::optional<CArrivalWindow> window = std::nullopt);
    CCommandAddImage(CProject* project, const CString& imagePath, const RectF& place);
    ~CCommandAddImage() override;

    bool Execute() override;
    void Undo() override;
    void Redo() override;

    CString m_strImagePath;
    std::optional<CArrivalWindow> m_window;
    std::optional<RectF> m_place;
    // The added object while it is out of the collection (after an undo).
    std::unique_ptr<CImageObject> m_pObject;
};
