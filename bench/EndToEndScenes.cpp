/*
 * Lays out the two benchmark scenes and works out where and how large their pictures appear. The
 * layout file, the point to click and the decode sizes all come from the same CSceneKind shares
 * and grid, so a change there moves them together. Picture files are made once and reused by later
 * runs on the same folder.
 */
#include "EndToEndScenes.h"

#include "BenchPictures.h"
#include "document/Project.h"
#include "layoutfile/ChunkFile.h"
#include "platform/WorkerThreads.h"

#include <QString>

#include <cmath>
#include <string>

namespace fs = std::filesystem;

const CSceneKind kPhotos{"30", "photo", 30, 4000, 3000, 6, 5, 1.0 / 4.0, 1.0 / 3.0};
const CSceneKind kPictures{"300", "picture", 300, 1200, 900, 20, 15, 3.0 / 40.0, 1.0 / 9.0};

namespace {

// Index 14 of 30 is column 2, row 2; index 149 of 300 is column 9, row 7.
int Middle(const CSceneKind& kind)
{
    return kind.count / 2 - 1;
}

// Measured from the sheet's centre, as the layout stores it: column 2 of 6 at width 1920 gives 800
// - 960 = -160. MiddleOf adds the half width back for screen coordinates.
double ColumnCentre(const CSceneKind& kind, int i, int width)
{
    return (i % kind.columns + 0.5) * width / kind.columns - width / 2.0;
}

double RowCentre(const CSceneKind& kind, int i, int height)
{
    // The division of i by columns is meant to be whole: it gives the row.
    return (i / kind.columns + 0.5) * height / kind.rows - height / 2.0;
}

int Ceiling(int value, int scale)
{
    return (value + scale - 1) / scale;
}

} // namespace

fs::path PictureFile(const CSceneKind& kind, const fs::path& folder, int i)
{
    // The stem keeps both scenes apart in one folder, and the decode floor finds its photos by the
    // name photo*.jpg.
    return folder / (std::string(kind.stem) + std::to_string(i) + ".jpg");
}

void MakePictures(const CSceneKind& kind, const fs::path& folder)
{
    fs::create_directories(folder);
    ParallelFor(kind.count, [&](int i) {
        const fs::path file = PictureFile(kind, folder, i);
        // An existing file is kept whatever its size, so the folder must be emptied after changing
        // a kind's picture size. The index as seed makes the same picture in every run.
        if (!fs::exists(file))
            MakeGrainyPicture(kind.pictureWidth, kind.pictureHeight, static_cast<uint32_t>(i))
                .save(QString::fromStdString(file.string()), "JPG", 90);
    });
}

void WriteLayout(const CSceneKind& kind, const fs::path& folder, int width, int height, const fs::path& layout)
{
    CProject project;
    for (int i = 0; i < kind.count; ++i) {
        auto* object = new CImageObject;
        object->m_ptCenter = {static_cast<float>(ColumnCentre(kind, i, width)),
                              static_cast<float>(RowCentre(kind, i, height))};
        object->m_size = {static_cast<float>(width * kind.widthShare), static_cast<float>(height * kind.heightShare)};
        object->m_fAngle = i % 3 == 2 ? 20.0f : 0.0f;
        object->m_strPath = CString(PictureFile(kind, folder, i).u16string());
        project.m_objects.Add(object);
    }
    fs::create_directories(layout.parent_path());
    CChunkFile::Save(project, CString(layout.u16string()));
}

CPoint MiddleOf(const CSceneKind& kind, int width, int height)
{
    const int i = Middle(kind);
    return {static_cast<int>(std::lround(width / 2.0 + ColumnCentre(kind, i, width))),
            static_cast<int>(std::lround(height / 2.0 + RowCentre(kind, i, height)))};
}

int DecodeScale(const CSceneKind& kind, int width, int height)
{
    const double shownWidth = width * kind.widthShare;
    const double shownHeight = height * kind.heightShare;
    // Tries the smallest decode first. On 1920 x 1080 a photo shows at 480 x 360 and 1/8 gives 500
    // x 375, enough; a small picture shows at 144 x 120, where 1/8 gives only 150 x 113, so it
    // takes 1/4.
    int scale = 8;
    while (scale > 1 &&
           (Ceiling(kind.pictureWidth, scale) < shownWidth || Ceiling(kind.pictureHeight, scale) < shownHeight))
        scale /= 2;
    return scale;
}

double DecodedBytes(const CSceneKind& kind, int width, int height)
{
    const int scale = DecodeScale(kind, width, height);
    // Four bytes a pixel; starting with a double keeps the product out of int range limits.
    return 4.0 * kind.count * Ceiling(kind.pictureWidth, scale) * Ceiling(kind.pictureHeight, scale);
}

double FullSizeBytes(const CSceneKind& kind)
{
    return 4.0 * kind.count * kind.pictureWidth * kind.pictureHeight;
}
