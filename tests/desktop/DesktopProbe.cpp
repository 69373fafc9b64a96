// A window of the desktop tests' own.
//   desktop-probe background RRGGBB      a full-screen window of one colour, kept below all others
//   desktop-probe clicks FILE X Y W H    a window at that place that writes each mouse press,
//                                        release and wheel turn it receives to FILE
//   desktop-probe drag X Y W H FILE...   a window at that place from which a press drags the
//                                        files (text/uri-list), as a file manager does
//   desktop-probe pattern X Y W H        a window at that place painted with a pattern in which
//                                        no two neighbouring pixels are alike
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTextStream>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>

namespace {

class ClickRecorder : public QWidget {
public:
    explicit ClickRecorder(const QString& path) : m_file(path)
    {
        m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
        setWindowTitle(QStringLiteral("desktop-probe clicks"));
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
        setAutoFillBackground(true);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override { Write("press", e); }
    void mouseReleaseEvent(QMouseEvent* e) override { Write("release", e); }
    void wheelEvent(QWheelEvent* e) override
    {
        QTextStream(&m_file) << "wheel " << e->globalPosition().x() << ' ' << e->globalPosition().y() << '\n';
        m_file.flush();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        QTextStream(&m_file) << "key " << e->key() << ' ' << e->modifiers().toInt() << '\n';
        m_file.flush();
    }

private:
    void Write(const char* what, QMouseEvent* e)
    {
        QTextStream(&m_file) << what << ' ' << e->globalPosition().x() << ' ' << e->globalPosition().y() << ' '
                             << static_cast<int>(e->button()) << '\n';
        m_file.flush();
    }
    QFile m_file;
};

class DragSource : public QWidget {
public:
    explicit DragSource(QStringList files) : m_files(std::move(files))
    {
        setWindowTitle(QStringLiteral("desktop-probe drag"));
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::yellow);
        setPalette(p);
        setAutoFillBackground(true);
    }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& file : m_files)
            urls.append(QUrl::fromLocalFile(file));
        data->setUrls(urls);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        // Tells the test that the drag has begun and the pointer may move,
        // and whether the window under it takes the data.
        setWindowTitle(QStringLiteral("desktop-probe dragging"));
        connect(drag, &QDrag::actionChanged, this, [this](Qt::DropAction action) {
            setWindowTitle(action == Qt::IgnoreAction ? QStringLiteral("desktop-probe dragging")
                                                      : QStringLiteral("desktop-probe accepted"));
        });
        drag->exec(Qt::CopyAction);
        setWindowTitle(QStringLiteral("desktop-probe drag"));
    }

private:
    QStringList m_files;
};

class Pattern : public QWidget {
public:
    Pattern()
    {
        setWindowTitle(QStringLiteral("desktop-probe pattern"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QImage image(size(), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb((x * 3) & 0xFF, (y * 5) & 0xFF, ((x ^ y) * 7) & 0xFF));
        QPainter(this).drawImage(0, 0, image);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("background")) {
        QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
        window.setWindowTitle(QStringLiteral("desktop-probe background"));
        QPalette p = window.palette();
        p.setColor(QPalette::Window, QColor(QStringLiteral("#") + args[2]));
        window.setPalette(p);
        window.setAutoFillBackground(true);
        window.setGeometry(QApplication::primaryScreen()->geometry());
        window.show();
        return QApplication::exec();
    }
    if (args.size() == 7 && args[1] == QLatin1String("clicks")) {
        ClickRecorder window(args[2]);
        window.setGeometry(args[3].toInt(), args[4].toInt(), args[5].toInt(), args[6].toInt());
        window.show();
        return QApplication::exec();
    }
    if (args.size() >= 7 && args[1] == QLatin1String("drag")) {
        DragSource window(args.mid(6));
        window.setGeometry(args[2].toInt(), args[3].toInt(), args[4].toInt(), args[5].toInt());
        window.show();
        return QApplication::exec();
    }
    if (args.size() == 6 && args[1] == QLatin1String("pattern")) {
        Pattern window;
        window.setGeometry(args[2].toInt(), args[3].toInt(), args[4].toInt(), args[5].toInt());
        window.show();
        return QApplication::exec();
    }
    return 2;
}
