#pragma once

#include <filesystem>

// The program's folder in the user's runtime folder ($XDG_RUNTIME_DIR/
// CalqueMaker/, made when missing): private to the user, gone at logout.
// Empty when no runtime folder is set or it is not the user's own and
// private.
std::filesystem::path GetRuntimeFolder();
