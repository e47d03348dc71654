#pragma once

#include "features/step_report/domain/StepReport.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace zentrova {

// Asks for the report's title and a caption for each step (empty by default), and which of
// the captures it lists go in. Gives the report to write.
class StepReportDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxCaptionLength = 2000;

    // `included`: the captures checked at first, by their position in `steps`; all when empty.
    StepReportDialog(std::vector<StepReportStep> steps, QString projectName, std::vector<bool> included = {},
                     QWidget* parent = nullptr);

    // The steps checked, numbered again from 1 in their order, with their captions.
    StepReport report() const;

private:
    void _updateCreate();

    std::vector<StepReportStep> _steps;
    QString _projectName;
    QLineEdit* _title;
    std::vector<QCheckBox*> _included;
    std::vector<QLineEdit*> _captions;
    QPushButton* _create = nullptr;
};

}  // namespace zentrova
