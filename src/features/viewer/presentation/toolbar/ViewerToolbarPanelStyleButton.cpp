/*
 * Shows a rich-text panel's style on a toolbar button and edits it in a popup menu. The button
 * paints an icon, "Panel", a 12-unit circle filled with the background and ringed in the border
 * colour, and the border width to one decimal. A click opens a menu with a copy of the values: two
 * palette rows, each with a "Personalizar" button, and a border width slider. Each choice updates
 * the menu's copy and swatches, then calls the matching callback. A custom colour goes through
 * ViewerToolbarColorField::pickCustom, which is not awaited. The menu never changes the button's
 * own copy of the values, so the button keeps painting the values it was built with.
 */
#include "features/viewer/presentation/toolbar/ViewerToolbarPanelStyleButton.h"

#include "core/utils/Detached.h"
#include "features/viewer/presentation/toolbar/ViewerIcons.h"
#include "features/viewer/presentation/toolbar/ViewerToolbarColorField.h"
#include "features/viewer/presentation/toolbar/ViewerToolbarLabeledSlider.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace zentrova {

namespace {

// Used at size 13 for the menu's title and size 11 for each row's title.
QLabel* sectionTitle(const QString& text, int pixelSize, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: rgba(255,255,255,210);"));
    return label;
}

// Always one decimal place: 2 shows as "2.0" and 1.5 as "1.5".
QString oneDecimal(double value) { return QString::number(value, 'f', 1); }

}  // namespace

