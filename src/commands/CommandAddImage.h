#pragma once

#include "commands/Command.h"
#include "platform/String.h"

#include <memory>

class CImageObject;

// Adds a picture from a file at the layout origin, on top, as the only
// selected object.
class CCommandAddImage : public CCommand {
public:
    CCommandAddImage(CProject* project, const CString& imagePath);
    ~CCommandAddImage() override;

    bool Execute() override;
    void Undo() override;
    void Redo() override;

    CString m_strImagePath;
    // The added object while it is out of the collection (after an undo).
    std::unique_ptr<CImageObject> m_pObject;
};
