#pragma once

#include "commands/Command.h"
#include "document/EmbeddedPicture.h"

#include <vector>

// Keeps the file bytes of some pictures inside the layout, or drops them.
// Files too large to keep, or that cannot be read, are named to the user
// and left as they are.
class CCommandObjectEmbed : public CCommand {
public:
    CCommandObjectEmbed(CProject* project, std::vector<int> indices, bool embed)
        : CCommand(project), m_indices(std::move(indices)), m_bEmbed(embed)
    {}

    // Declines when no picture would change.
    bool Execute() override;
    void Undo() override;
    void Redo() override;

    std::vector<int> m_indices;
    bool m_bEmbed;
    // The kept bytes of each named picture before and after Execute.
    std::vector<EmbeddedBytes> m_before;
    std::vector<EmbeddedBytes> m_after;

private:
    void Set(const std::vector<EmbeddedBytes>& bytes);
};
