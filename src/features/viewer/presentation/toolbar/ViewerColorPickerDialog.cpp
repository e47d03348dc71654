#include "features/viewer/presentation/toolbar/ViewerColorPickerDialog.h"

#include "core/utils/Await.h"

#include <QBoxLayout>
#include <QColorDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

namespace zentrova {

namespace {

QString hexText(std::uint32_t argb) {
    const QColor c = QColor::fromRgba(argb);
    return c.alpha() == 255 ? c.name(QColor::HexRgb).toUpper() : c.name(QColor::HexArgb).toUpper();
}

// A written colour: #RRGGBB (opaque) or #AARRGGBB; anything else is not a colour.
std::optional<std::uint32_t> parseHex(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^#?([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    const QString digits = match.captured(1);
    const std::uint32_t value = digits.toUInt(nullptr, 16);
    return digits.size() == 6 ? (0xFF000000u | value) : value;
}

QPushButton* recentSwatch(std::uint32_t argb, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFixedSize(22, 22);
    button->setToolTip(hexText(argb));
    button->setAccessibleName(hexText(argb));
    button->setStyleSheet(QStringLiteral("QPushButton { border-radius: 11px; border: 1px solid rgba(255,255,255,60);"
                                         " background: %1; }")
                              .arg(QColor::fromRgba(argb).name(QColor::HexArgb)));
    return button;
}

// The wheel is a part of the picker, not a dialog of its own: the keys that would close it
// (and leave the picker without it) go on to the picker, where Escape cancels and Enter
// applies.
class EmbeddedWheel : public QColorDialog {
public:
    explicit EmbeddedWheel(QWidget* parent) : QColorDialog(parent) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Enter:
        case Qt::Key_Return: event->ignore(); return;
        default: QColorDialog::keyPressEvent(event);
        }
    }
};

// The wheel's custom colours would be a second list of colours kept beside the recent ones,
// written by Qt into settings of its own: that part is not shown.
void hideCustomColours(QColorDialog& wheel) {
    const QString title = QColorDialog::tr("&Custom colors");
    const QString add = QColorDialog::tr("&Add to Custom Colors");
    for (auto* label : wheel.findChildren<QLabel*>()) {
        if (label->text() != title) continue;
        label->hide();
        if (label->buddy()) label->buddy()->hide();
    }
    for (auto* button : wheel.findChildren<QPushButton*>()) {
        if (button->text() == add) button->hide();
    }
}

}  // namespace

ViewerColorPickerDialog::ViewerColorPickerDialog(QWidget* parent, std::uint32_t initial, const QString& heading,
                                                 const std::vector<std::uint32_t>& recent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("viewerColorPicker"));
    setWindowTitle(heading);
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(heading, this);
    title->setObjectName(QStringLiteral("colorPickerHeading"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(16);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    column->addWidget(title);
    column->addWidget(new QLabel(QStringLiteral("Rueda"), this));

    _wheel = new EmbeddedWheel(this);
    _wheel->setWindowFlags(Qt::Widget);  // shown inside this dialog, not as a window of its own
    _wheel->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog | QColorDialog::ShowAlphaChannel);
    hideCustomColours(*_wheel);
    _wheel->setCurrentColor(QColor::fromRgba(initial));
    column->addWidget(_wheel);

    _entry = new QLineEdit(hexText(initial), this);
    _entry->setObjectName(QStringLiteral("colorPickerEntry"));
    _entry->setAccessibleName(QStringLiteral("Color personalizado"));
    _entry->setPlaceholderText(QStringLiteral("#RRGGBB"));
    column->addWidget(_entry);
    connect(_entry, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (const auto argb = parseHex(text)) {
            const QSignalBlocker block(_wheel);
            _wheel->setCurrentColor(QColor::fromRgba(*argb));
        }
    });
    connect(_wheel, &QColorDialog::currentColorChanged, this, [this](const QColor& colour) {
        if (!_entry->hasFocus()) _entry->setText(hexText(colour.rgba()));
    });

    column->addWidget(new QLabel(QStringLiteral("Recientes"), this));
    auto* recentRow = new QHBoxLayout();
    recentRow->setSpacing(6);
    for (const std::uint32_t argb : recent) {
        auto* swatch = recentSwatch(argb, this);
        connect(swatch, &QPushButton::clicked, this, [this, argb] { setCurrentColor(argb); });
        recentRow->addWidget(swatch);
    }
    recentRow->addStretch();
    column->addLayout(recentRow);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    auto* apply = new QPushButton(QStringLiteral("Aplicar"), this);
    cancel->setAutoDefault(false);
    apply->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    column->addLayout(buttons);
    // The written colour is the quickest way in: it takes the keyboard first.
    _entry->setFocus();
    _entry->selectAll();
}

std::uint32_t ViewerColorPickerDialog::currentColor() const {
    // A complete written colour wins: the wheel may not have caught up with the last key.
    if (const auto argb = parseHex(_entry->text())) return *argb;
    return _wheel->currentColor().rgba();
}

void ViewerColorPickerDialog::setCurrentColor(std::uint32_t argb) {
    _wheel->setCurrentColor(QColor::fromRgba(argb));
    _entry->setText(hexText(argb));
}

QCoro::Task<std::uint32_t> SystemViewerColorPicker::pick(QWidget* parent, std::uint32_t initial, QString heading,
                                                         std::vector<std::uint32_t> recent) {
    QPointer<ViewerColorPickerDialog> dialog(new ViewerColorPickerDialog(parent, initial, heading, recent));
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    const int outcome = co_await async::waitForAny(dialog.data(), -1, &QDialog::finished);
    if (outcome < 0 || !dialog) co_return initial;
    const std::uint32_t answer = dialog->result() == QDialog::Accepted ? dialog->currentColor() : initial;
    dialog->deleteLater();
    co_return answer;
}

}  // namespace zentrova
