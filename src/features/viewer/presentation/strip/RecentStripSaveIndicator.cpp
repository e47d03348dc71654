/*
 * Draws a rounded badge naming the state of the saved image. setFlags picks a colour, an icon, a
 * short label and a tooltip, and paintEvent draws them. The three flags are checked in a fixed
 * order: auto-saving outranks a recovered session, which outranks a saved final image, and with
 * none set the badge shows local editing. sizeHint and paintEvent both measure from the label set
 * last, so the layout width and the drawn badge agree.
 */
#include "features/viewer/presentation/strip/RecentStripSaveIndicator.h"

#include <QPainter>

namespace zentrova {

namespace {
// Keeps the colour channels and scales the alpha fraction to 0–255; 0.82 gives qRound(209.1) =
// 209.
QRgb withAlpha(QRgb rgb, double alpha) { return qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), qRound(alpha * 255)); }
// Shared by sizeHint and paintEvent, so the width that is measured is the width of the text that
// is drawn.
QFont labelFont(QFont font) {
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    return font;
}
}  // namespace

RecentStripSaveIndicator::RecentStripSaveIndicator(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("recentStripSaveIndicator"));
    setFixedHeight(28);
    // With all flags false, a new badge starts with the local-editing label, colour and tooltip
    // rather than an empty label.
    setFlags(false, false, false);
}

// The order of the branches sets precedence: with autoSaving and finalImageSaved both true, the
// draft state is shown.
void RecentStripSaveIndicator::setFlags(bool autoSaving, bool finalImageSaved, bool recoveredSession) {
    if (autoSaving) {
        _colour = withAlpha(0xFF9800, 0.82);
        _icon = ViewerIcon::sync;
        _label = QStringLiteral("Borrador local...");
        setToolTip(QStringLiteral("Zentrova esta guardando un borrador recuperable. La imagen final aun no se "
                                  "actualiza fuera del visor."));
    } else if (recoveredSession) {
        _colour = withAlpha(0x03A9F4, 0.78);
        _icon = ViewerIcon::restorePage;
        _label = QStringLiteral("Borrador recuperado");
        setToolTip(QStringLiteral("Estas viendo una sesion recuperada desde borrador. Usa Guardar para actualizar "
                                  "la imagen final."));
    } else if (finalImageSaved) {
        _colour = withAlpha(0x4CAF50, 0.75);
        _icon = ViewerIcon::checkCircle;
        _label = QStringLiteral("Imagen final guardada");
        setToolTip(QStringLiteral("La imagen final ya fue exportada y cualquier visor externo deberia ver estos "
                                  "cambios."));
    } else {
        _colour = withAlpha(0x4B5563, 0.82);
        _icon = ViewerIcon::notePencil;
        _label = QStringLiteral("Edicion local");
        setToolTip(QStringLiteral("Hay cambios en la sesion del visor. Usa Guardar para generar la imagen final "
                                  "visible fuera de Zentrova."));
    }
    setAccessibleName(_label);
    // A new label changes the size hint, so the layout must ask for it again.
    updateGeometry();
    update();
}

QSize RecentStripSaveIndicator::sizeHint() const {
    // 10 of left padding, the 14-pixel icon, a 6-pixel gap, the label and 12 on the right; a label
    // 100 pixels wide gives 142 x 28.
    return {10 + 14 + 6 + QFontMetrics(labelFont(font())).horizontalAdvance(_label) + 12, 28};
}

void RecentStripSaveIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Takes the narrower of the widget and the hint, so a widget that the layout stretches still
    // draws a badge only as wide as its content.
    const QRectF badge(0, 0, std::min<double>(width(), sizeHint().width()), height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(_colour));
    painter.drawRoundedRect(badge, 14, 14);
    // x 10 matches the padding counted in sizeHint; y 7 centres the 14-pixel icon in the height of
    // 28.
    ViewerIcons::paint(painter, _icon, QRectF(10, 7, 14, 14), Qt::white);
    painter.setFont(labelFont(font()));
    painter.setPen(Qt::white);
    // The text starts 30 pixels in, which is 10 + 14 + 6, as in sizeHint.
    painter.drawText(badge.adjusted(30, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, _label);
}

}  // namespace zentrova
