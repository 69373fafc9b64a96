#pragma once

#include "platform/PictureFile.h"

#include <memory>

class CPicture;

// The pictures decoded from files while anything still shows them, by file:
// every object that shows the same version of a file, by whatever path,
// shares one decoded copy. A file changed since (another size or
// modification time) is another entry.
class CPictureCache {
public:
    using CKey = CPictureFile::CIdentity;

    // Held while one thread decodes the file of a key: another thread that
    // claims the same key waits for it, and then finds its picture.
    class CClaim {
    public:
        explicit CClaim(const CKey& key);
        CClaim(const CClaim&) = delete;
        CClaim& operator=(const CClaim&) = delete;
        ~CClaim();

    private:
        CKey m_key;
    };

    // The picture kept for the key, while something holds it; else null.
    static std::shared_ptr<const CPicture> Find(const CKey& key);
    // Keeps the picture for the key and returns it; where another one was
    // kept for it meanwhile, that one instead.
    static std::shared_ptr<const CPicture> Keep(const CKey& key, std::shared_ptr<const CPicture> picture);
};
