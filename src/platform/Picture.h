#pragma once

#include "base/PointsAndRects.h"
#include "platform/PictureBudget.h"
#include "platform/PictureViewLevels.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The pixels are Qt's, handed in and out by the drawing and decoding code;
// the layout only asks for sizes and levels.
class QImage;
class QSizeF;

// A picture's pixels at one resolution: its finest level, the levels that
// halve it, and their grey and line views. Never changed once made, so that
// it can be drawn from on any thread while it is held.
class CPictureLevels {
public:
    // finest: the pixels of level firstLevel, of which extent (in pixels)
    // shows the whole picture; share: what they hold of the budget, made to
    // fit them (an empty share stays empty).
    CPictureLevels(QImage finest, int firstLevel, QSizeF extent, CPictureBudget::CShare share);
    // The levels of finer from level on (within its levels): the same
    // pixels, extent and serial; share holds their bytes.
    CPictureLevels(const CPictureLevels& finer, int level, CPictureBudget::CShare share);
    CPictureLevels(const CPictureLevels&) = delete;
    CPictureLevels& operator=(const CPictureLevels&) = delete;
    ~CPictureLevels();

    int GetFirstLevel() const { return m_nFirstLevel; }
    int GetLastLevel() const;
    // Level k, from the first to the last, holds the picture at 2^-k of its
    // width and height; each one halves the one before (rounding up, 2 x 2
    // pixels averaged), down to a single pixel.
    const QImage& GetLevel(int level) const;
    // The width and height, in the level's pixels, that the whole picture
    // covers: where halving rounded a level up, a little less than it has.
    QSizeF GetExtent(int level) const;
    // The bytes held by the levels after the first.
    size_t GetLevelBytes() const;
    // Distinct for every set of levels made during the run, so that a
    // drawing cache can tell pixels apart even when new ones reuse the
    // memory of others.
    uint64_t GetSerial() const { return m_serial; }
    // The grey and line views of the levels, computed when first needed.
    // Shared, so that a task computing one may outlive the levels.
    const std::shared_ptr<CPictureViewLevels>& GetViewLevels() const { return m_views; }

private:
    std::vector<QImage> m_levels;
    int m_nFirstLevel;
    double m_extentWidth;
    double m_extentHeight;
    uint64_t m_serial;
    std::shared_ptr<CPictureViewLevels> m_views;
    CPictureBudget::CShare m_share;
};

// Some of a picture at a level finer than the picture holds whole: the
// part shown while zoom or size ask for it, decoded for that part only.
// Never changed once made, as the levels are.
class CPictureDetail {
public:
    // pixels: of the part rect of the level (in its pixels).
    CPictureDetail(QImage pixels, int level, Rect rect, CPictureBudget::CShare share);
    CPictureDetail(const CPictureDetail&) = delete;
    CPictureDetail& operator=(const CPictureDetail&) = delete;
    ~CPictureDetail();

    int GetLevel() const { return m_nLevel; }
    const Rect& GetRect() const { return m_rect; }
    const QImage& GetPixels() const;
    uint64_t GetSerial() const { return m_serial; }
    // The grey and line views of the part, computed when first needed.
    const std::shared_ptr<CPictureViewLevels>& GetViewLevels() const { return m_views; }
    // Whether it holds all of the part of the level (see LevelPartOf).
    bool Covers(int level, const Rect& part) const;

private:
    std::unique_ptr<QImage> m_pixels;
    int m_nLevel;
    Rect m_rect;
    uint64_t m_serial;
    std::shared_ptr<CPictureViewLevels> m_views;
    CPictureBudget::CShare m_share;
};

// The level's pixels under the part shown (in the picture's pixels) of a
// picture of width x height, whole pixels around it.
Rect LevelPartOf(int level, const RectF& shown, unsigned width, unsigned height);

// A decoded picture (BMP, JPEG, PNG and the other formats Qt reads) with
// pre-scaled copies of it, so that drawing it small reads about as many
// pixels as it writes and filters them smoothly. A picture decoded from a
// file may at first hold only its smaller levels, decoded at the size it is
// shown; it gets its full resolution once when asked, and is otherwise
// never changed, so that every object showing the file can share it.
class CPicture {
public:
    // The whole picture, and what its pixels hold of the budget; a null
    // image when it cannot be had (defined in PictureFullPixels.h).
    struct CFullPixels;
    using FullDecoder = std::function<CFullPixels()>;
    // A part of the picture at a level (in its pixels), and what it holds of
    // the budget; null pixels when it cannot be had (also in
    // PictureFullPixels.h).
    struct CPartPixels;
    using PartDecoder = std::function<CPartPixels(int level, const Rect& part)>;