ViewerToolbarPanelStyleMenu::ViewerToolbarPanelStyleMenu(ViewerPanelStyleValues values, ViewerColorPicker& picker,
                                                         QPointer<QWidget> owner, QWidget* parent)
    : QFrame(parent, Qt::Popup), _values(std::move(values)), _picker(picker), _owner(std::move(owner)) {
    setObjectName(QStringLiteral("viewerPanelStyleMenu"));
    setAttribute(Qt::WA_DeleteOnClose);
    // With 14 units of margin on each side, 288 leaves the 260 units the width slider takes.
    setFixedWidth(288);
    setStyleSheet(QStringLiteral("#viewerPanelStyleMenu { background: #1E1E1E; border: 1px solid #333; }"
                                 "QPushButton { color: white; background: #2A2D33; border: 1px solid"
                                 " rgba(255,255,255,30); border-radius: 8px; padding: 4px 10px; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    column->addWidget(sectionTitle(QStringLiteral("Estilo del panel"), 13, this));

    // One palette row and its "Personalizar"; a choice shows at once and is sent on.
    const auto colourRow = [this, column](const QString& title, const std::vector<std::uint32_t>& palette,
                                          std::uint32_t current, std::vector<ViewerToolbarColorSwatch*>& swatches,
                                          void (ViewerToolbarPanelStyleMenu::*apply)(std::uint32_t),
                                          const QString& customName) {
        column->addWidget(sectionTitle(title, 11, this));
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        for (const std::uint32_t argb : palette) {
            // A swatch is marked only when its colour equals the current one exactly, so a custom
            // colour outside the palette leaves no swatch marked.
            auto* swatch = new ViewerToolbarColorSwatch(argb, argb == current, this);
            // The member-function pointer lets one lambda serve both rows: _setBackground for the
            // background row, _setBorder for the border row.
            connect(swatch, &QAbstractButton::clicked, this, [this, apply, argb] { (this->*apply)(argb); });
            swatches.push_back(swatch);
            row->addWidget(swatch);
        }
        row->addStretch();
        auto* custom = new QPushButton(QStringLiteral("Personalizar"), this);
        custom->setObjectName(customName);
        connect(custom, &QPushButton::clicked, this, [this, apply] {
            // Any pointer other than _setBackground means the border row. The picker starts from
            // the colour the menu holds now.
            const std::uint32_t start = apply == &ViewerToolbarPanelStyleMenu::_setBackground ? _values.backgroundColor
                                                                                             : _values.borderColor;
            // The QPointer becomes null when the menu is deleted on close, so the callbacks below
            // check it instead of using this.
            QPointer<ViewerToolbarPanelStyleMenu> self(this);
            std::function<void(std::uint32_t)> applied = [self, apply](std::uint32_t argb) {
                if (self) (self.data()->*apply)(argb);
            };
            // The menu may close while the picker is up; the change still reaches the panel.
            std::function<void(std::uint32_t)> send = apply == &ViewerToolbarPanelStyleMenu::_setBackground
                                                          ? _values.onBackgroundChanged
                                                          : _values.onBorderChanged;
            // A pick reaches the callback once either way. While the menu is open it goes through
            // the setter, which also updates the menu's copy and swatches. Once the menu is gone
            // it goes straight to the callback, which was copied here when the click happened.
            std::function<void(std::uint32_t)> both = [self, applied, send](std::uint32_t argb) {
                if (self) applied(argb);
                else if (send) send(argb);
            };
            // Called now, so the check it returns is taken as the picker opens; empty when no
            // targetCheck was supplied.
            std::function<bool()> stillApplies = _values.targetCheck ? _values.targetCheck() : std::function<bool()>();
            // The task is handed to runDetached and not awaited, so the click handler returns
            // while the picker is still open.
            runDetached(ViewerToolbarColorField::pickCustom(_picker, _owner, start, QStringLiteral("Selecciona un color"),
                                                            _values.recent, both, std::move(stillApplies)),
                        "ViewerToolbarPanelStyleMenu::pickCustom");
        });
        column->addLayout(row);
        column->addWidget(custom, 0, Qt::AlignLeft);
    };
    colourRow(QStringLiteral("Fondo"), _values.backgroundPalette, _values.backgroundColor, _backgroundSwatches,
              &ViewerToolbarPanelStyleMenu::_setBackground, QStringLiteral("customBackground"));
    colourRow(QStringLiteral("Borde"), _values.borderPalette, _values.borderColor, _borderSwatches,
              &ViewerToolbarPanelStyleMenu::_setBorder, QStringLiteral("customBorder"));

    // The range 0 to 8 in 16 steps gives half-unit steps: step 5 is 2.5, labelled "Grosor 2.5".
    auto* width = new ViewerToolbarLabeledSlider(
        [](double v) { return QStringLiteral("Grosor ") + oneDecimal(v); }, 0, 8, 16, _values.borderWidth,
        [this](double v) {
            // This runs on every step, during a drag too, so the panel follows the slider live.
            _values.borderWidth = v;
            if (_values.onBorderWidthChanged) _values.onBorderWidthChanged(v);
        },
        260, this);
    width->setObjectName(QStringLiteral("panelBorderWidth"));
    // The slider may end its hold as it goes with this menu, after the menu's own members:
    // the handlers hold what they need themselves.
    connect(width, &ViewerToolbarLabeledSlider::dragStarted, width, [onDragging = _values.onDragging] {
        if (onDragging) onDragging(true);
    });
    connect(width, &ViewerToolbarLabeledSlider::dragFinished, width, [onDragging = _values.onDragging] {
        if (onDragging) onDragging(false);
    });
    column->addWidget(width);
}

// Updates the menu's copy first, then marks exactly the swatches equal to argb, then reports the
// change. _setBorder follows the same order for the border row.
void ViewerToolbarPanelStyleMenu::_setBackground(std::uint32_t argb) {
    _values.backgroundColor = argb;
    for (auto* swatch : _backgroundSwatches) swatch->setCurrent(swatch->argb() == argb);
    if (_values.onBackgroundChanged) _values.onBackgroundChanged(argb);
}

void ViewerToolbarPanelStyleMenu::_setBorder(std::uint32_t argb) {
    _values.borderColor = argb;
    for (auto* swatch : _borderSwatches) swatch->setCurrent(swatch->argb() == argb);
    if (_values.onBorderChanged) _values.onBorderChanged(argb);
}

ViewerToolbarPanelStyleButton::ViewerToolbarPanelStyleButton(ViewerPanelStyleValues values, ViewerColorPicker& picker,
                                                             QWidget* owner, QWidget* parent)
    : QAbstractButton(parent), _values(std::move(values)), _picker(picker), _owner(owner) {
    setToolTip(QStringLiteral("Estilo del panel"));
    setAccessibleName(QStringLiteral("Estilo del panel"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(36);
    connect(this, &QAbstractButton::clicked, this, &ViewerToolbarPanelStyleButton::openMenu);
}

// Uses the button's own copy, which the menu never updates.
QString ViewerToolbarPanelStyleButton::_widthText() const { return oneDecimal(_values.borderWidth); }

// Matches paintEvent's layout: 10 margin, 20 icon, 6 gap, "Panel", 8 gap, 12 circle, 6 gap, width
// text, 10 margin. The text starts at x = 36, which is 10+20+6.
QSize ViewerToolbarPanelStyleButton::sizeHint() const {
    QFont font = this->font();
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    return {10 + 20 + 6 + metrics.horizontalAdvance(QStringLiteral("Panel")) + 8 + 12 + 6 +
                metrics.horizontalAdvance(_widthText()) + 10,
            36};
}

void ViewerToolbarPanelStyleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor::fromRgba(underMouse() ? 0xFF24262B : 0xFF1C1D21));
    painter.setPen(QPen(QColor(255, 255, 255, 31), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    const QColor ink(255, 255, 255, 178);
    // The 20x20 icon at y = 8 is centred in the 36-unit height.
    ViewerIcons::paint(painter, ViewerIcon::layout, QRectF(10, 8, 20, 20), ink);
    QFont font = this->font();
    font.setPixelSize(12);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    double x = 36;
    painter.setPen(ink);
    painter.drawText(QRectF(x, 0, 60, height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Panel"));
    x += metrics.horizontalAdvance(QStringLiteral("Panel")) + 8;
    painter.setBrush(QColor::fromRgba(_values.backgroundColor));
    painter.setPen(QPen(QColor::fromRgba(_values.borderColor), 1.5));
    // At y = 12 the 12-unit circle is centred in the height (12+6 = 18). The 1.5 pen draws the
    // border-colour ring.
    painter.drawEllipse(QRectF(x, 12, 12, 12));
    x += 12 + 6;
    painter.setPen(ink);
    painter.drawText(QRectF(x, 0, 40, height()), Qt::AlignVCenter | Qt::AlignLeft, _widthText());
}

void ViewerToolbarPanelStyleButton::openMenu() {
    // Only one menu is open at a time. Closing the previous one also deletes it, because it was
    // created with WA_DeleteOnClose.
    if (_menu) _menu->close();
    // The menu gets a copy of the button's values. Its parent is the owner while the owner exists;
    // otherwise it is the button.
    auto* menu = new ViewerToolbarPanelStyleMenu(_values, _picker, _owner, _owner ? _owner.data() : this);
    _menu = menu;
    // Sized before being moved, then placed 4 units below the button's bottom-left corner in
    // screen coordinates.
    menu->adjustSize();
    menu->move(mapToGlobal(QPoint(0, height() + 4)));
    menu->show();
}

}  // namespace zentrova
