#pragma once

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <string>

class Program;

// What the Wayland desktop tests share: one 1280 x 720 output, the program
// through XWayland covering all of it (no panel), the trace picture of
// WriteRedAndBlueLayout at the centre, input through wayland-input.

// The layout origin, at the centre of the output.
constexpr int kCx = 640;
constexpr int kCy = 360;

// The native click recorder lies under the left part of the picture's red
// half only, the black background under the rest; points of the picture
// over each, and a point where nothing of the program's shows in trace mode.
inline const QRect kRecorder(400, 200, 220, 300);
inline const QPoint kRedOverWhite(kCx - 80, kCy);
inline const QPoint kRedOverBlack(kCx - 10, kCy);
inline const QPoint kBlueOverBlack(kCx + 60, kCy);
inline const QPoint kEmpty(150, 450);

// A colour channel of a premultiplied pixel at the opacity in percent over
// the background, as the compositor blends it.
int Blend(int premultiplied, int alpha, int background, int percent);

// The session's input devices: one client for the whole run. Null when the
// compositor offers none.
QProcess* WaylandInputClient();
// Runs the steps of wayland-input; a failure fails the test.
void WaylandInput(const QStringList& steps);

// The trace picture at the opacity over the recorder and the background.
bool ShowsTraceAt(const QImage& shot, int percent);
// Light pixels outside the recorder and the screen's bottom-right corner: a
// menu (light, with dark text) where the black background showed.
int LightOutsideTheRecorder(const QImage& shot);

// The native click recorder (desktop-probe clicks, a Wayland client) asked
// for kRecorder, writing to the file; the desktop places it where it likes.
std::unique_ptr<Program> StartClickRecorder(const std::filesystem::path& clicksFile);

// Runs `calquemaker --trace-menu` in this session; its exit code, -1 when it
// did not end.
int RequestTraceMenu(std::string* errors = nullptr);
