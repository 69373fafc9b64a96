#pragma once

#include "platform/Picture.h"
#include "platform/String.h"

#include <future>
#include <memory>
#include <vector>

// Decodes the pictures a thread asks for on the worker threads while it
// goes on with other work, such as reading the rest of a layout. Each
// picture reaches its slot when the batch is finished, in the order asked,
// just as it would have been decoded there and then; until then the slot is
// null. Without a batch open on the thread, Decode decodes at once.
class CPictureBatch {
public:
    // Opens a batch on the calling thread (inside any batch open already).
    CPictureBatch();
    // Finishes the batch if that was not done.
    ~CPictureBatch();
    CPictureBatch(const CPictureBatch&) = delete;
    CPictureBatch& operator=(const CPictureBatch&) = delete;

    // Waits for every picture asked for and puts each into its slot; the
    // batch is closed then.
    void Finish();

    // slot = CPicture::FromFile(path), now or when the thread's batch is
    // finished; a later Decode for the same slot replaces this one.
    static void Decode(const CString& path, std::unique_ptr<CPicture>& slot);
    // The slot is about to go away: nothing may be put into it any more.
    static void Forget(const std::unique_ptr<CPicture>& slot);

private:
    struct CPending {
        std::unique_ptr<CPicture>* slot;
        std::future<std::unique_ptr<CPicture>> picture;
    };

    void Drop(const std::unique_ptr<CPicture>& slot);

    std::vector<CPending> m_pending;
    CPictureBatch* m_pOuter;
    bool m_bOpen = true;
};
