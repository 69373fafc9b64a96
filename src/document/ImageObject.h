#pragma once

#include "base/PointsAndRects.h"
#include "base/String.h"
#include "document/EmbeddedPicture.h"
#include "document/PictureAids.h"
#include "document/PictureCrop.h"
#include "layoutfile/ChunkSerializer.h"
#include "platform/Picture.h"
#include "platform/TextPicture.h"

#include <functional>
#include <memory>
#include <mutex>

class CGraphics;
class CMatrix;

// Tells the user that the picture named (a path, or what data came
// without one) could not be read.
void ReportPictureUnreadable(const CString& name);
// The picture of the file at its full resolution (where it is too large to
// hold whole, at the level shownLevel gives, see DecodePicture); when it
// cannot be had, tells the user why (unreadable, or refused for want of
// memory) and returns null.
std::shared_ptr<const CPicture>
DecodePictureOrReport(const CString& path, const std::function<int(unsigned width, unsigned height)>& shownLevel = {});

// One picture placed on the layout: where its centre lies, how large it is
// shown, how far it is turned, which file it shows, and the decoded picture.
class CImageObject : public CChunkSerializer {
public:
    CImageObject() = default;
    CImageObject(const CImageObject&) = delete;
    CImageObject& operator=(const CImageObject&) = delete;

    // Decodes the file (or shares the picture of it that other objects
    // show) and shows it at its pixel size. Reports a failure itself and
    // returns false; the object is then to be discarded. A picture too
    // large to hold whole is decoded at the level shownLevel gives.
    bool LoadFile(const CString& path, const std::function<int(unsigned width, unsigned height)>& shownLevel = {});

    // Prepends the object transform: turn by minus the angle, then move to
    // the centre.
    void ApplyTransform(CMatrix& matrix) const;
    // The nine handle points (0 to 7 clockwise from the top-left corner, 8
    // the rotate handle) in window space for the given view; the rotate
    // handle stands off the top edge by the decoration scale (see
    // EditGeometry.h) times FrameStyle::kRotateStem window pixels.
    void GetHandlePoints(const CMatrix& view, PointF points[9], float decorationScale = 1.0f) const;
    // Draws the picture, or its grey placeholder with the path, through the
    // view, with its aids (mirrored, at its opacity, in its view, under its
    // grid); leaves the object's transform as the world transform. A grey
    // or line view not computed yet for the level shown is stood in for
    // (see CGraphics::DrawImage); PrepareViewLevel computes it.
    void Draw(CGraphics& graphics, const CMatrix& view) const;
    // Draws the whole picture, crop or not, where its cropped-away parts lie
    // around the part shown, in its view and at its opacity, without a grid;
    // nothing for a missing picture.
    void DrawWhole(CGraphics& graphics, const CMatrix& view) const;
    // The level of the picture that Draw asks for through the view (see
    // CGraphics::ChooseDrawLevel); -1 when there is no picture. The same for
    // a picture of width x height pixels, before it is decoded.
    int GetDrawLevel(const CMatrix& view) const;
    int GetDrawLevel(const CMatrix& view, unsigned width, unsigned height) const;
    // The part of the picture (in its pixels) that Draw shows through the
    // view on a target of width x height; all of it for a target of 0 x 0.
    RectF GetShownPart(const CMatrix& view, int width, int height) const;
    // Whether Draw shows the picture in its view as it is meant to on a
    // target of width x height (any, for 0 x 0): true unless its full
    // resolution, the finer part shown of a picture too large to hold
    // whole, or a grey or line level still has to be computed.
    bool IsViewLevelReady(const CMatrix& view, int width = 0, int height = 0) const;

    void Write(CChunkFile& file) override;
    void ReadChunk(CChunkFile& file, uint16_t id, uint32_t size) override;

    PointF m_ptCenter{0.0f, 0.0f};
    SizeF m_size{0.0f, 0.0f};
    float m_fAngle = 0.0f;
    CString m_strPath;
    // Shared by every object that shows the same file, and never changed
    // but for getting its full resolution (see CPicture).
    std::shared_ptr<const CPicture> m_pImage;
    // The picture found beside the layout when m_strPath named no file
    // (see FindMovedPicture): decoded, and written in m_strPath's place.
    CString m_strFoundPath;
    CPictureAids m_aids;
    // The part of the picture shown (see CropGeometry.h); the whole picture
    // when not set.
    CPictureCrop m_crop;
    // The pixel size of the picture that a crop read from a layout file was
    // chosen in: what places the whole picture in the file while the
    // picture is missing.
    SizeF m_cropPictureSize{0.0f, 0.0f};
    // The file's bytes kept inside the layout, when the user asked for
    // that: what is drawn when the file is gone or changed.
    EmbeddedBytes m_pEmbedded;

private:
    // The pixel size of the picture that the crop is in.
    SizeF CropPictureSize() const;

    // The placeholder's path, drawn once for the size and resolution it was
    // last shown at, then drawn as a picture: cheap for many missing
    // pictures, and blended exactly like the pictures around it.
    struct CPathLabel {
        CString path;
        SizeF size;
        float scale = 0.0f;
        CTextPicture text;
    };
    const CTextPicture& PathLabel(float scale) const;

    mutable std::mutex m_labelLock;
    mutable CPathLabel m_label;
};
