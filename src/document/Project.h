#pragma once

#include "base/PointsAndRects.h"
#include "base/String.h"
#include "document/ImageObjects.h"
#include "document/Selection.h"
#include "layoutfile/ChunkSerializer.h"

#include <memory>

// One layout in memory: the pictures, the view settings saved with them, the
// selection and the path of the layout file. The root of a layout file.
class CProject : public CChunkSerializer {
public:
    CProject();
    CProject(const CProject&) = delete;
    CProject& operator=(const CProject&) = delete;
    ~CProject() override;

    CString GetTypeTag() const override { return u"CalqueMaker000"; }
    CString GetPathName() const { return m_strPathName; }
    void SetPathName(const CString& path) { m_strPathName = path; }
    // "無題" for a layout that has no file, otherwise the file name with its extension.
    CString GetTitle() const;

    void Write(CChunkFile& file) override;
    void ReadChunk(CChunkFile& file, uint16_t id, uint32_t size) override;

    PointF m_ptOffset{0.0f, 0.0f};
    int32_t m_nZoom = 100;
    CImageObjects m_objects;
    CSelection* m_pSelection;
    CString m_strPathName;
};
