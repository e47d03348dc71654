/*
 * Builds the viewer's zoom box: fit and actual-size text buttons that are accented while they
 * match, zoom-out and zoom-in icon buttons, and a centred percentage label, each wired to a
 * callback from the Actions it is given. setValues is the one entry that refreshes the box from
 * the current zoom. The constructor calls it once with zoom and fit both at 1.0, so both text
 * buttons start accented and the label reads 100%.
 */
#include "features/viewer/presentation/page/ViewerZoomControls.h"

#include "features/viewer/presentation/toolbar/ViewerToolbarControls.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <cmath>

namespace zentrova {

// A text button of the zoom box, accented while its zoom is the one shown.
class _ZoomActionButton : public QPushButton {
public:
    _ZoomActionButton(const QString& label, const QString& tooltip, std::function<void()> action, QWidget* parent)
        : QPushButton(label, parent) {
        setToolTip(tooltip);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(28);
        QFont labelFont = font();
        labelFont.setPixelSize(11);
        labelFont.setBold(true);
        // Minimum width is the advance of the bold 11 px label plus 24, which covers the style
        // sheet's 10 px padding on each side with a little to spare.
        setMinimumWidth(QFontMetrics(labelFont).horizontalAdvance(label) + 24);
        connect(this, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
        // Not a no-op even though _active starts false: setActive applies a style whenever the
        // style sheet is still empty, so this sets the first look.
        setActive(false);
    }
    void setActive(bool active) {
        // Skips the costly restyle when the state is unchanged, but only after some style sheet
        // has been set.
        if (_active == active && !styleSheet().isEmpty()) return;
        _active = active;
        setStyleSheet(active ? QStringLiteral("QPushButton { background: rgba(64,196,255,36); color: white; border: none;"
                                              " border-radius: 10px; padding: 0 10px; font-size: 11px; font-weight: 700; }")
                             : QStringLiteral("QPushButton { background: transparent; color: rgba(255,255,255,178);"
                                              " border: none; border-radius: 10px; padding: 0 10px; font-size: 11px;"
                                              " font-weight: 700; }"));
    }
    bool isActive() const { return _active; }

private:
    bool _active = false;
};

namespace {
class ZoomDivider : public QWidget {
public:
    ZoomDivider() { setFixedSize(1, 20); }

protected:
    // A 1×20 faint white bar separating the groups in the row.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(255, 255, 255, 31)); }
};
}  // namespace

ViewerZoomControls::ViewerZoomControls(Actions actions, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("viewerZoomControls"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(4);
    _fit = new _ZoomActionButton(QStringLiteral("Fit"), QStringLiteral("Ajustar a pantalla"), actions.fit, this);
    _actual = new _ZoomActionButton(QStringLiteral("100%"), QStringLiteral("Tamano real"), actions.actualSize, this);
    _fit->setObjectName(QStringLiteral("zoomFit"));
    _actual->setObjectName(QStringLiteral("zoomActual"));
    _out = new ViewerToolbarToolButton(ViewerIcon::minus, QStringLiteral("Alejar"), {}, false, this);
    _in = new ViewerToolbarToolButton(ViewerIcon::plus, QStringLiteral("Acercar"), {}, false, this);
    _out->setObjectName(QStringLiteral("zoomOut"));
    _in->setObjectName(QStringLiteral("zoomIn"));
    connect(_out, &QAbstractButton::clicked, this, [a = actions.zoomOut] { a(); });
    connect(_in, &QAbstractButton::clicked, this, [a = actions.zoomIn] { a(); });
    _percent = new QLabel(this);
    _percent->setObjectName(QStringLiteral("zoomPercent"));
    _percent->setFixedWidth(56);
    _percent->setAlignment(Qt::AlignCenter);
    row->addWidget(_fit);
    row->addWidget(new ZoomDivider());
    row->addWidget(_actual);
    row->addWidget(new ZoomDivider());
    row->addWidget(_out);
    row->addWidget(_percent);
    row->addWidget(_in);
    setValues(1.0, 1.0, 0.75, true);
}

QString ViewerZoomControls::percentText(double zoom) {
    // Rounds to the nearest whole percent, halves away from zero: 0.756 gives 76% and 0.125 gives
    // 13%.
    return QString::number(static_cast<long long>(std::round(zoom * 100))) + QStringLiteral("%");
}

void ViewerZoomControls::setValues(double zoom, double fitZoom, double, bool canZoomOut) {
    // A 0.02 tolerance absorbs rounding in computed zooms. With fitZoom 0.5, any zoom above 0.48
    // and below 0.52 accents Fit. Both buttons are accented together when the fit zoom is itself
    // near 1.0.
    _fit->setActive(std::abs(zoom - fitZoom) < 0.02);
    _actual->setActive(std::abs(zoom - 1.0) < 0.02);
    _out->setEnabled(canZoomOut);
    _percent->setText(percentText(zoom));
    // Restyling is costly (it runs on every edit): only when the colour changes.
    const QString style = isAmber(zoom) ? QStringLiteral("color: #FFD180; font-size: 12px; font-weight: 700;")
                                        : QStringLiteral("color: white; font-size: 12px; font-weight: 700;");
    // isAmber is true below 0.73, so 72% shows amber and 73% white. Comparing sheets means a step
    // from 80% to 90% leaves the style untouched.
    if (_percent->styleSheet() != style) _percent->setStyleSheet(style);
}

void ViewerZoomControls::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor::fromRgba(0xCC111111));
    painter.setPen(QPen(QColor(255, 255, 255, 61), 1));
    // Inset by half a pixel so the 1 px border lands on whole pixels instead of straddling the
    // widget edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

}  // namespace zentrova