    // Takes the decoded pixels as they are and makes the smaller copies.
    explicit CPicture(QImage image);
    // A picture of width x height decoded as the pixels of the given level,
    // with what they hold of the budget; full decodes the whole of it when
    // a finer level is asked for.
    CPicture(QImage pixels, int level, unsigned width, unsigned height, CPictureBudget::CShare share, FullDecoder full);
    // A picture too large to hold whole, decoded as the pixels of the
    // given level, of which extent (in pixels) shows the whole picture;
    // parts decodes the finer levels for the part shown when asked.
    CPicture(QImage pixels, int level, SizeF extent, unsigned width, unsigned height, CPictureBudget::CShare share,
             PartDecoder parts);
    CPicture(const CPicture&) = delete;
    CPicture& operator=(const CPicture&) = delete;
    ~CPicture();

    // The picture's size in pixels, whatever resolution it holds.
    unsigned GetWidth() const { return m_nWidth; }
    unsigned GetHeight() const { return m_nHeight; }
    bool HasAlphaChannel() const { return m_bAlpha; }

    // The levels held now; whoever draws holds them for as long as the
    // drawing takes, since the full resolution may replace them meanwhile.
    std::shared_ptr<const CPictureLevels> GetLevels() const;
    // Of the levels held now, for callers that keep no reference into them:
    // the finest pixels, the levels (see CPictureLevels) and their bytes.
    QImage Image() const;
    int GetLevelCount() const { return GetLevels()->GetLastLevel() + 1; }
    QImage GetLevel(int level) const;
    size_t GetLevelBytes() const { return GetLevels()->GetLevelBytes(); }
    // Changes with the levels and with the detail.
    uint64_t GetSerial() const;
    // The finer part held now, if any; held by whoever draws from it.
    std::shared_ptr<const CPictureDetail> GetDetail() const;

    // The smallest level that still holds at least scale of its pixels per
    // picture pixel in both directions, where scale is the number of target
    // pixels a picture pixel covers along the more stretched axis. Level k
    // stands for the whole picture as 2^-k of its width and height.
    int ChooseLevel(double scale) const { return ChooseLevel(scale, m_nWidth, m_nHeight); }
    // The same for a picture of width x height not decoded yet.
    static int ChooseLevel(double scale, unsigned width, unsigned height);
    // Whether drawing at the level shows pixels as fine as it asks for:
    // false while the full resolution that it needs is still to be decoded.
    bool HasLevel(int level) const;
    // The same for the part shown (in the picture's pixels): a picture too
    // large to hold whole has the finer levels for a part once its detail
    // covers it, or once decoding that part failed.
    bool HasLevel(int level, const RectF& shown) const;
    // True for the first caller only, who is then to compute the full
    // resolution (elsewhere, later); for callers that must not start it twice.
    bool ClaimFullResolution() const;
    // Decodes the full resolution unless that was done or tried; a thread
    // that asks while another decodes it waits for that one. When it cannot
    // be had, the picture keeps what it holds.
    void ComputeFullResolution() const;
    // What HasLevel(level, shown) asks for, as the two above: the full
    // resolution, or for a picture too large for it, the detail of the part
    // shown and some around it. A part asked for again while it decodes is
    // claimed once; a thread that asks while another decodes waits for it.
    bool ClaimFiner(int level, const RectF& shown) const;
    void ComputeFiner(int level, const RectF& shown) const;
    // For the caller of a claim: computes what was claimed last, which
    // may be a part asked for since (while the view moves, only the part it
    // shows last is decoded), unless that is there already.
    void ComputeClaimed() const;
    // Lets go of the levels finer than the level, down to the one the
    // picture was first decoded at, when it holds them from its full
    // resolution and could decode that again: for a view that no longer
    // draws them. The levels kept are the same pixels. True when any went.
    bool LetGoFinerLevels(int level) const;

private:
    unsigned m_nWidth;
    unsigned m_nHeight;
    bool m_bAlpha;
    // Changed once, when the full resolution replaces the smaller levels.
    mutable std::mutex m_lock;
    mutable std::shared_ptr<const CPictureLevels> m_levels;
    // The level the picture was first decoded at, which LetGoFinerLevels
    // keeps.
    int m_nDecodedLevel;
    mutable FullDecoder m_full;
    // Held while the full resolution decodes.
    mutable std::mutex m_fullLock;
    mutable std::atomic<bool> m_fullClaimed{false};
    mutable std::atomic<bool> m_fullDone{false};
    // For a picture too large to hold whole: the detail held, and guarded
    // by m_lock, the part claimed last and the one that failed last.
    PartDecoder m_parts;
    mutable std::shared_ptr<const CPictureDetail> m_detail;
    mutable int m_nClaimedLevel = -1;
    mutable Rect m_claimed;
    mutable int m_nFailedLevel = -1;
    mutable Rect m_failed;
    mutable std::mutex m_partDecoding;

    // Decodes the part (in the level's pixels) into the detail; m_partDecoding held.
    void DecodePart(int level, const Rect& need) const;
};
