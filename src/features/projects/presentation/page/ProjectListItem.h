#pragma once

#include "features/projects/domain/ProjectEntity.h"

#include <QFrame>

#include <functional>

class QLabel;
class QToolButton;

namespace zentrova {

class AppButton;
class AppText;

// One project of the list, in a card: its short code in its colour, its name, the default
// marker, and the buttons to edit it, open its folder and make it the default.
class ProjectListItem : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const ProjectEntity&)> edit;
        std::function<void(const ProjectEntity&)> openFolder;
        std::function<void(const ProjectEntity&)> setDefault;
    };

    ProjectListItem(ProjectEntity project, Actions actions, QWidget* parent = nullptr);

    const ProjectEntity& project() const { return _project; }

    // The badge text: the name's ASCII letters and digits in upper case, cut or padded with "X"
    // to three; "PRY" when the name has none. The stored alias is not used here.
    static QString buildShortCode(const QString& name);

    // The card's border width in units: only the default project's card has one.
    static constexpr int kDefaultBorderWidth = 2;
    // Room below the card's body for its shadow.
    static constexpr int kShadowDepth = 3;
    static constexpr qreal kRadius = 12;

    // Where the card itself is drawn, its border's centre line.
    QRectF bodyRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProjectEntity _project;
    Actions _actions;
};

}  // namespace zentrova
