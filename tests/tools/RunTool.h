#pragma once

#include <string>
#include <vector>

struct ToolResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the companion tool with the arguments (no shell involved), under the
// test's locale or the given LANG.
ToolResult RunTool(const std::vector<std::string>& args, const std::string& lang = {});

// The same under an address-space limit (ulimit -v) of the given KiB.
ToolResult RunToolLimited(const std::vector<std::string>& args, long kibibytes);
