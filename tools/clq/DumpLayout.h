#pragma once

#include <string>

class CProject;

// The layout as one JSON object (UTF-8): view, path and pictures bottom first.
std::string DumpLayoutJson(const CProject& project);
