#pragma once

#include <string>
#include <vector>

struct ToolResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the companion tool with the arguments (no shell involved).
ToolResult RunTool(const std::vector<std::string>& args);
