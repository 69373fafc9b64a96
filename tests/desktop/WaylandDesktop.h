#pragma once

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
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
// sway draws the pointer into its screenshots; it rests here, nearly off the
// screen, while they are taken.
inline const QString kPointerAway = QStringLiteral("move 1279 719");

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

// The trace menu's panels as the program draws them: the light grey of a
// menu (not the recorder's white, not the editor's 204) where the trace
// pictures and the black background showed. Empty when there is none.
QRect MenuPanels(const QImage& shot);
// The first row from the top, in the column, that shows the picture's red.
int RedTop(const QImage& shot, int x);
// The first column from the left, in the row, that shows the picture's red.
int RedLeft(const QImage& shot, int y);
// The first column from the left, in the row, that shows the picture's red
// over the recorder's white or over the black background.
int PictureLeft(const QImage& shot, int y);

// The adjust mode from the trace menu, in trace mode at 40 % with the
// native recorder focused: a drag moves the pictures, Escape puts them back,
// Shift+Right and Enter keep a move of ten pixels, and clicks reach the
// recorder again afterwards.
void ExpectAdjustModeMovesByADragAndKeys(const std::filesystem::path& clicksFile);

// Runs `calquemaker --trace-menu` in this session; its exit code, -1 when it
// did not end.
int RequestTraceMenu(std::string* errors = nullptr);
