#pragma once

#include "EndToEndInput.h"

#include <filesystem>

// The scenes of the end-to-end benchmark, as the render benchmark lays them
// out on a sheet of the screen's size, every third picture turned by 20
// degrees: "30" photos of 4000 x 3000 in a 6 x 5 grid, each shown at a
// quarter of the width and a third of the height; "300" pictures of
// 1200 x 900 in a 20 x 15 grid, each at 3/40 of the width and a ninth of the
// height. The picture in the middle of the stack is the one dragged.
struct CSceneKind {
    const char* name;
    const char* stem;
    int count;
    int pictureWidth;
    int pictureHeight;
    int columns;
    int rows;
    double widthShare;
    double heightShare;
};

extern const CSceneKind kPhotos;
extern const CSceneKind kPictures;

// Writes the scene's JPEG files into the folder unless they are there.
void MakePictures(const CSceneKind& kind, const std::filesystem::path& folder);
// Writes the scene laid out on a sheet of width x height as a layout file.
void WriteLayout(const CSceneKind& kind, const std::filesystem::path& folder, int width, int height,
                 const std::filesystem::path& layout);
std::filesystem::path PictureFile(const CSceneKind& kind, const std::filesystem::path& folder, int i);
// The middle picture's centre on a screen of width x height.
CPoint MiddleOf(const CSceneKind& kind, int width, int height);
// How much smaller than the file a picture is decoded to be shown (1, 2, 4
// or 8, as JPEG decodes): the least that still holds its shown size.
int DecodeScale(const CSceneKind& kind, int width, int height);
// The bytes of the scene's pictures decoded at that scale, and at full size.
double DecodedBytes(const CSceneKind& kind, int width, int height);
double FullSizeBytes(const CSceneKind& kind);
