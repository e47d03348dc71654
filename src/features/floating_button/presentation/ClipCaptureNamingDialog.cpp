/*
 * Builds the frameless naming card for a clip capture and turns its fields into one
 * ClipCaptureNamingDecision. Every edit clears the error and rebuilds the preview, which runs a
 * fresh ClipNamingSequence to show the two names that would follow. Save needs a non-blank base
 * name; Skip without one first asks a confirmation through a replaceable callback, and both
 * buttons are ignored while that question is open. Cancel and Escape give no decision, and
 * finished is emitted at most once, whichever way the dialog ends.
 */
#include "features/floating_button/presentation/ClipCaptureNamingDialog.h"

#include "features/floating_button/presentation/ClipDialogEntrance.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace zentrova {

namespace {

// Applied to the whole dialog; the object names set below pick out each label's look.
const QString kStyle = QStringLiteral(
    "QLabel, QCheckBox { background: transparent; }"
    "QLabel { color: rgba(255,255,255,200); font-size: 13px; }"
    "QLabel#clipNamingTitle { color: white; font-size: 19px; font-weight: 700; }"
    "QLabel#clipNamingNoteTitle { color: #8DB9FF; font-size: 13px; font-weight: 700; }"
    "QLabel#clipNamingPreviewTitle { color: rgba(255,255,255,150); font-size: 12px; font-weight: 700; }"
    "QLabel#clipNamingPreview { color: white; font-size: 15px; font-weight: 700; }"
    "QLabel#clipNamingNextNames { color: rgba(255,255,255,170); font-size: 12px; }"
    "QLabel#clipNamingExplanation { color: rgba(255,255,255,140); font-size: 12px; }"
    "QLabel#clipNamingError { color: #FF6B6B; font-size: 12px; font-weight: 600; }"
    "QFrame#clipNamingNote { background: rgba(47,120,224,34); border: 1px solid rgba(141,185,255,70);"
    " border-radius: 10px; }"
    "QFrame#clipNamingPreviewBox { background: rgba(255,255,255,10); border: 1px solid rgba(255,255,255,30);"
    " border-radius: 10px; }"
    "QLineEdit { background: #0E1318; color: white; border: 1px solid rgba(255,255,255,50); border-radius: 8px;"
    " padding: 7px 10px; font-size: 14px; selection-background-color: #2F78E0; }"
    "QLineEdit:focus { border: 1px solid #2F78E0; }"
    "QCheckBox { color: rgba(255,255,255,210); font-size: 13px; spacing: 8px; }"
    "QCheckBox::indicator { width: 16px; height: 16px; border: 1px solid rgba(255,255,255,90); border-radius: 4px;"
    " background: #0E1318; }"
    "QCheckBox::indicator:checked { background: #2F78E0; border: 1px solid #8DB9FF; }"
    "QPushButton { background: rgba(255,255,255,18); color: white; border: 1px solid rgba(255,255,255,45);"
    " border-radius: 8px; padding: 8px 18px; font-size: 13px; font-weight: 600; }"
    "QPushButton:hover { background: rgba(255,255,255,32); }"
    "QPushButton:focus { border: 1px solid #8DB9FF; }"
    "QPushButton#clipNamingSave { background: #2F78E0; border: 1px solid #2F78E0; }"
    "QPushButton#clipNamingSave:hover { background: #3D86EE; }");

// Shown under the form when Save is pressed with a blank base name.
const QString kSaveWithoutName =
    QStringLiteral("Escribe un nombre para guardar o usa Omitir para conservar el nombre por defecto.");

QLabel* plainLabel(const QString& text, const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);  // names come from the user, never markup
    return label;
}

}  // namespace

