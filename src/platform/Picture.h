#pragma once

#include "platform/PictureViewLevels.h"
#include "platform/String.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A decoded picture (BMP, JPEG, PNG and the other formats Qt reads) with
// pre-scaled copies of it, so that drawing it small reads about as many
// pixels as it writes and filters them smoothly.
class CPicture {
public:
    // Decodes the file; null when it is not a readable picture or not a
    // regular file (a device or pipe named in a layout must not block us).
    // Safe to call on several threads at once.
    static std::unique_ptr<CPicture> FromFile(const CString& path);
    // Whether FromFile may find a picture there at all: a regular file.
    static bool MayHoldPicture(const CString& path);

    // Takes the decoded pixels as they are and makes the smaller copies.
    explicit CPicture(QImage image);
    CPicture(const CPicture&) = delete;
    CPicture& operator=(const CPicture&) = delete;

    unsigned GetWidth() const { return static_cast<unsigned>(m_image.width()); }
    unsigned GetHeight() const { return static_cast<unsigned>(m_image.height()); }
    // The full-size pixels, as decoded.
    const QImage& Image() const { return m_image; }

    // Level 0 is the picture itself; each further level halves the one
    // before (rounding up, 2 x 2 pixels averaged), down to a single pixel.
    // Together they add a third to the picture's pixels.
    int GetLevelCount() const { return 1 + static_cast<int>(m_levels.size()); }
    const QImage& GetLevel(int level) const { return level == 0 ? m_image : m_levels[static_cast<size_t>(level - 1)]; }
    // The smallest level that still holds at least scale of its pixels per
    // picture pixel in both directions, where scale is the number of target
    // pixels a picture pixel covers along the more stretched axis. Level k
    // stands for the whole picture as 2^-k of its width and height.
    int ChooseLevel(double scale) const;
    // The bytes held by the levels other than 0.
    size_t GetLevelBytes() const;

    // Distinct for every picture made during the run, so that a drawing
    // cache can tell pictures apart even when one reuses another's memory.
    uint64_t GetSerial() const { return m_serial; }

    // The grey and line views of the levels, computed when first needed.
    // Shared, so that a task computing one may outlive the picture.
    const std::shared_ptr<CPictureViewLevels>& GetViewLevels() const { return m_views; }

private:
    QImage m_image;
    std::vector<QImage> m_levels;
    uint64_t m_serial;
    std::shared_ptr<CPictureViewLevels> m_views;
};
