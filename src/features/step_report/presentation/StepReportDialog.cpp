/*
 * Builds the dialog in which the user titles a report, picks which steps go in and gives each a
 * caption, then turns those choices into a StepReport. The constructor lays out, per step, a row
 * with a checkbox and the step's time and a row with its caption, in a scrollable grid, keeping
 * the checkbox and caption widgets in vectors that run parallel to _steps by index. Each checkbox
 * enables or disables its caption and calls _updateCreate, which keeps the create button enabled
 * only while some step is checked. report() reads those widgets back once the dialog has been
 * accepted.
 */
#include "features/step_report/presentation/StepReportDialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

namespace zentrova {

StepReportDialog::StepReportDialog(std::vector<StepReportStep> steps, QString projectName, std::vector<bool> included,
                                   QWidget* parent)
    : QDialog(parent), _steps(std::move(steps)), _projectName(std::move(projectName)) {
    setObjectName(QStringLiteral("stepReportDialog"));
    setWindowTitle(QStringLiteral("Crear informe"));
    setAccessibleName(windowTitle());
    resize(720, 560);
    auto* layout = new QVBoxLayout(this);

    auto* titleLabel = new QLabel(QStringLiteral("Título del informe"), this);
    _title = new QLineEdit(QStringLiteral("Informe de pasos"), this);
    _title->setObjectName(QStringLiteral("stepReportTitle"));
    _title->setAccessibleName(titleLabel->text());
    _title->setMaxLength(200);
    titleLabel->setBuddy(_title);
    layout->addWidget(titleLabel);
    layout->addWidget(_title);
    auto* hint = new QLabel(QStringLiteral("Escribe, si quieres, lo que ocurre en cada paso. "
                                           "Los pasos sin marcar no entran en el informe."),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto* rows = new QWidget(this);
    auto* grid = new QGridLayout(rows);
    for (std::size_t i = 0; i < _steps.size(); ++i) {
        const StepReportStep& step = _steps[i];
        // Two grid rows per step: row 2i for the checkbox and time, row 2i+1 for the caption
        // across both columns; the third step (i = 2) takes rows 4 and 5.
        const int row = static_cast<int>(i) * 2;
        auto* include = new QCheckBox(step.fileName, rows);
        // Object names count from 1 by position in the list, not by the step's number field.
        include->setObjectName(QStringLiteral("stepReportInclude%1").arg(i + 1));
        include->setAccessibleName(QStringLiteral("Incluir ") + step.fileName);
        // An empty `included` checks every step; otherwise a step past its end starts unchecked,
        // so two entries for five steps leave steps three to five off.
        include->setChecked(included.empty() || (i < included.size() && included[i]));
        auto* time = new QLabel(step.time.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), rows);
        auto* caption = new QLineEdit(step.caption, rows);
        caption->setObjectName(QStringLiteral("stepReportCaption%1").arg(i + 1));
        caption->setAccessibleName(QStringLiteral("Descripción de ") + step.fileName);
        caption->setPlaceholderText(QStringLiteral("Descripción del paso (opcional)"));
        caption->setMaxLength(kMaxCaptionLength);
        grid->addWidget(include, row, 0);
        grid->addWidget(time, row, 1, Qt::AlignRight);
        grid->addWidget(caption, row + 1, 0, 1, 2);
        // Pushed in step order so that _included[i] and _captions[i] always belong to _steps[i];
        // report() indexes all three alike.
        _included.push_back(include);
        _captions.push_back(caption);
        connect(include, &QCheckBox::toggled, this, [this, caption](bool on) {
            caption->setEnabled(on);
            _updateCreate();
        });
        // Set once here because toggled fires only on later changes, so a step that starts
        // unchecked would otherwise show an editable caption.
        caption->setEnabled(include->isChecked());
    }
    // Stretch on the row after the last caption keeps the rows packed at the top when there are
    // few steps.
    grid->setRowStretch(static_cast<int>(_steps.size()) * 2, 1);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(rows);
    layout->addWidget(scroll, 1);

    auto* buttons = new QDialogButtonBox(this);
    _create = buttons->addButton(QStringLiteral("Crear informe"), QDialogButtonBox::AcceptRole);
    _create->setObjectName(QStringLiteral("stepReportCreate"));
    _create->setDefault(true);
    auto* cancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("stepReportCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Run once after every row exists, so the button starts disabled when nothing is checked,
    // including when there are no steps at all.
    _updateCreate();
}

void StepReportDialog::_updateCreate() {
    bool any = false;
    for (const QCheckBox* include : _included) any = any || include->isChecked();
    _create->setEnabled(any);
}

StepReport StepReportDialog::report() const {
    StepReport report;
    report.title = _title->text().trimmed();
    // A title left blank or made only of spaces falls back to the default shown at first.
    if (report.title.isEmpty()) report.title = QStringLiteral("Informe de pasos");
    // The report's date is the moment report() runs, not when the dialog was opened.
    report.createdAt = QDateTime::currentDateTime();
    report.projectName = _projectName;
    for (std::size_t i = 0; i < _steps.size(); ++i) {
        if (!_included[i]->isChecked()) continue;
        StepReportStep step = _steps[i];
        // Numbered by position among the checked steps: of four steps with only the second and
        // fourth checked, they become 1 and 2.
        step.number = static_cast<int>(report.steps.size()) + 1;
        // The caption is taken as typed, untrimmed, unlike the title.
        step.caption = _captions[i]->text();
        report.steps.push_back(std::move(step));
    }
    return report;
}

}  // namespace zentrova
