#include "shell/qt/Glyphs.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// Resources of a static library are registered by hand, outside any namespace.
static void initResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(glyphs);
        return true;
    }();
    (void)done;
}

namespace {

QImage render(const QString& path, int size)
{
    QSvgRenderer renderer(path);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!renderer.isValid())
        return {};
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// Grey, lighter and half transparent: a disabled button must not look pressable.
QImage disabled(const QImage& normal)
{
    QImage out = normal.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = row[x];
            const int grey = 128 + qGray(p) / 2;
            row[x] = qRgba(grey, grey, grey, qAlpha(p) / 2);
        }
    }
    return out;
}

// Brighter and more saturated under the mouse.
QImage hot(const QImage& normal)
{
    QImage out = normal.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            QColor c = QColor::fromRgba(row[x]);
            if (c.alpha() == 0)
                continue;
            float h, s, v, a;
            c.getHsvF(&h, &s, &v, &a);
            c.setHsvF(h < 0 ? 0 : h, std::min(1.0f, s * 1.2f), std::min(1.0f, v * 1.25f + 0.05f), a);
            row[x] = c.rgba();
        }
    }
    return out;
}

} // namespace

QIcon GlyphIcon(const QString& name)
{
    initResources();
    const QString path = QStringLiteral(":/glyphs/%1.svg").arg(name);
    if (!QFile::exists(path))
        return {};
    QIcon icon;
    for (int size : {24, 48}) {
        const QImage normal = render(path, size);
        if (normal.isNull())
            return {};
        icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
        icon.addPixmap(QPixmap::fromImage(disabled(normal)), QIcon::Disabled);
        icon.addPixmap(QPixmap::fromImage(hot(normal)), QIcon::Active);
    }
    return icon;
}

QIcon ApplicationIcon()
{
    initResources();
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128})
        icon.addPixmap(QPixmap::fromImage(render(QStringLiteral(":/glyphs/tarvik-ide.svg"), size)));
    return icon;
}
