#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace zentrova {

// Tells the user that something they asked for failed (an image that would not open, a
// save, a copy, a share), in the editor's own words, over the top of the canvas. It goes
// when closed or after a while; the document on screen is left as it was.
class ViewerErrorNotice : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShownMs = 12000;
    static constexpr int kMaxWidth = 640;

    explicit ViewerErrorNotice(QWidget* parent = nullptr);

    // Shows the message (replacing one already shown) and starts the time again.
    void showMessage(const QString& message);
    QString message() const;
    // Puts the notice centred near the top of `area`, given in the parent's coordinates.
    void placeIn(const QRect& area);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* _label;
    QToolButton* _close;
    QTimer _hideTimer;
    QRect _area;
};

}  // namespace zentrova
