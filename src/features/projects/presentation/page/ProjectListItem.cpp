/*
 * Builds and paints one project card: a coloured short-code badge, the name with an optional
 * default marker, and buttons wired to the caller's Actions. Each button's handler passes the
 * card's own copy of the project to its callback, and does nothing when that callback is empty.
 * The card draws its rounded body and shadow itself in paintEvent; the layout's bottom margin
 * leaves kShadowDepth units free for that shadow.
 */
#include "features/projects/presentation/page/ProjectListItem.h"

#include "core/controls/AppButton.h"
#include "core/controls/AppColorScheme.h"
#include "core/controls/AppText.h"
#include "features/projects/presentation/page/ProjectIcons.h"
#include "l10n/AppLocalizations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace zentrova {

namespace {

// The tool tip and the accessible name share the localised text, so a screen reader announces the
// same label the pointer shows.
QToolButton* iconButton(ProjectIconShape shape, const QString& tip, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(projectIcon(shape, appColorScheme().onSurfaceVariant));
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(40, 40);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

}  // namespace

// Only ASCII letters and digits count, and others are skipped, not converted: "Café 2" gives
// "CAF2", cut to "CAF"; "Ñu" gives "U", padded to "UXX"; "--" gives the fallback.
QString ProjectListItem::buildShortCode(const QString& name) {
    QString code;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) code += c.toUpper();
    }
    if (code.isEmpty()) return QStringLiteral("PRY");
    if (code.size() < 3) return code.leftJustified(3, QLatin1Char('X'));
    return code.left(3);
}

ProjectListItem::ProjectListItem(ProjectEntity project, Actions actions, QWidget* parent)
    : QFrame(parent), _project(std::move(project)), _actions(std::move(actions)) {
    const AppLocalizations& texts = AppLocalizations::of(QLocale());
    const AppColorScheme& scheme = appColorScheme();
    // The stored value is ARGB and its alpha is kept; the stylesheet gets it as #AARRGGBB, so a
    // translucent project colour stays translucent in the badge.
    const QColor own = QColor::fromRgba(_project.color);
    setObjectName(QStringLiteral("projectCard"));

    auto* row = new QHBoxLayout(this);
    // The extra kShadowDepth at the bottom keeps the buttons and text off the strip that bodyRect
    // leaves for the shadow.
    row->setContentsMargins(16, 12, 12, 12 + kShadowDepth);
    row->setSpacing(12);

    auto* badge = new QLabel(buildShortCode(_project.name), this);
    badge->setObjectName(QStringLiteral("projectShortCode"));
    // Plain text, so a name that looks like markup is shown as typed.
    badge->setTextFormat(Qt::PlainText);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(40, 40);
    QFont badgeFont = appTextStyle(TextVariant::labelSmall);
    badgeFont.setWeight(QFont::Bold);
    badge->setFont(badgeFont);
    badge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 8px;").arg(own.name(QColor::HexArgb)));
    row->addWidget(badge);

    auto* texts_ = new QVBoxLayout();
    texts_->setSpacing(2);
    texts_->addStretch(1);
    auto* name = new AppText(_project.name, TextVariant::titleMedium, AppTextOptions{}.withMaxLines(1), this);
    name->setObjectName(QStringLiteral("projectName"));
    // An ignored horizontal policy lets the card narrow below the name's full width instead of the
    // name widening the row.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Maximum);
    texts_->addWidget(name);
    if (_project.isDefault) {
        auto* marker = new AppText(QStringLiteral("★ ") + texts.setAsDefault(), TextVariant::bodySmall,
                                   AppTextOptions{}.withColor(scheme.primary).withMaxLines(1), this);
        marker->setObjectName(QStringLiteral("projectDefaultMarker"));
        texts_->addWidget(marker);
    }
    texts_->addStretch(1);
    row->addLayout(texts_, 1);

    auto* edit = iconButton(ProjectIconShape::pencil, texts.edit(), QStringLiteral("projectEdit"), this);
    // The card is the connection's context object, so Qt drops these connections when the card is
    // destroyed.
    connect(edit, &QToolButton::clicked, this, [this] {
        if (_actions.edit) _actions.edit(_project);
    });
    row->addWidget(edit);
    auto* open = iconButton(ProjectIconShape::folder, texts.openFolder(), QStringLiteral("projectOpenFolder"), this);
    connect(open, &QToolButton::clicked, this, [this] {
        if (_actions.openFolder) _actions.openFolder(_project);
    });
    row->addWidget(open);
    // Only a non-default card gets the set-default button; the default card shows the marker in
    // its place.
    if (!_project.isDefault) {
        auto* setDefault = new AppButton(
            texts.setDefault(),
            [this] {
                if (_actions.setDefault) _actions.setDefault(_project);
            },
            AppButtonVariant::text, this);
        setDefault->setObjectName(QStringLiteral("projectSetDefault"));
        row->addWidget(setDefault);
    }
}

QRectF ProjectListItem::bodyRect() const {
    // Insetting by half the pen width keeps the stroke inside the widget: 1 unit for the default
    // card's 2-unit border, 0.5 for the others' 1-unit outline. The bottom also gives up
    // kShadowDepth for the shadow.
    const qreal inset = _project.isDefault ? kDefaultBorderWidth / 2.0 : 0.5;
    return QRectF(rect()).adjusted(inset, inset, -inset, -kShadowDepth - inset);
}

void ProjectListItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body = bodyRect();
    // A soft shadow below the card; the default project's stands a little higher.
    const int layers = _project.isDefault ? kShadowDepth : 1;
    // A default card gets three layers, offset 3, 2 and 1 units down with alpha 22 each, so the
    // overlap is darkest next to the card; other cards get one layer 1 unit down with alpha 30.
    // The body is painted over them afterwards.
    for (int i = layers; i >= 1; --i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, _project.isDefault ? 22 : 30));
        painter.drawRoundedRect(body.translated(0, i), kRadius, kRadius);
    }
    const AppColorScheme& scheme = appColorScheme();
    painter.setBrush(scheme.surface);
    if (_project.isDefault) {
        painter.setPen(QPen(QColor::fromRgba(_project.color), kDefaultBorderWidth));
    } else {
        painter.setPen(QPen(scheme.outlineVariant, 1));
    }
    painter.drawRoundedRect(body, kRadius, kRadius);
}

}  // namespace zentrova
