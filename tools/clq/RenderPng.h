#pragma once

#include <string>

class CProject;

// Draws the layout on a width x height surface as the editor draws it (no
// selection, no rubber band), or with trace as the trace overlay draws it,
// and writes it as a PNG with straight alpha. False after printing why.
bool RenderPng(const CProject& project, int width, int height, bool trace, const std::string& path);
