#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// A program of the end-to-end benchmark, started on the given cores
// (taskset) with a private HOME and XDG folders under home, no session
// bus and the X display of the benchmark; ended by SIGTERM (SIGKILL after
// 15 s) when it goes.
class CProgram {
public:
    CProgram(const std::vector<std::string>& command, const std::string& cores, const std::filesystem::path& home);
    ~CProgram();
    CProgram(const CProgram&) = delete;
    CProgram& operator=(const CProgram&) = delete;

    // The resident size now, in bytes.
    double ResidentBytes() const;

private:
    pid_t m_pid = -1;
};

// Where a home's editor finds its Default layout.
std::filesystem::path DefaultLayoutOf(const std::filesystem::path& home);
