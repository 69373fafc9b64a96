#include "platform/PictureDecoding.h"

#include "platform/Picture.h"
#include "platform/WorkerThreads.h"

void DecodePictures(const std::vector<CPictureToDecode>& pictures)
{
    ParallelFor(static_cast<int>(pictures.size()), [&](int index) {
        const CPictureToDecode& request = pictures[static_cast<size_t>(index)];
        // A picture that cannot be had, for want of memory too, is a missing
        // picture, as for any file that does not decode.
        try {
            *request.picture = CPicture::FromFile(*request.path);
        } catch (...) {
            request.picture->reset();
        }
    });
}