// The confirmation starts as the built-in question dialog; setDefaultNameConfirmation can swap it
// for another before Skip is pressed.
ClipCaptureNamingDialog::ClipCaptureNamingDialog(QWidget* parent)
    : QWidget(parent), _confirmDefaultName(&ClipCaptureNamingDialog::askDefaultNameConfirmation) {
    setObjectName(QStringLiteral("clipCaptureNamingDialog"));
    setAccessibleName(QStringLiteral("Nombre para la captura clip"));
    setAttribute(Qt::WA_TranslucentBackground);  // the rounded card is painted over the window's surface
    setStyleSheet(kStyle);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(26, 22, 26, 20);
    layout->setSpacing(10);
    layout->addWidget(plainLabel(QStringLiteral("Nombre para la captura clip"), QStringLiteral("clipNamingTitle"), this));

    auto* note = new QFrame(this);
    note->setObjectName(QStringLiteral("clipNamingNote"));
    auto* noteLayout = new QVBoxLayout(note);
    noteLayout->setContentsMargins(12, 8, 12, 8);
    noteLayout->setSpacing(2);
    noteLayout->addWidget(plainLabel(QStringLiteral("Siguiente paso"), QStringLiteral("clipNamingNoteTitle"), note));
    auto* noteText = plainLabel(QStringLiteral("Configura el nombre y luego realiza el clip para tomar la captura."),
                                QStringLiteral("clipNamingNoteText"), note);
    noteText->setWordWrap(true);
    noteLayout->addWidget(noteText);
    layout->addWidget(note);

    auto* form = new QGridLayout();
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(4);
    _baseNameController = new QLineEdit(this);
    _baseNameController->setObjectName(QStringLiteral("clipNamingBaseName"));
    _baseNameController->setAccessibleName(QStringLiteral("Nombre base"));
    _baseNameController->setPlaceholderText(QStringLiteral("Ejemplo: cafecaliente"));
    // The seed field starts at "1", so the preview shows base-1 as soon as a base is typed.
    _sequenceController = new QLineEdit(QStringLiteral("1"), this);
    _sequenceController->setObjectName(QStringLiteral("clipNamingSequence"));
    // A file name holds at most 255 bytes: 60 + 20 characters of at most 3 bytes each in
    // UTF-8, with the dash, the extension and a counter, always fit.
    _baseNameController->setMaxLength(kMaxBaseNameLength);
    _sequenceController->setMaxLength(kMaxSequenceLength);
    _sequenceController->setAccessibleName(QStringLiteral("Nomenclatura inicial"));
    _sequenceController->setPlaceholderText(QStringLiteral("Ejemplo: 1, 01, A1 o 1a"));
    auto* baseLabel = plainLabel(QStringLiteral("Nombre base"), QStringLiteral("clipNamingBaseNameLabel"), this);
    auto* sequenceLabel =
        plainLabel(QStringLiteral("Nomenclatura inicial"), QStringLiteral("clipNamingSequenceLabel"), this);
    baseLabel->setBuddy(_baseNameController);
    sequenceLabel->setBuddy(_sequenceController);
    form->addWidget(baseLabel, 0, 0);
    form->addWidget(sequenceLabel, 0, 1);
    form->addWidget(_baseNameController, 1, 0);
    form->addWidget(_sequenceController, 1, 1);
    // The base name column takes three parts of the width to the seed's two.
    form->setColumnStretch(0, 3);
    form->setColumnStretch(1, 2);
    layout->addLayout(form);

    // When checked, Save keeps the pattern for the captures after this one; Skip ignores it.
    _usePattern = new QCheckBox(QStringLiteral("Usar este patron para las siguientes capturas"), this);
    _usePattern->setObjectName(QStringLiteral("clipNamingUsePattern"));
    _usePattern->setAccessibleName(_usePattern->text());
    layout->addWidget(_usePattern);
    // Only carried into the decision; nothing in this dialog reads it.
    _markClicks = new QCheckBox(QStringLiteral("Marcar el clic en cada captura"), this);
    _markClicks->setObjectName(QStringLiteral("clipNamingMarkClicks"));
    _markClicks->setAccessibleName(_markClicks->text());
    layout->addWidget(_markClicks);

    auto* previewBox = new QFrame(this);
    previewBox->setObjectName(QStringLiteral("clipNamingPreviewBox"));
    auto* previewLayout = new QVBoxLayout(previewBox);
    previewLayout->setContentsMargins(12, 8, 12, 8);
    previewLayout->setSpacing(2);
    previewLayout->addWidget(plainLabel(QStringLiteral("Vista previa"), QStringLiteral("clipNamingPreviewTitle"), previewBox));
    // Both preview labels start empty; _updatePreview fills them at the end of the constructor.
    _preview = plainLabel({}, QStringLiteral("clipNamingPreview"), previewBox);
    _preview->setAccessibleName(QStringLiteral("Vista previa"));
    _nextNames = plainLabel({}, QStringLiteral("clipNamingNextNames"), previewBox);
    // A long name is cut at the box's edge instead of widening the dialog past its window.
    for (QLabel* label : {_preview, _nextNames}) label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    previewLayout->addWidget(_preview);
    previewLayout->addWidget(_nextNames);
    layout->addWidget(previewBox);

    auto* explanation = plainLabel(QStringLiteral("Si activas el patron y dejas la nomenclatura vacia, se usara 1. "
                                                  "Si omites sin escribir un nombre, esta captura conservara el "
                                                  "nombre por defecto."),
                                   QStringLiteral("clipNamingExplanation"), this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    _errorText = plainLabel({}, QStringLiteral("clipNamingError"), this);
    _errorText->setWordWrap(true);
    _errorText->hide();
    layout->addWidget(_errorText);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    buttons->addStretch(1);
    _cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    _cancel->setObjectName(QStringLiteral("clipNamingCancel"));
    _skip = new QPushButton(QStringLiteral("Omitir"), this);
    _skip->setObjectName(QStringLiteral("clipNamingSkip"));
    _save = new QPushButton(QStringLiteral("Guardar"), this);
    _save->setObjectName(QStringLiteral("clipNamingSave"));
    for (QPushButton* button : {_cancel, _skip, _save}) {
        button->setAccessibleName(button->text());
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoDefault(true);  // Enter on a focused button presses that button
        buttons->addWidget(button);
    }
    _save->setDefault(true);
    layout->addLayout(buttons);

    // Cancel ends with no decision, the same as Escape.
    connect(_cancel, &QPushButton::clicked, this, [this] { _finish(std::nullopt); });
    connect(_skip, &QPushButton::clicked, this, &ClipCaptureNamingDialog::_submitSkip);
    connect(_save, &QPushButton::clicked, this, &ClipCaptureNamingDialog::_submitSave);
    // Any change to the name, the seed or the pattern box clears a shown error and rebuilds the
    // preview. The click-marking box does not change names, so it is not connected.
    const auto edited = [this] {
        _setErrorText({});
        _updatePreview();
    };
    connect(_baseNameController, &QLineEdit::textChanged, this, edited);
    connect(_sequenceController, &QLineEdit::textChanged, this, edited);
    connect(_usePattern, &QCheckBox::toggled, this, edited);

    _entrance = new ClipDialogEntrance(this);
    _updatePreview();
}

void ClipCaptureNamingDialog::setMarkClicks(bool mark) { _markClicks->setChecked(mark); }

// Replaces the Skip-without-name question; the callback gets this dialog and an answer function.
// Until it calls that answer, Save and Skip stay ignored.
void ClipCaptureNamingDialog::setDefaultNameConfirmation(DefaultNameConfirmation confirmation) {
    _confirmDefaultName = std::move(confirmation);
}

void ClipCaptureNamingDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_shown) return;  // the window coming back keeps the focus where the user left it
    _shown = true;
    // Plays the entrance and focuses the base name only on the first show.
    _entrance->start();
    _baseNameController->setFocus(Qt::OtherFocusReason);
}

void ClipCaptureNamingDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    // Escape cancels, like the Cancel button.
    case Qt::Key_Escape: _finish(std::nullopt); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Reaches here from the fields and the checkbox; a focused button takes its own Enter.
        _submitSave();
        return;
    default: QWidget::keyPressEvent(event);
    }
}

void ClipCaptureNamingDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 28), 1));
    painter.setBrush(QColor::fromRgba(0xFF19212A));
    // Inset by half a pixel so the 1-pixel outline lies wholly inside the widget; the area outside
    // the rounded rectangle stays transparent.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

ClipCaptureNamingDecision ClipCaptureNamingDialog::_decision(bool usePattern) const {
    // Both texts are trimmed; the caller picks usePattern, since Skip never keeps the pattern.
    return {_baseNameController->text().trimmed(), _sequenceController->text().trimmed(), usePattern,
            _markClicks->isChecked()};
}

void ClipCaptureNamingDialog::_submitSave() {
    // Ignored once finished or while the default-name question is open, so a repeated Enter or
    // click cannot finish twice or overlap the question.
    if (_finished || _confirming) return;
    // A name of spaces only counts as blank.
    if (_baseNameController->text().trimmed().isEmpty()) {
        _setErrorText(kSaveWithoutName);
        return;
    }
    _finish(_decision(_usePattern->isChecked()));
}

void ClipCaptureNamingDialog::_submitSkip() {
    if (_finished || _confirming) return;
    // Skip never sets the pattern: a typed name finishes at once, and only this capture takes it,
    // as base or base-seed.
    const ClipCaptureNamingDecision decision = _decision(false);
    if (!decision.baseName.isEmpty()) {
        _finish(decision);
        return;
    }
    // Set before the callback runs, so an answer given at once is still accepted.
    _confirming = true;
    QPointer<ClipCaptureNamingDialog> self(this);
    // Declining leaves the dialog open, with Save and Skip usable again.
    auto answer = [self, decision](bool confirmed) {
        if (!self || !self->_confirming) return;  // gone, or answered already
        self->_confirming = false;
        if (confirmed) self->_finish(decision);
    };
    _confirmDefaultName(this, answer);
}

