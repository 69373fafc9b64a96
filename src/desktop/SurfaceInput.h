#pragma once

#include "base/PointsAndRects.h"

#include <QString>
#include <Qt>

// What a native surface that takes the mouse and the keyboard hears, in the
// surface's own pixels and in Qt's terms, so that the code behind it is the
// same as behind a Qt window's events.
class ISurfaceInput {
public:
    virtual ~ISurfaceInput() = default;
    virtual void OnPointerMotion(PointF at) = 0;
    virtual void OnPointerButton(Qt::MouseButton button, bool pressed, PointF at) = 0;
    // The wheel turned by angleDelta (eighths of a degree, positive away
    // from the user, as QWheelEvent::angleDelta).
    virtual void OnWheel(int angleDelta, PointF at) = 0;
    // A key pressed: its Qt key code, the modifiers held, and the text it
    // types.
    virtual void OnKey(int key, Qt::KeyboardModifiers modifiers, const QString& text) = 0;
    // The keyboard went elsewhere (another surface took it).
    virtual void OnKeyboardLeft() {}
};
