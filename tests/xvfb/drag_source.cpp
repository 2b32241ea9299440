// A window that drags files: a press on it starts a drag of the files named
// on the command line, as a file manager would; the X checks drop them on
// the IDE with xdotool. Ends when the drag ends.
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <cstdio>

namespace {

class DragSource : public QLabel {
public:
    explicit DragSource(QList<QUrl> urls) : QLabel(QStringLiteral("drag me")), Urls_(std::move(urls))
    {
        setWindowTitle(QStringLiteral("drag source"));
        setAlignment(Qt::AlignCenter);
        resize(160, 120);
    }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* data = new QMimeData;
        data->setUrls(Urls_);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction done = drag->exec(Qt::CopyAction);
        std::fprintf(stderr, "drag-source: %s\n", done == Qt::IgnoreAction ? "not dropped" : "dropped");
        // The target fetches the dropped data from here after the drop: stay
        // a moment before ending.
        QTimer::singleShot(2000, [done] { QApplication::exit(done == Qt::IgnoreAction ? 1 : 0); });
    }

private:
    QList<QUrl> Urls_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i)
        urls << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
    DragSource source(urls);
    // Right of where the IDE opens on a 1280-pixel screen.
    source.move(1100, 640);
    source.show();
    return QApplication::exec();
}
