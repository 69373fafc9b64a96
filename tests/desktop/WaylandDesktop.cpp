/*
 * Drives the trace overlay through synthetic Wayland input and judges it by screenshots. Input
 * steps go as text lines to one helper process shared by the whole run, while the pixel helpers
 * turn a screenshot into a yes or no, a count, a rectangle or an edge position. The adjust mode
 * check combines them: it measures the picture's edges first, then polls new screenshots until the
 * edges have moved by the expected distance. It therefore needs trace mode to be showing before it
 * is called.
 */
#include "WaylandDesktop.h"

#include "DesktopSession.h"

#include <gtest/gtest.h>

namespace {

// How many steps from the start the first pixel of the picture's red lies
// on the line, -1 when none does.
int StepsToRed(const QImage& shot, QPoint start, QPoint step)
{
    int steps = 0;
    // The bounds test comes before the pixel is read, so a start outside the image, or a null
    // image, gives -1.
    for (QPoint p = start; shot.rect().contains(p); p += step, ++steps) {
        const QRgb pixel = shot.pixel(p);
        // Red at 40 % over black is (102, 0, 0) and passes; over white it is (255, 153, 153) and
        // does not, so this finds red over a dark background only.
        if (qRed(pixel) >= 60 && qGreen(pixel) < 30 && qBlue(pixel) < 30)
            return steps;
    }
    return -1;
}

} // namespace

int Blend(int premultiplied, int alpha, int background, int percent)
{
    // The integer division comes first, as opacity is a whole step of 255: 70 % gives 178, not
    // 178.5. At 40 % it is 102 / 255 = 0.4, so opaque red over black shows as 102.
    const double opacity = (percent * 255 / 100) / 255.0;
    return static_cast<int>(premultiplied * opacity + background * (1.0 - alpha / 255.0 * opacity) + 0.5);
}

QProcess* WaylandInputClient()
{
    // Started on the first call only. A failed start is remembered as null too, so later calls
    // return at once instead of waiting ten seconds again.
    static QProcess* client = [] {
        auto* process = new QProcess;
        process->start(WaylandInputPath(), {});
        if (!process->waitForReadyRead(10000) || process->readLine().trimmed() != "ready") {
            process->kill();
            process->waitForFinished();
            return static_cast<QProcess*>(nullptr);
        }
        return process;
    }();
    return client;
}

void WaylandInput(const QStringList& steps)
{
    QProcess* client = WaylandInputClient();
    ASSERT_NE(client, nullptr);
    // All steps travel as one line and get one "ok" back; reading it here keeps the answers paired
    // with their requests.
    client->write((steps.join(' ') + '\n').toUtf8());
    const bool answered = client->waitForBytesWritten(10000) && client->waitForReadyRead(10000);
    EXPECT_TRUE(answered && client->readLine().trimmed() == "ok") << steps.join(' ').toStdString();
}

bool ShowsTraceAt(const QImage& shot, int percent)
{
    if (shot.isNull())
        return false;
    const int red = Blend(255, 255, 255, percent), rest = Blend(0, 255, 255, percent);
    // The tolerance is 0, so the colours must equal what Blend computes, rounding included.
    return Near(shot.pixel(kRedOverWhite), red, rest, rest, 0) &&
           Near(shot.pixel(kRedOverBlack), Blend(255, 255, 0, percent), 0, 0, 0) &&
           Near(shot.pixel(kBlueOverBlack), 0, 0, Blend(128, 128, 0, percent), 0) &&
           Near(shot.pixel(kEmpty), 0, 0, 0, 0);
}

int LightOutsideTheRecorder(const QImage& shot)
{
    int light = 0;
    // Every second pixel in both directions is looked at, so the count is about a quarter of the
    // light area.
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            light += !kRecorder.contains(x, y) && (x < 1260 || y < 700) && qGray(shot.pixel(x, y)) > 180;
    return light;
}

std::unique_ptr<Program> StartClickRecorder(const std::filesystem::path& clicksFile)
{
    QProcessEnvironment env = DesktopEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    return std::make_unique<Program>(ProbePath(),
                                     QStringList{QStringLiteral("clicks"), QString::fromStdString(clicksFile.string()),
                                                 QString::number(kRecorder.x()), QString::number(kRecorder.y()),
                                                 QString::number(kRecorder.width()),
                                                 QString::number(kRecorder.height())},
                                     env);
}

