#include "WaylandDesktop.h"

#include "DesktopSession.h"

#include <gtest/gtest.h>

int Blend(int premultiplied, int alpha, int background, int percent)
{
    const double opacity = (percent * 255 / 100) / 255.0;
    return static_cast<int>(premultiplied * opacity + background * (1.0 - alpha / 255.0 * opacity) + 0.5);
}

QProcess* WaylandInputClient()
{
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
    client->write((steps.join(' ') + '\n').toUtf8());
    const bool answered = client->waitForBytesWritten(10000) && client->waitForReadyRead(10000);
    EXPECT_TRUE(answered && client->readLine().trimmed() == "ok") << steps.join(' ').toStdString();
}

bool ShowsTraceAt(const QImage& shot, int percent)
{
    if (shot.isNull())
        return false;
    const int red = Blend(255, 255, 255, percent), rest = Blend(0, 255, 255, percent);
    return Near(shot.pixel(kRedOverWhite), red, rest, rest, 0) &&
           Near(shot.pixel(kRedOverBlack), Blend(255, 255, 0, percent), 0, 0, 0) &&
           Near(shot.pixel(kBlueOverBlack), 0, 0, Blend(128, 128, 0, percent), 0) &&
           Near(shot.pixel(kEmpty), 0, 0, 0, 0);
}

int LightOutsideTheRecorder(const QImage& shot)
{
    int light = 0;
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

int RequestTraceMenu(std::string* errors)
{
    QProcess process;
    process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    process.start(CalqueMakerPath(), {QStringLiteral("--trace-menu")});
    if (!process.waitForFinished(30000))
        return -1;
    if (errors)
        *errors = process.readAllStandardError().toStdString();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
