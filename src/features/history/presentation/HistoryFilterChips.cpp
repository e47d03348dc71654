#include "features/history/presentation/HistoryFilterChips.h"

#include "core/controls/AppColorScheme.h"
#include "core/controls/AppTextTheme.h"

#include <QHBoxLayout>
#include <QPushButton>

#include <utility>

namespace zentrova {

HistoryFilterChips::HistoryFilterChips(const QStringList& projects, const std::optional<QString>& filter,
                                       Choose choose, QWidget* parent)
    : QScrollArea(parent), _choose(std::move(choose)) {
    setObjectName(QStringLiteral("historyFilterChips"));
    setFixedHeight(kHeight);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Fits the row to the area's height, so only horizontal overflow scrolls.
    setWidgetResizable(true);
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("historyFilterRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(8);

    QPushButton* all = _addChip(QStringLiteral("Todos"), !filter.has_value());
    layout->addWidget(all);
    connect(all, &QPushButton::clicked, this, [this, all](bool chosen) {
        if (chosen) {
            _choose(std::nullopt);
        } else {
            all->setChecked(true);  // unchoosing "Todos" leaves everything shown
        }
    });
    for (const QString& project : projects) {
        QPushButton* chip = _addChip(project, filter == project);
        layout->addWidget(chip);
        connect(chip, &QPushButton::clicked, this, [this, project](bool chosen) {
            // A click on the already chosen project chip unchecks it and asks for no filter, which
            // shows every project.
            _choose(chosen ? std::optional<QString>(project) : std::nullopt);
        });
    }
    // The stretch keeps the chips packed to the left when they do not fill the width.
    layout->addStretch(1);
    setWidget(row);
}

// Only creates, styles and records the chip; the caller adds it to the layout.
QPushButton* HistoryFilterChips::_addChip(const QString& label, bool selected) {
    const AppColorScheme& scheme = appColorScheme();
    // A button takes "&" for the mark of its keyboard shortcut: "R&D" would show "RD" and be
    // chosen by Alt+D. Doubled, it shows as itself; the filter keeps the real name.
    auto* chip = new QPushButton(QString(label).replace(u'&', QStringLiteral("&&")));
    chip->setObjectName(QStringLiteral("historyFilterChip"));
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFont(appTextStyle(TextVariant::labelSmall));
    chip->setFixedHeight(32);
    // A checked chip uses the secondary container colour for both background and border, so its
    // outline blends into its fill.
    chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                                       " border-radius: 8px; padding: 0 14px; }"
                                       "QPushButton:checked { background: %4; color: %5; border-color: %4; }")
                            .arg(scheme.surface.name(), scheme.onSurfaceVariant.name(), scheme.outline.name(),
                                 scheme.secondaryContainer.name(), scheme.onSecondaryContainer.name()));
    _chips << chip;
    return chip;
}

}  // namespace zentrova
