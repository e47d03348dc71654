/*
 * Builds repeatable inputs for the editor benchmarks: a desktop-like raster, annotations that
 * cycle through ten kinds, and a long rich-text delta together with its plain text. desktopLike
 * seeds its own generator, so it paints the same scene on every call. markOfKind draws from the
 * generator the caller passes in, so the order of calls decides the marks. The delta is assembled
 * as nlohmann::json and dumped to a string.
 */
#pragma once
// Scenes shared by the editor benchmarks.
#include "features/viewer/domain/AnnotationElement.h"

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <nlohmann/json.hpp>

#include <random>

namespace bench {

using namespace zentrova;

// Something like a desktop: flat panels, lines of text and a photo-like gradient.
inline QImage desktopLike(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor(40, 90, 160));
    sky.setColorAt(1, QColor(230, 150, 60));
    p.fillRect(image.rect(), sky);
    // Fixed seed 3 gives the same forty windows on every run, so timings always measure the same
    // scene.
    std::mt19937 random(3);
    for (int i = 0; i < 40; ++i) {
        // Positions wrap modulo the image size but sizes do not, so windows can extend past the
        // right and bottom edges, where QPainter clips them.
        const QRect window(random() % size.width(), random() % size.height(), 300 + random() % 900, 200 + random() % 600);
        p.fillRect(window, QColor::fromHsv(static_cast<int>(random() % 360), 30, 240));
        p.setPen(Qt::black);
        for (int y = window.top() + 20; y < window.bottom(); y += 18) {
            p.drawText(window.left() + 10, y, QStringLiteral("Archivo  Editar  Ver  Proyecto  Ejecutar  %1").arg(y));
        }
    }
    return image;
}

inline AnnotationElement markOfKind(int i, QRectF area, std::mt19937& random) {
    // kinds[i % 10] makes i = 0..9 one mark of each kind, so 500 consecutive marks give 50 of
    // each.
    static const AnnotationType kinds[] = {AnnotationType::arrow,          AnnotationType::rectangle,
                                           AnnotationType::circle,         AnnotationType::highlighter,
                                           AnnotationType::pencil,         AnnotationType::blur,
                                           AnnotationType::text,           AnnotationType::commentBubble,
                                           AnnotationType::stepMarker,     AnnotationType::richTextPanel};
    AnnotationElement a;
    a.id = QStringLiteral("mark-%1").arg(i);
    a.type = kinds[i % 10];
    // The area must be at least 1 wide and high after truncation to int, or the modulo divides by
    // zero.
    a.position = QPointF(area.left() + random() % static_cast<int>(area.width()),
                         area.top() + random() % static_cast<int>(area.height()));
    a.endPosition = a.position + QPointF(40 + random() % 160, 30 + random() % 120);
    // Twenty points with x stepping by 6 and y cycling 0, 7, 14, 21, 28; for example, k = 7 gives
    // position + (42, 14).
    for (int k = 0; k < 20; ++k) a.points.push_back(a.position + QPointF(k * 6, (k % 5) * 7));
    a.text = a.type == AnnotationType::stepMarker ? QString::number(i) : QStringLiteral("Revisar el boton %1").arg(i);
    a.richTextDelta = QStringLiteral(R"([{"insert":"Paso "},{"insert":"importante","attributes":{"bold":true}},)"
                                     R"({"insert":"\n","attributes":{"align":"center"}}])");
    a.zIndex = 1000 + i;
    return a;
}

// About 2000 characters in lines of a dozen words, every word styled differently from the
// last, every line aligned by its newline.
inline QString mixedRichTextDelta(QString* plain) {
    nlohmann::json delta = nlohmann::json::array();
    const char* aligns[] = {"left", "center", "right", "justify"};
    int characters = 0;
    // Each word is "palabra", one or two digits and a space, so 9 or 10 characters; the loop stops
    // once the count reaches 2000, ending between 2000 and 2009.
    for (int i = 0; characters < 2000; ++i) {
        const std::string word = "palabra" + std::to_string(i % 97) + " ";
        nlohmann::json attributes = nlohmann::json::object();
        // When i % 5 == 4 the word has no style and is emitted without an attributes key.
        switch (i % 5) {
        case 0: attributes["bold"] = true; break;
        case 1: attributes["italic"] = true; break;
        case 2: attributes["color"] = "#E53935"; break;
        case 3: attributes["background"] = "#FFEB3B"; break;
        default: break;
        }
        delta.push_back(attributes.empty() ? nlohmann::json{{"insert", word}}
                                           : nlohmann::json{{"insert", word}, {"attributes", attributes}});
        characters += static_cast<int>(word.size());
        *plain += QString::fromStdString(word);
        // After every twelfth word (i = 11, 23, ...), a newline carrying an alignment closes the
        // line; (i / 12) % 4 rotates through the aligns, so i = 23 gives 1, center.
        if (i % 12 == 11) {
            delta.push_back({{"insert", "\n"}, {"attributes", {{"align", aligns[(i / 12) % 4]}}}});
            *plain += QLatin1Char('\n');
        }
    }
    // The bare final newline ends the last, possibly partial, line without an alignment.
    delta.push_back({{"insert", "\n"}});
    return QString::fromStdString(delta.dump());
}

}  // namespace bench
