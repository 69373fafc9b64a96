/*
 * Turns a loaded project into one line of JSON by appending to a single string, with no JSON
 * library. The layout's own fields come first, then one object per picture in the order of the
 * project's list. Small helpers format floats, pairs and text so that each piece is valid JSON by
 * itself; the main function adds the keys, commas and brackets. The project is only read.
 */
#include "DumpLayout.h"

#include "document/Project.h"

#include <cmath>
#include <cstdio>

namespace {

// Nine significant digits read back to the same 32-bit float. JSON has no
// NaN or infinity, so those print as null.
std::string Number(float value)
{
    if (!std::isfinite(value))
        return "null";
    char buffer[32];
    // For example, 0.1f prints as 0.100000001 and 2.0f as 2.
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    return buffer;
}

std::string Pair(float a, float b)
{
    // Each half is checked separately, so a NaN beside 2 gives [null,2].
    return "[" + Number(a) + "," + Number(b) + "]";
}

std::string Quoted(const CString& text)
{
    std::string out = "\"";
    // The byte must be unsigned: as a signed char, the 0xC3 that starts a UTF-8 "é" would be
    // negative, pass the test below 0x20 and be escaped as a control character.
    for (unsigned char c : text.ToUtf8()) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

const char* ViewName(PictureView view)
{
    switch (view) {
    case PictureView::Grey: return "grey";
    case PictureView::Lines: return "lines";
    default: return "normal";
    }
}

} // namespace

std::string DumpLayoutJson(const CProject& project)
{
    std::string out = "{\"offset\":" + Pair(project.m_ptOffset.X, project.m_ptOffset.Y);
    out += ",\"zoom\":" + std::to_string(project.m_nZoom);
    out += ",\"path\":" + Quoted(project.m_strPathName);
    out += ",\"objects\":[";
    for (int i = 0; i < project.m_objects.GetSize(); ++i) {
        // Entries are dereferenced unchecked, so the list must hold no null pointers.
        const CImageObject& object = *project.m_objects[i];
        if (i > 0)
            out += ",";
        out += "{\"center\":" + Pair(object.m_ptCenter.X, object.m_ptCenter.Y);
        out += ",\"size\":" + Pair(object.m_size.Width, object.m_size.Height);
        out += ",\"angle\":" + Number(object.m_fAngle);
        out += ",\"path\":" + Quoted(object.m_strPath);
        // The std::string makes + join text; two bare literals cannot be added.
        out += std::string(",\"image\":") + (object.m_pImage ? "true" : "false");
        out += ",\"pixels\":";
        if (object.m_pImage)
            out += "[" + std::to_string(object.m_pImage->GetWidth()) + "," +
                   std::to_string(object.m_pImage->GetHeight()) + "]";
        else
            out += "null";
        const CPictureAids& aids = object.m_aids;
        out += std::string(",\"flip\":[") + (aids.bFlipH ? "true" : "false") + "," + (aids.bFlipV ? "true" : "false") +
               "]";
        out += std::string(",\"locked\":") + (aids.bLocked ? "true" : "false");
        out += ",\"opacity\":" + std::to_string(aids.nOpacity);
        // ViewName returns fixed plain words, so they need quotes but no escaping.
        out += std::string(",\"view\":\"") + ViewName(aids.view) + "\"";
        out += ",\"grid\":" + std::to_string(aids.nGrid);
        // Only where set, so that the dump of a layout without crops stays.
        if (const CPictureCrop& crop = object.m_crop; crop.IsSet())
            out += ",\"crop\":[" + std::to_string(crop.nLeft) + "," + std::to_string(crop.nTop) + "," +
                   std::to_string(crop.nWidth) + "," + std::to_string(crop.nHeight) + "]";
        out += "}";
    }
    // An empty project ends in "objects":[]}.
    return out + "]}";
}
