#pragma once

#include "platform/PictureFile.h"

#include <memory>
#include <string>

class CPicture;

// The pictures decoded from files while anything still shows them, by file:
// every object that shows the same version of a file shares one decoded
// copy. A file changed since (another size or modification time) is
// another entry.
class CPictureCache {
public:
    struct CKey {
        std::u16string path;
        CPictureFile::CIdentity identity;
        bool operator<(const CKey& other) const;
    };

    // The picture kept for the key, while something holds it; else null.
    static std::shared_ptr<const CPicture> Find(const CKey& key);
    // Keeps the picture for the key and returns it; where another one was
    // kept for it meanwhile, that one instead.
    static std::shared_ptr<const CPicture> Keep(const CKey& key, std::shared_ptr<const CPicture> picture);
};
