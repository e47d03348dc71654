/*
 * Writes a step report into a new folder inside the project folder. The folder holds a copy of
 * each step's picture, an HTML page that shows the copies with the click ringed over them, and a
 * landscape A4 PDF with one page per step. write drives the order: makeFolder claims the folder,
 * writeHtml copies the pictures and then renders the page, and writePdf paints the PDF. A scope
 * guard removes the folder when any of these throws. Every failure reaches the caller as a Failure
 * carrying the path concerned.
 */
#include "features/step_report/data/StepReportWriter.h"

#include "core/utils/Failure.h"
#include "platform/FileSystem.h"
#include "platform/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScopeGuard>

#include <algorithm>

namespace zentrova {

namespace {

// The colour of the click ring in the PDF. The HTML stylesheet spells the same colour in CSS.
constexpr QRgb kClickColour = 0xFFE53935;

// The visible day-first time used in both the HTML and the PDF. The HTML's datetime attributes use
// ISO format instead.
QString when(const QDateTime& time) { return time.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }

// The copy of a step's picture in the report's folder: a plain name that needs no escaping
// in a link, whatever the capture was called.
QString pictureName(const StepReportStep& step) {
    // The suffix is lower-cased and kept only if it has 1 to 5 ASCII letters or digits. Anything
    // else, an empty suffix included, is replaced by "png".
    QString suffix = QFileInfo(step.imagePath).suffix().toLower();
    const bool plain = !suffix.isEmpty() && suffix.size() <= 5 &&
                       std::all_of(suffix.begin(), suffix.end(), [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 128; });
    if (!plain) suffix = QStringLiteral("png");
    // The number is padded to at least two digits. For example, step 3 of "Captura 1.PNG" gives
    // "paso-03.png", and step 120 gives "paso-120.png".
    return QStringLiteral("paso-%1.%2").arg(step.number, 2, 10, QLatin1Char('0')).arg(suffix);
}

// The report's own folder: "informe-<date>-<time>", numbered on when one of that name exists.
QString makeFolder(const QString& projectFolder, const QDateTime& createdAt) {
    const QString base =
        QDir(projectFolder).filePath(QStringLiteral("informe-") + createdAt.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    // Tries at most 999 names: base, base_2, up to base_999.
    for (int n = 1; n < 1000; ++n) {
        const QString candidate = n == 1 ? base : base + QStringLiteral("_") + QString::number(n);
        // mkdir itself claims the name: a second report in the same second gets the next one.
        if (QDir().mkdir(candidate)) return candidate;
        // mkdir failed while the name is still free, so the cause is not a name clash (for
        // example, a missing parent or no permission). Other names would fail too, so it stops at
        // once.
        if (!QFileInfo::exists(candidate)) {
            throw Failure(QStringLiteral("No se pudo crear la carpeta del informe %1").arg(candidate));
        }
    }
    // Reached only when all 999 names are taken.
    throw Failure(QStringLiteral("No se pudo crear la carpeta del informe en %1").arg(projectFolder));
}

void writeText(const QString& path, const QString& text) {
    try {
        // The text is written as UTF-8, matching the charset the page declares.
        platform::writeFileAtomically(QFile::encodeName(path).toStdString(), text.toUtf8().toStdString(), true);
    } catch (const platform::PlatformError& e) {
        throw Failure(QStringLiteral("No se pudo escribir %1: %2").arg(path, QString::fromUtf8(e.what())));
    }
}

// The 0.5 places the ring at the centre of the pixel. For example, x = 49 in a width of 200 gives
// 100 * 49.5 / 200 = "24.7500%".
QString percent(double part, int whole) { return QString::number(100.0 * (part + 0.5) / whole, 'f', 4) + u'%'; }

}  // namespace

QString StepReportWriter::html(const StepReport& report, const QStringList& pictureNames) {
    // Put together by concatenation only: a title or caption holding "%1" stays as it was typed.
    const auto e = [](const QString& text) { return text.toHtmlEscaped(); };
    const auto n = [](qint64 value) { return QString::number(value); };
    QString out = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"generator\" content=\"Zentrova\">\n<title>");
    out += e(report.title) + QStringLiteral("</title>\n<style>\n");
    out += QStringLiteral(
        "body{font-family:system-ui,\"Segoe UI\",Roboto,sans-serif;margin:32px auto;max-width:1100px;padding:0 16px;"
        "color:#1d232a}\n"
        "header{border-bottom:2px solid #2F78E0;margin-bottom:28px}\nh1{margin:0 0 6px}\n"
        ".meta{color:#5b6570;font-size:14px;margin:4px 0 12px}\n.step{margin:0 0 40px;break-inside:avoid}\n"
        ".step h2{font-size:20px;margin:0 0 4px}\n.caption{white-space:pre-wrap;font-size:15px}\n"
        ".shot{position:relative;display:inline-block;max-width:100%}\n"
        ".shot img{display:block;max-width:100%;height:auto;border:1px solid #c9d1da}\n"
        ".click{position:absolute;width:30px;height:30px;margin:-15px 0 0 -15px;border:3px solid #E53935;"
        "border-radius:50%;box-shadow:0 0 0 2px #fff;box-sizing:border-box;pointer-events:none}\n"
        "</style>\n</head>\n<body>\n");
    out += QStringLiteral("<header>\n<h1>") + e(report.title) + QStringLiteral("</h1>\n<p class=\"meta\">Fecha: ") +
           QStringLiteral("<time datetime=\"") + report.createdAt.toString(Qt::ISODate) + QStringLiteral("\">") +
           e(when(report.createdAt)) + QStringLiteral("</time> &middot; Proyecto: ") + e(report.projectName) +
           QStringLiteral(" &middot; ") + n(qint64(report.steps.size())) + QStringLiteral(" pasos</p>\n</header>\n");
    for (std::size_t i = 0; i < report.steps.size(); ++i) {
        const StepReportStep& step = report.steps[i];
        const QString number = n(step.number);
        // value() gives an empty string when there are fewer names than steps.
        const QString picture = pictureNames.value(static_cast<qsizetype>(i));
        // Only the image header is read, and it is read from the picture the report shows. The
        // size sets the img width and height and is the base for the click percentages.
        const QSize size = QImageReader(step.imagePath).size();
        out += QStringLiteral("<section class=\"step\" id=\"paso-") + number + QStringLiteral("\" data-step=\"") +
               number + QStringLiteral("\">\n<h2>Paso ") + number + QStringLiteral("</h2>\n<p class=\"meta\">") +
               QStringLiteral("<span class=\"file\">") + e(step.fileName) + QStringLiteral("</span> &middot; ") +
               QStringLiteral("<time datetime=\"") + step.time.toString(Qt::ISODate) + QStringLiteral("\">") +
               e(when(step.time)) + QStringLiteral("</time></p>\n");
        // A caption of only whitespace adds nothing. Otherwise it is trimmed, and pre-wrap in the
        // stylesheet keeps its line breaks.
        if (!step.caption.trimmed().isEmpty()) {
            out += QStringLiteral("<p class=\"caption\">") + e(step.caption.trimmed()) + QStringLiteral("</p>\n");
        }
        out += QStringLiteral("<div class=\"shot\"><img src=\"") + e(picture) + QStringLiteral("\" alt=\"Paso ") +
               number + QStringLiteral(": ") + e(step.fileName) + u'"';
        if (size.isValid()) {
            out += QStringLiteral(" width=\"") + n(size.width()) + QStringLiteral("\" height=\"") + n(size.height()) +
                   u'"';
        }
        out += u'>';
        // Percentages of the picture's own size keep the ring on the clicked pixel when max-width
        // shrinks the image. The inline-block, relative .shot box measures the offsets from the
        // image. The -15px margins centre the 30px ring on that point.
        if (step.click && size.isValid() && size.width() > 0 && size.height() > 0) {
            out += QStringLiteral("<span class=\"click\" style=\"left:") + percent(step.click->x(), size.width()) +
                   QStringLiteral(";top:") + percent(step.click->y(), size.height()) + QStringLiteral("\" data-x=\"") +
                   n(step.click->x()) + QStringLiteral("\" data-y=\"") + n(step.click->y()) +
                   QStringLiteral("\" title=\"Clic\"></span>");
        }
        out += QStringLiteral("</div>\n</section>\n");
    }
    out += QStringLiteral("</body>\n</html>\n");
    return out;
}

void StepReportWriter::writePdf(const StepReport& report, const QString& path) {
    // At 150 dpi the points lambda turns type sizes into device pixels. For example, the 20 pt
    // title gives int(20 * 150 / 72) = 41 pixels.
    QPdfWriter pdf(path);
    pdf.setTitle(report.title);
    pdf.setCreator(QStringLiteral("Zentrova"));
    pdf.setResolution(150);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageOrientation(QPageLayout::Landscape);
    pdf.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    QPainter painter;
    // begin fails when the PDF file cannot be opened for writing.
    if (!painter.begin(&pdf)) throw Failure(QStringLiteral("No se pudo escribir %1").arg(path));
    // The viewport is the area inside the 12 mm margins, in device pixels. Every position below is
    // measured in it.
    const QRect page = painter.viewport();
    const int dpi = pdf.resolution();
    const auto points = [dpi](double pt) { return static_cast<int>(pt * dpi / 72.0); };

    QFont titleFont(QStringLiteral("DejaVu Sans"));
    titleFont.setPixelSize(points(20));
    titleFont.setBold(true);
    QFont headFont = titleFont;
    headFont.setPixelSize(points(14));
    QFont textFont(QStringLiteral("DejaVu Sans"));
    textFont.setPixelSize(points(10));

    int top = page.top();
    // Draws the text word-wrapped across the full page width, starting at top. It then moves top
    // down by the text's height plus 4 pt. It never starts a new page itself.
    const auto line = [&](const QFont& font, const QString& text, QColor colour) {
        painter.setFont(font);
        painter.setPen(colour);
        const QRect box = painter.boundingRect(QRect(page.left(), top, page.width(), page.height()),
                                               Qt::TextWordWrap, text);
        painter.drawText(QRect(page.left(), top, page.width(), box.height()), Qt::TextWordWrap, text);
        top += box.height() + points(4);
    };

    line(titleFont, report.title, QColor(0x1d, 0x23, 0x2a));
    line(textFont,
         QStringLiteral("Fecha: ") + when(report.createdAt) + QStringLiteral("   ·   Proyecto: ") + report.projectName +
             QStringLiteral("   ·   ") + QString::number(report.steps.size()) + QStringLiteral(" pasos"),
         QColor(0x5b, 0x65, 0x70));
    top += points(8);
    for (std::size_t i = 0; i < report.steps.size(); ++i) {
        const StepReportStep& step = report.steps[i];
        // The first step shares its page with the report header. Each later step starts on a fresh
        // page.
        if (i > 0) {
            pdf.newPage();
            top = page.top();
        }
        line(headFont, QStringLiteral("Paso %1").arg(step.number), QColor(0x1d, 0x23, 0x2a));
        line(textFont, step.fileName + QStringLiteral("   ·   ") + when(step.time), QColor(0x5b, 0x65, 0x70));
        if (!step.caption.trimmed().isEmpty()) line(textFont, step.caption.trimmed(), QColor(0x1d, 0x23, 0x2a));
        top += points(4);

        QImageReader reader(step.imagePath);
        const QSize full = reader.size();
        // When the picture cannot be read, a note takes its place and the loop goes on to the next
        // step. That step's heading and details stay on the page.
        if (!full.isValid() || full.isEmpty()) {
            line(textFont, QStringLiteral("(No se pudo leer la imagen)"), QColor(0x5b, 0x65, 0x70));
            continue;
        }
        // A long caption leaves the picture too little of the page: it gets a page of its own.
        if (page.bottom() - top < page.height() / 3) {
            pdf.newPage();
            top = page.top();
        }
        // The picture gets the rest of the page below the text.
        const QRect area(page.left(), top, page.width(), page.bottom() - top);
        // The picture is fitted inside the area and may be enlarged or shrunk. For example,
        // 3000x2000 in a 1600x900 area gives 1350x900, since the height limit of 0.45 is tighter
        // than the width limit of about 0.53.
        const QSize fitted = full.scaled(area.size(), Qt::KeepAspectRatio);
        // Read at the size it is printed: the page holds no more detail than that, and a
        // full-size picture per step would make the file and its writing many times larger.
        if (fitted.width() < full.width()) reader.setScaledSize(fitted);
        // Any alpha channel is dropped before drawing.
        const QImage picture = reader.read().convertToFormat(QImage::Format_RGB888);
        // The picture is centred across the page and placed right under the text.
        const QRect target(area.left() + (area.width() - fitted.width()) / 2, area.top(), fitted.width(),
                           fitted.height());
        painter.drawImage(target, picture);
        painter.setPen(QPen(QColor(0xc9, 0xd1, 0xda), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(target);
        if (step.click) {
            // The click is given in pixels of the full-size shown picture and is mapped to the
            // target rectangle. Like the HTML, it aims at the pixel's centre.
            const QPointF at(target.left() + (step.click->x() + 0.5) * target.width() / full.width(),
                             target.top() + (step.click->y() + 0.5) * target.height() / full.height());
            const double radius = points(9);
            // The wider white ring is drawn first and the thinner coloured ring over it. This
            // leaves a white rim on both sides of the colour.
            painter.setPen(QPen(Qt::white, points(3.5)));
            painter.drawEllipse(at, radius, radius);
            painter.setPen(QPen(QColor(kClickColour), points(2)));
            painter.drawEllipse(at, radius, radius);
        }
    }
    // end() reports whether finishing the PDF file succeeded.
    if (!painter.end()) throw Failure(QStringLiteral("No se pudo escribir %1").arg(path));
}

QString StepReportWriter::writeHtml(const StepReport& report, const QString& folder) {
    QStringList names;
    for (const StepReportStep& step : report.steps) {
        const QString name = pictureName(step);
        const QString copy = QDir(folder).filePath(name);
        // QFile::copy does not overwrite an existing file. Each copy must therefore get its own
        // name, which pictureName gives as long as the step numbers differ.
        if (!QFile::copy(step.imagePath, copy)) {
            throw Failure(QStringLiteral("No se pudo copiar %1 al informe").arg(step.imagePath));
        }
        names << name;
    }
    const QString page = QDir(folder).filePath(QStringLiteral("informe.html"));
    writeText(page, html(report, names));
    return page;
}

StepReportFiles StepReportWriter::write(const StepReport& report, const QString& projectFolder) {
    // An empty report is rejected before any folder is made.
    if (report.steps.empty()) throw Failure(QStringLiteral("El informe no tiene pasos"));
    StepReportFiles files;
    files.folder = makeFolder(projectFolder, report.createdAt);
    // Half a report is worse than none: a failure takes the folder away again.
    auto cleanUp = qScopeGuard([&files] { QDir(files.folder).removeRecursively(); });
    files.html = writeHtml(report, files.folder);
    files.pdf = QDir(files.folder).filePath(QStringLiteral("informe.pdf"));
    writePdf(report, files.pdf);
    // A PDF that is missing or empty also counts as a failure, so the guard still removes the
    // folder.
    if (!QFileInfo(files.pdf).isFile() || QFileInfo(files.pdf).size() == 0) {
        throw Failure(QStringLiteral("No se pudo escribir %1").arg(files.pdf));
    }
    // The guard is dismissed only after both files exist. It therefore deletes the folder only
    // when a step above has thrown.
    cleanUp.dismiss();
    return files;
}

}  // namespace zentrova
