/*
 * Provides the toolbar's colour controls. A ColorField is an optional label plus a ColorDropdown,
 * a button painted with an icon and a dot of the current value. A click on the dropdown opens a
 * ColorMenuPanel popup, which shows the current colour, the palette as a grid of swatches, an
 * optional clear button and a custom button. The panel's signals are routed to the callbacks in
 * the field's Setup. A custom choice runs pickCustom, which asks the picker with the recent
 * colours and checks that the field and its target still apply before remembering and applying the
 * answer.
 */
#include "features/viewer/presentation/toolbar/ViewerToolbarColorField.h"

#include "core/utils/Detached.h"
#include "features/viewer/presentation/toolbar/ViewerColorPicker.h"
#include "features/viewer/presentation/toolbar/ViewerRecentColors.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace zentrova {

namespace {

// The ring colour used for the swatch that matches the current value.
constexpr QRgb kAccent = 0xFF40C4FF;

QPushButton* menuButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: #2A2D33; border: 1px solid rgba(255,255,255,30);"
        " border-radius: 8px; padding: 6px 10px; } QPushButton:hover { background: #33373E; }"));
    return button;
}

QLabel* menuText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: rgba(255,255,255,200);"));
    return label;
}

// Draws a filled circle with a faint one-pixel outline. Antialiasing is left to the caller's
// painter.
void paintDot(QPainter& painter, const QRectF& box, std::uint32_t argb) {
    painter.setBrush(QColor::fromRgba(argb));
    painter.setPen(QPen(QColor(255, 255, 255, 61), 1));
    painter.drawEllipse(box);
}

}  // namespace

ViewerToolbarColorSwatch::ViewerToolbarColorSwatch(std::uint32_t argb, bool current, QWidget* parent)
    : QAbstractButton(parent), _argb(argb), _current(current) {
    setFixedSize(20, 20);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    const QColor c = QColor::fromRgba(argb);
    // Opaque colours are named as #RRGGBB and translucent ones as #AARRGGBB, in upper case. For
    // example, 0xFF40C4FF gives "#40C4FF", while 0x80FF0000 gives "#80FF0000".
    setAccessibleName(c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb).toUpper());
    setToolTip(accessibleName());
}

void ViewerToolbarColorSwatch::setCurrent(bool current) {
    // Skips the repaint when the flag does not change.
    if (_current == current) return;
    _current = current;
    update();
}

void ViewerToolbarColorSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor::fromRgba(_argb));
    if (_current) painter.setPen(QPen(QColor::fromRgba(kAccent), 2));
    else painter.setPen(QPen(QColor(255, 255, 255, 61), 1));
    // The pen is centred on the ellipse's edge, so the inset is half the pen width. That keeps the
    // 2-pixel ring, or the 1-pixel outline, fully inside the 20-pixel box.
    const double inset = _current ? 1.0 : 0.5;
    painter.drawEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
}

