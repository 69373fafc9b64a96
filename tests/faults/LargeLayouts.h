#pragma once

#include "document/Project.h"
#include "layoutfile/ChunkFile.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

// A layout whose file is about the given number of bytes: pictures that
// name a long missing path, so that saving it reads nothing.
inline std::unique_ptr<CProject> MakeProject(size_t bytes)
{
    auto project = std::make_unique<CProject>();
    const std::u16string path = u"/no/such/folder/" + std::u16string(100, u'p') + u".png";
    for (size_t size = 0; size < bytes; size += 2 * path.size() + 80) {
        auto* object = new CImageObject;
        object->m_strPath = path;
        object->m_size = {10, 20};
        project->m_objects.Add(object);
    }
    return project;
}

// Saves the layout at the path; the bytes written.
inline Bytes Saved(CProject& project, const std::filesystem::path& path)
{
    EXPECT_TRUE(CChunkFile::Save(project, PathString(path)));
    return ReadBytes(path);
}
