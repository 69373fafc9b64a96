#pragma once

#include <string>

class CProject;

// Keeps the file bytes of every picture inside the layout. False, keeping
// nothing, after telling which files are too large or cannot be read.
bool PackLayout(CProject& project);
// Writes the kept bytes of every picture as a file in the folder (made if
// need be), named after the picture's file name made safe and unique there,
// and points the picture at it instead. False after telling what failed.
bool UnpackLayout(CProject& project, const std::string& folder);
