#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace zentrova {

// The countdown's number: a red ring that shrinks in as the number grows out, both starting
// again for every new number.
class AnimatedCountdownNumber : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 138;
    static constexpr int kRingDiameter = 114;
    static constexpr int kRingMs = 920;
    static constexpr int kNumberMs = 700;
    static constexpr double kRingFrom = 1.22;
    static constexpr double kRingTo = 0.96;
    static constexpr double kNumberFrom = 0.86;
    static constexpr double kNumberTo = 1.0;

    explicit AnimatedCountdownNumber(QWidget* parent = nullptr);

    int number() const { return _number; }
    void setNumber(int n);

    double ringScale() const;
    double ringOpacity() const;
    double numberScale() const;
    double numberOpacity() const;
    // Moves both animations to `ms` after the number appeared; they run on from there.
    void setAnimationTime(int ms);

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation _ring;
    QVariantAnimation _grow;
    int _number = 0;
};

}  // namespace zentrova