QRect MenuPanels(const QImage& shot)
{
    QRect panels;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            // Equal channels from 225 to 250 leave out pure white (255) and the editor's 204. The
            // result is the bounding box of all such pixels, so separate panels come back as one
            // rectangle.
            if (qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) >= 225 && qRed(p) <= 250)
                panels |= QRect(x, y, 1, 1);
        }
    }
    return panels;
}

int RedTop(const QImage& shot, int x)
{
    // The walk starts at row 0 in steps of one, so the number of steps is the row itself.
    return StepsToRed(shot, QPoint(x, 0), QPoint(0, 1));
}

int RedLeft(const QImage& shot, int y)
{
    return StepsToRed(shot, QPoint(0, y), QPoint(1, 0));
}

int PictureLeft(const QImage& shot, int y)
{
    for (int x = 0; x < shot.width(); ++x)
        if (qRed(shot.pixel(x, y)) - qGreen(shot.pixel(x, y)) >= 60)
            return x;
    return -1;
}

void ExpectAdjustModeMovesByADragAndKeys(const std::filesystem::path& clicksFile)
{
    const QImage before = Screenshot();
    // The top edge right of the recorder, the left edge over it.
    const int top = RedTop(before, kCx - 10), left = PictureLeft(before, kCy - 30);
    // Refuses -1, no red found, as well as 0, an edge lying on the screen's border.
    ASSERT_GT(top, 0);
    ASSERT_GT(left, 0);
    const auto adjust = [&] {
        EXPECT_EQ(RequestTraceMenu(), 0);
        // The keys must wait for the menu, or they would go to whatever has the focus.
        ASSERT_TRUE(WaitFor([] { return MenuPanels(Screenshot()).width() > 80; })) << "no menu";
        // The last item.
        WaylandInput({QStringLiteral("key End key Return")});
        // The frame around the work area, at the trace opacity.
        ASSERT_TRUE(WaitFor([] {
            const QImage shot = Screenshot();
            // The background at the left edge is black, so blue there means the frame is drawn;
            // the menu must also be gone before input goes on.
            return MenuPanels(shot).isEmpty() && qBlue(shot.pixel(0, kCy)) > 40;
        })) << "no frame";
    };
    const auto movedBy = [&](int dx, int dy) {
        const QImage shot = Screenshot();
        // The probed column and row shift along with the expected move, so they cut the picture at
        // the same place as before. For (50, 30) the column is 680 instead of 630 and the row 360
        // instead of 330.
        return RedTop(shot, kCx - 10 + dx) == top + dy && PictureLeft(shot, kCy - 30 + dy) == left + dx;
    };

    adjust();
    WaylandInput({QStringLiteral("move %1 %2 press 1").arg(kCx - 60).arg(kCy),
                  QStringLiteral("move %1 %2").arg(kCx - 10).arg(kCy + 30), QStringLiteral("release 1"), kPointerAway});
    EXPECT_TRUE(WaitFor([&] { return movedBy(50, 30); })) << "the drag did not move the pictures";
    WaylandInput({QStringLiteral("key Escape")});
    // Blue back at 0 shows that the frame has gone, so the mode has ended and not merely the move.
    EXPECT_TRUE(WaitFor([&] { return movedBy(0, 0) && qBlue(Screenshot().pixel(0, kCy)) == 0; }))
        << "Escape did not put the pictures back";

    adjust();
    WaylandInput({QStringLiteral("shift Right key Return")});
    EXPECT_TRUE(WaitFor([&] { return movedBy(10, 0) && qBlue(Screenshot().pixel(0, kCy)) == 0; }))
        << "the left edge at " << PictureLeft(Screenshot(), kCy - 30) << ", was " << left;
    // The input goes back to the windows below: a click through the
    // pictures reaches the recorder.
    const std::string clicks = ReadText(clicksFile);
    // Only growth of the file is checked, not the coordinates, since the desktop chooses where the
    // recorder's window lies.
    WaylandInput({QStringLiteral("move 420 480 click 1"), kPointerAway});
    EXPECT_TRUE(WaitFor([&] { return ReadText(clicksFile).size() > clicks.size(); }));
}

int RequestTraceMenu(std::string* errors)
{
    QProcess process;
    process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    process.start(CalqueMakerPath(), {QStringLiteral("--trace-menu")});
    // On this path errors is left untouched.
    if (!process.waitForFinished(30000))
        return -1;
    if (errors)
        *errors = process.readAllStandardError().toStdString();
    // A crash also gives -1, so it cannot pass for an ordinary exit code.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
