// Draws the window icon and writes it as a Windows .ico file holding PNG images
// (16 to 256 pixels), the form every Windows version since Vista reads. Given a second
// folder, it also writes the same sizes as an icon theme tree (SIZExSIZE/apps/zentrova.png),
// which is what Linux desktops look up by the desktop entry's icon name.
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

QImage drawIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // A blue rounded tile with a white viewfinder and a red recording dot.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF1E88E5));
    p.drawRoundedRect(QRectF(0.04 * s, 0.04 * s, 0.92 * s, 0.92 * s), 0.2 * s, 0.2 * s);
    QPen pen(Qt::white, qMax(1.0, 0.08 * s), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal a = 0.22 * s, b = 0.78 * s, l = 0.18 * s;
    for (auto [x, y, dx, dy] : {std::tuple{a, a, 1, 1}, {b, a, -1, 1}, {a, b, 1, -1}, {b, b, -1, -1}}) {
        QPainterPath corner;
        corner.moveTo(x, y + dy * l);
        corner.lineTo(x, y);
        corner.lineTo(x + dx * l, y);
        p.drawPath(corner);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFFE53935));
    p.drawEllipse(QPointF(0.5 * s, 0.5 * s), 0.11 * s, 0.11 * s);
    return image;
}

void put16(QByteArray& out, int v) {
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}
void put32(QByteArray& out, quint32 v) {
    put16(out, int(v & 0xFFFF));
    put16(out, int(v >> 16));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make_icon OUTPUT.ico [THEME_FOLDER]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int sizes[] = {16, 24, 32, 48, 64, 128, 256};
    QList<QByteArray> pngs;
    for (int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        drawIcon(size).save(&buffer, "PNG");
        pngs << png;
    }
    QByteArray ico;
    put16(ico, 0);
    put16(ico, 1);
    put16(ico, int(pngs.size()));
    quint32 offset = 6 + 16 * quint32(pngs.size());
    for (int i = 0; i < pngs.size(); ++i) {
        const int size = sizes[i];
        ico.append(char(size >= 256 ? 0 : size));
        ico.append(char(size >= 256 ? 0 : size));
        ico.append(char(0));
        ico.append(char(0));
        put16(ico, 1);
        put16(ico, 32);
        put32(ico, quint32(pngs[i].size()));
        put32(ico, offset);
        offset += quint32(pngs[i].size());
    }
    for (const auto& png : pngs) ico.append(png);
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(ico) != ico.size()) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    if (argc == 3) {
        const QString theme = QString::fromLocal8Bit(argv[2]);
        for (int i = 0; i < pngs.size(); ++i) {
            const QString folder = QStringLiteral("%1/%2x%2/apps").arg(theme).arg(sizes[i]);
            QFile png(folder + QStringLiteral("/zentrova.png"));
            if (!QDir().mkpath(folder) || !png.open(QIODevice::WriteOnly) || png.write(pngs[i]) != pngs[i].size()) {
                std::fprintf(stderr, "make_icon: cannot write %s\n", qPrintable(png.fileName()));
                return 1;
            }
        }
    }
    return 0;
}
