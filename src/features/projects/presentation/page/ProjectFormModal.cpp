#include "features/projects/presentation/page/ProjectFormModal.h"

#include "core/controls/AppButton.h"
#include "core/controls/AppColorPicker.h"
#include "core/controls/AppColorScheme.h"
#include "core/controls/AppText.h"
#include "features/projects/presentation/ProjectBloc.h"
#include "l10n/AppLocalizations.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace zentrova {

namespace {

// A field the user can read but not change: a small label over its value.
class _ReadOnlyRow : public QWidget {
public:
    _ReadOnlyRow(const QString& label, const QString& value, int maxLines, const QString& name, QWidget* parent)
        : QWidget(parent) {
        setObjectName(name);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        column->addWidget(new AppText(label, TextVariant::labelSmall,
                                      AppTextOptions{}.withColor(appColorScheme().onSurfaceVariant), this));
        auto* text = new AppText(value, TextVariant::bodyLarge, AppTextOptions{}.withMaxLines(maxLines), this);
        text->setObjectName(name + QStringLiteral("Value"));
        column->addWidget(text);
    }
};

}  // namespace

ProjectFormModal::ProjectFormModal(ProjectEntity project, ProjectBloc& bloc, QWidget* parent)
    : QDialog(parent),
      _project(std::move(project)),
      _bloc(bloc),
      _selectedColor(_project.color),
      _isDefault(_project.isDefault) {
    const AppLocalizations& texts = AppLocalizations::of(QLocale());
    setObjectName(QStringLiteral("projectFormModal"));
    setWindowTitle(texts.editProject());
    setMaximumWidth(kMaxWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(16);
    auto* title = new AppText(texts.editProject(), TextVariant::titleLarge, {}, this);
    title->setObjectName(QStringLiteral("projectFormTitle"));
    column->addWidget(title);
    column->addWidget(new _ReadOnlyRow(texts.projectName(), _project.name, 1, QStringLiteral("projectFormName"), this));
    column->addWidget(
        new _ReadOnlyRow(texts.folderPath(), _project.folderPath, 2, QStringLiteral("projectFormFolder"), this));

    _picker = new AppColorPicker(
        _selectedColor,
        [this](QRgb color) {
            _selectedColor = color;
            _picker->setCurrentColor(color);
        },
        texts.projectColor(), this);
    _picker->setObjectName(QStringLiteral("projectFormColor"));
    column->addWidget(_picker);

    _defaultCheck = new QCheckBox(texts.setAsDefault(), this);
    _defaultCheck->setObjectName(QStringLiteral("projectFormDefault"));
    _defaultCheck->setChecked(_isDefault);
    connect(_defaultCheck, &QCheckBox::toggled, this, [this](bool checked) { _isDefault = checked; });
    column->addWidget(_defaultCheck);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new AppButton(texts.cancel(), [this] { reject(); }, AppButtonVariant::text, this);
    cancel->setObjectName(QStringLiteral("projectFormCancel"));
    buttons->addWidget(cancel);
    auto* confirm = new AppButton(texts.edit(), [this] { _submit(); }, AppButtonVariant::primary, this);
    confirm->setObjectName(QStringLiteral("projectFormSubmit"));
    buttons->addWidget(confirm);
    column->addLayout(buttons);

    // A window is not given the height its width needs by itself: its layout would hold it at
    // the height the texts take when squeezed to their narrowest, rows spread far apart.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    const int width = std::min(kMaxWidth, sizeHint().width());
    resize(width, heightForWidth(width));
}

void ProjectFormModal::_submit() {
    // The list may have changed while the dialog was open (another process made this project
    // the default, gave it an alias or a colour): start from the project as it is now, and let
    // the dialog change the colour and the default flag only where the user changed them.
    ProjectEntity current = _project;
    if (const ProjectList* latest = _bloc.projects()) {
        const auto found = std::find_if(latest->begin(), latest->end(),
                                        [&](const ProjectEntity& p) { return p.id == _project.id; });
        if (found != latest->end()) current = *found;
    }
    const bool isDefault = _isDefault != _project.isDefault ? _isDefault : current.isDefault;
    const auto color = _selectedColor != _project.color ? _selectedColor : current.color;
    _bloc.add(ProjectUpdated{current.copyWith({.color = color, .isDefault = isDefault})});
    accept();
}

}  // namespace zentrova
