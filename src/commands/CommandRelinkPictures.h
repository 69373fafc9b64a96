#pragma once

#include "base/String.h"
#include "commands/Command.h"

#include <memory>
#include <vector>

class CPicture;

// Points missing pictures at files found again: each named picture takes
// its new path and decoded picture, and undo gives every one of them back
// its old path, the moved copy found beside the layout and its placeholder,
// in one step.
class CCommandRelinkPictures : public CCommand {
public:
    struct CRelink {
        int index;
        CString path;
        std::shared_ptr<const CPicture> picture;
    };

    CCommandRelinkPictures(CProject* project, std::vector<CRelink> relinks)
        : CCommand(project), m_relinks(std::move(relinks))
    {}

    // Declines when no picture is named.
    bool Execute() override;
    void Undo() override;
    void Redo() override;

private:
    // Swaps each picture's link with the one kept here, so that the same
    // call applies and takes back.
    void Swap();

    std::vector<CRelink> m_relinks;
    // The moved copies found beside the layout, on the side not shown.
    std::vector<CString> m_foundPaths;
};