void ClipCaptureNamingDialog::_finish(std::optional<ClipCaptureNamingDecision> decision) {
    // finished carries the decision from the first way out; later calls do nothing.
    if (_finished) return;
    _finished = true;
    Q_EMIT finished(std::move(decision));
}

void ClipCaptureNamingDialog::_setErrorText(const QString& text) {
    // Unchanged text leaves the label alone; empty text hides it, and any other text shows it.
    if (text == _errorText->text()) return;
    _errorText->setText(text);
    _errorText->setVisible(!text.isEmpty());
}

void ClipCaptureNamingDialog::_updatePreview() {
    const QString base = _baseNameController->text().trimmed();
    QString seed = _sequenceController->text().trimmed();
    const bool pattern = _usePattern->isChecked();
    // Mirrors effectiveSequenceSeed: the base "cafe" with an empty seed and the pattern on
    // previews "cafe-1" and "Siguientes: cafe-2, cafe-3...". The seed "01" gives "cafe-01", then
    // "cafe-02, cafe-03".
    if (seed.isEmpty() && pattern) seed = QStringLiteral("1");
    const QString preview = base.isEmpty()  ? QStringLiteral("Sin nombre personalizado")
                            : seed.isEmpty() ? base
                                             : base + u'-' + seed;
    _preview->setText(preview);
    _preview->setToolTip(preview);
    QString next;
    // The following names exist only with the pattern on and a base typed; otherwise the line is
    // emptied and hidden.
    if (pattern && !base.isEmpty()) {
        // A fresh sequence is built each time: its first name belongs to the second capture, since
        // the first capture takes the seed itself.
        auto sequence = ClipNamingSequence::fromBaseAndSeed(base, seed);
        const QString second = sequence.consumeCurrentName();
        const QString third = sequence.consumeCurrentName();
        next = QStringLiteral("Siguientes: ") + second + QStringLiteral(", ") + third + QStringLiteral("...");
    }
    _nextNames->setText(next);
    _nextNames->setToolTip(next);
    _nextNames->setVisible(!next.isEmpty());
}

void ClipCaptureNamingDialog::askDefaultNameConfirmation(QWidget* parent, std::function<void(bool confirmed)> answer) {
    // Parented to the naming dialog and deleted after it answers.
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("clipDefaultNameDialog"));
    dialog->setWindowTitle(QStringLiteral("Nombre por defecto"));
    dialog->setAccessibleName(QStringLiteral("Nombre por defecto"));
    // The naming window stays above other windows; its question must not open behind it.
    if (parent && parent->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
    // Window-modal blocks only the window the naming dialog sits in; with no parent, the whole
    // application waits.
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setStyleSheet(QStringLiteral(
        "QDialog { background: #19212A; }"
        "QLabel { color: rgba(255,255,255,210); font-size: 13px; }"
        "QLabel#clipDefaultNameTitle { color: white; font-size: 16px; font-weight: 700; }"
        "QPushButton { background: #2F78E0; color: white; border: none; border-radius: 8px; padding: 8px 20px;"
        " font-size: 13px; font-weight: 600; }"));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(22, 18, 22, 16);
    layout->setSpacing(12);
    layout->addWidget(plainLabel(QStringLiteral("Nombre por defecto"), QStringLiteral("clipDefaultNameTitle"), dialog));
    auto* text = plainLabel(QStringLiteral("Esta captura se guardara con el nombre por defecto actual."),
                            QStringLiteral("clipDefaultNameText"), dialog);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    auto* confirm = new QPushButton(QStringLiteral("Entendido"), dialog);
    confirm->setObjectName(QStringLiteral("clipDefaultNameConfirm"));
    confirm->setAccessibleName(confirm->text());
    // The default button, so Enter in the question confirms.
    confirm->setDefault(true);
    row->addWidget(confirm);
    layout->addLayout(row);
    // Only the button accepts; closing the question any other way rejects it, which answers false.
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    // Answered from the event loop, once the click that closed the question has unwound: the
    // answer may end the naming and take its window away.
    QObject::connect(
        dialog, &QDialog::finished, dialog,
        [dialog, answer = std::move(answer)](int result) {
            dialog->deleteLater();
            answer(result == QDialog::Accepted);
        },
        Qt::QueuedConnection);
    // open() shows the question without blocking and returns at once; the answer arrives later
    // through finished.
    dialog->open();
}

}  // namespace zentrova
