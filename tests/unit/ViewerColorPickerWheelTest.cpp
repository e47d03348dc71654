// The wheel inside the advanced colour picker is a part of it: the keys that end a dialog
// end the picker, and the wheel keeps no list of colours of its own.
#include "features/viewer/presentation/toolbar/ViewerColorPickerDialog.h"
#include "ViewerScreenFixture.h"

#include <QAbstractSpinBox>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace zentrova {
namespace {

TEST(ViewerColorPickerWheelTest, EscapeOrEnterInsideTheWheelEndsThePickerWithTheWheelShown) {
    struct Case {
        const char* what;
        bool inHexEntry;  // the wheel's own written colour, else one of its number boxes
        const char* typed;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int result;
        std::optional<std::uint32_t> colour;  // the colour applied, when the case sets one
    };
    const Case cases[] = {
        {"Escape in a number box", false, "", Qt::Key_Escape, {}, QDialog::Rejected, std::nullopt},
        {"Enter on the keypad in a number box", false, "", Qt::Key_Enter, Qt::KeypadModifier, QDialog::Accepted,
         std::nullopt},
        {"Return in the written colour", true, "#1e88e5", Qt::Key_Return, {}, QDialog::Accepted, 0xFF1E88E5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget parent;
        parent.show();
        ViewerColorPickerDialog dialog(&parent, 0xFF7B61FF, QStringLiteral("Selecciona un color"), {});
        std::optional<int> finished;
        QObject::connect(&dialog, &QDialog::finished, [&](int result) { finished = result; });
        dialog.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto* wheel = dialog.findChild<QColorDialog*>();
        ASSERT_TRUE(wheel);
        QWidget* target = wheel->findChild<QSpinBox*>();
        if (c.inHexEntry) {
            for (auto* edit : wheel->findChildren<QLineEdit*>()) {
                if (!qobject_cast<QAbstractSpinBox*>(edit->parentWidget())) target = edit;
            }
        }
        ASSERT_TRUE(target && target->isVisible());
        target->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(target)) {
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        }
        QTest::keyClick(target, c.key, c.modifiers);
        test::pump(10);
        EXPECT_TRUE(wheel->isVisibleTo(&dialog)) << "the wheel stays in the picker";
        ASSERT_TRUE(finished.has_value()) << "the picker ends";
        EXPECT_EQ(*finished, c.result);
        if (c.colour) {
            EXPECT_EQ(dialog.currentColor(), *c.colour);
        }
    }
}

// Qt's custom colours would be a second list beside the recent ones, kept in settings of
// Qt's own: the picker does not offer them.
TEST(ViewerColorPickerWheelTest, TheWheelOffersNoCustomColoursOfItsOwn) {
    ViewerColorPickerDialog dialog(nullptr, 0xFF7B61FF, QStringLiteral("Selecciona un color"), {});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* wheel = dialog.findChild<QColorDialog*>();
    bool sawCustomTitle = false;
    for (auto* label : wheel->findChildren<QLabel*>()) {
        if (label->text() != QColorDialog::tr("&Custom colors")) continue;
        sawCustomTitle = true;
        EXPECT_FALSE(label->isVisibleTo(&dialog));
        ASSERT_TRUE(label->buddy());
        EXPECT_FALSE(label->buddy()->isVisibleTo(&dialog)) << "the custom colour cells";
    }
    EXPECT_TRUE(sawCustomTitle);
    for (auto* button : wheel->findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->text() == QColorDialog::tr("&Add to Custom Colors") && button->isVisibleTo(&dialog));
    }
}

}  // namespace
}  // namespace zentrova