ViewerToolbarColorMenuPanel::ViewerToolbarColorMenuPanel(std::uint32_t current,
                                                         const std::vector<std::uint32_t>& palette,
                                                         const std::optional<QString>& clearLabel, QWidget* parent)
    : QFrame(parent, Qt::Popup) {
    setObjectName(QStringLiteral("viewerColorMenu"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(236);
    setStyleSheet(QStringLiteral("#viewerColorMenu { background: #1E1E1E; border: 1px solid #333; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    auto* currentRow = new QHBoxLayout();
    currentRow->addWidget(menuText(QStringLiteral("Color actual"), this));
    currentRow->addStretch();
    auto* currentDot = new ViewerToolbarColorSwatch(current, false, this);
    // The current-colour dot is disabled so it shows the value but cannot be clicked.
    currentDot->setEnabled(false);
    currentDot->setObjectName(QStringLiteral("currentColor"));
    currentRow->addWidget(currentDot);
    column->addLayout(currentRow);

    auto* grid = new QGridLayout();
    grid->setSpacing(8);
    int i = 0;
    for (const std::uint32_t argb : palette) {
        // A swatch is marked current only on an exact ARGB match, alpha included.
        auto* swatch = new ViewerToolbarColorSwatch(argb, argb == current, this);
        connect(swatch, &QAbstractButton::clicked, this, [this, argb] {
            // The popup closes before the signal is emitted, so it is off screen while the
            // receiver runs.
            close();
            Q_EMIT colorChosen(argb);
        });
        // The grid has eight swatches per row. For example, the tenth colour (i = 9) goes to row
        // 1, column 1.
        grid->addWidget(swatch, i / 8, i % 8);
        ++i;
    }
    column->addLayout(grid);
    if (clearLabel) {
        auto* clear = menuButton(*clearLabel, this);
        clear->setObjectName(QStringLiteral("clearColor"));
        connect(clear, &QPushButton::clicked, this, [this] {
            close();
            Q_EMIT clearRequested();
        });
        column->addWidget(clear);
    }
    auto* custom = menuButton(QStringLiteral("Personalizar"), this);
    custom->setObjectName(QStringLiteral("customColor"));
    connect(custom, &QPushButton::clicked, this, [this] {
        close();
        Q_EMIT customRequested();
    });
    column->addWidget(custom);
}

ViewerToolbarColorDropdown::ViewerToolbarColorDropdown(ViewerIcon icon, std::uint32_t value, const QString& tooltip,
                                                       QWidget* parent)
    : QAbstractButton(parent), _icon(icon), _value(value) {
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
}

void ViewerToolbarColorDropdown::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor::fromRgba(underMouse() ? 0xFF24262B : 0xFF1C1D21));
    painter.setPen(QPen(QColor(255, 255, 255, 31), 1));
    // The 35-pixel rounded square is offset by half a pixel so its one-pixel border stays crisp.
    // The icon sits inside the square, and the value dot is drawn to its right, starting at x =
    // 42.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 35, 35), 10, 10);
    ViewerIcons::paint(painter, _icon, QRectF(8, 8, 20, 20), QColor(255, 255, 255, 178));
    paintDot(painter, QRectF(42, 11, 14, 14), _value);
}

ViewerToolbarColorField::ViewerToolbarColorField(Setup setup, ViewerColorPicker& picker, QWidget* owner,
                                                 QWidget* parent)
    : QWidget(parent), _setup(std::move(setup)), _picker(picker), _owner(owner) {
    setToolTip(_setup.tooltip);
    setAccessibleName(_setup.tooltip);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (_setup.label) {
        auto* label = new QLabel(*_setup.label, this);
        QFont font = label->font();
        font.setPixelSize(12);
        label->setFont(font);
        label->setStyleSheet(QStringLiteral("color: rgba(255,255,255,180);"));
        row->addWidget(label);
    }
    // The dropdown's tooltip uses the menu title when there is one, and falls back to the field's
    // tooltip.
    _dropdown = new ViewerToolbarColorDropdown(_setup.icon, _setup.value, _setup.menuTitle.value_or(_setup.tooltip), this);
    row->addWidget(_dropdown);
    connect(_dropdown, &QAbstractButton::clicked, this, &ViewerToolbarColorField::openMenu);
}

void ViewerToolbarColorField::openMenu() {
    // Only one menu per field is open at a time; a second click closes the earlier menu first.
    if (_menu) _menu->close();
    // The clear button is offered only when the setup has an onClear callback, even if a clear
    // label is set.
    const std::optional<QString> clearLabel = _setup.onClear ? _setup.clearLabel : std::nullopt;
    // The menu belongs to the owner, so that a rebuilt row does not take it away mid-choice.
    auto* menu = new ViewerToolbarColorMenuPanel(_setup.value, _setup.palette, clearLabel, _owner ? _owner.data() : this);
    _menu = menu;
    // Everything the choices need is copied: this field may be gone when they arrive.
    connect(menu, &ViewerToolbarColorMenuPanel::colorChosen, menu,
            [onChanged = _setup.onChanged](std::uint32_t argb) { onChanged(argb); });
    connect(menu, &ViewerToolbarColorMenuPanel::clearRequested, menu, [onClear = _setup.onClear] { onClear(); });
    // The picker is captured by address, so it must outlive the menu. The owner is captured as a
    // QPointer, which lets pickCustom notice if the owner is deleted.
    connect(menu, &ViewerToolbarColorMenuPanel::customRequested, menu,
            [picker = &_picker, owner = _owner, start = _setup.value, heading = _setup.menuTitle.value_or(_setup.tooltip),
             recent = _setup.recent, onChanged = _setup.onChanged, targetCheck = _setup.targetCheck] {
                // targetCheck is called when Personalizar is clicked. It yields a predicate that
                // later tells whether the same target is still selected; with no targetCheck, the
                // predicate stays empty and is skipped.
                std::function<bool()> stillApplies = targetCheck ? targetCheck() : std::function<bool()>();
                runDetached(pickCustom(*picker, owner, start, heading, recent, onChanged, std::move(stillApplies)),
                            "ViewerToolbarColorField::pickCustom");
            });
    menu->adjustSize();
    // The menu is placed in global coordinates, 4 pixels below the dropdown's bottom-left corner.
    menu->move(_dropdown->mapToGlobal(QPoint(0, _dropdown->height() + 4)));
    menu->show();
}

// A static coroutine that takes everything by value, apart from the picker reference and the
// recent-list pointer, so it can outlive the field that started it.
QCoro::Task<> ViewerToolbarColorField::pickCustom(ViewerColorPicker& picker, QPointer<QWidget> owner,
                                                  std::uint32_t start, QString heading, ViewerRecentColors* recent,
                                                  std::function<void(std::uint32_t)> onChanged,
                                                  std::function<bool()> stillApplies) {
    if (!owner) co_return;
    std::vector<std::uint32_t> recentColors;
    // The dialog gets a copy of the recent colours as they are when it opens.
    if (recent) recentColors = recent->colors();
    QWidget* parent = owner->window();
    const std::uint32_t answer = co_await picker.pick(parent, start, heading, recentColors);
    // While the dialog was open, the owner may have been deleted or hidden, and then the answer is
    // dropped.
    if (!owner || !owner->isVisible()) co_return;
    if (stillApplies && !stillApplies()) co_return;  // another element, or none, is selected now
    // The colour goes into the recent list only when it is about to be applied, so answers dropped
    // by the checks above are not remembered.
    if (recent) recent->remember(answer);
    if (onChanged) onChanged(answer);
}

}  // namespace zentrova
