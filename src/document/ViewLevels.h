#pragma once

#include <functional>
#include <vector>

class CMatrix;
class CProject;

// The full resolution of pictures decoded smaller (or for those too large
// to hold whole, the finer part shown), and the grey and line levels, that
// drawing the project through the view on a target of width x height (any,
// for 0 x 0) needs (see CImageObject::Draw), computed before the drawing.

// Computes every missing one now, spread over the cores.
void PrepareViewLevels(const CProject& project, const CMatrix& view, int width = 0, int height = 0);
// Tasks that compute the missing ones not yet claimed by an earlier call,
// each safe to run on any thread, also once its picture is gone. A picture
// that gets its full resolution may then want a view of it, which a later
// call finds.
std::vector<std::function<void()>> ClaimViewLevelTasks(const CProject& project, const CMatrix& view, int width = 0,
                                                       int height = 0);
// Lets every picture of the project go of the levels finer than drawing it
// through the view takes (see CPicture::LetGoFinerLevels), where it holds
// them from an earlier view; true when any went.
bool LetGoUnneededLevels(const CProject& project, const CMatrix& view);
