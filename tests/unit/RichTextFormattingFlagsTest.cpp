// Bold and italic as a file may spell them: the toolbar reads a selection's style, and the
// toggles act, by the painter's rule, under which only the JSON value true is a style.
#include "features/viewer/domain/ViewerCompositionHelper.h"
#include "features/viewer/presentation/ViewerRichTextCodec.h"
#include "features/viewer/presentation/ViewerRichTextFormatting.h"

#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace zentrova {
namespace {

using Codec = ViewerRichTextCodec;
using Formatting = ViewerRichTextFormatting;
using Json = nlohmann::json;

// Each case is read twice, first by the painter, where weight 700 means bold, and then by the
// toolbar from a document built from the same attributes; both readings must agree with the case's
// flags. For example, "bold":"true" and "bold":[true] both give plain text.
TEST(RichTextFormattingFlags, OnlyTrueIsAStyleAndATogglePaintsTheOpposite) {
    RichTextBase base;
    base.style.size = 20;
    base.style.family = QStringLiteral("DejaVu Sans");
    // One attribute object as a file may spell it, with the bold and italic the painter is
    // expected to show for it.
    struct Case {
        const char* attributes;
        bool bold;
        bool italic;
    };
    const Case cases[] = {
        {R"({"bold":false,"italic":false})", false, false},
        {R"({"bold":"true","italic":"true"})", false, false},
        {R"({"bold":1,"italic":null})", false, false},
        {R"({"bold":true,"italic":"yes"})", true, false},
        {R"({"bold":[true],"italic":true})", false, true},
    };
    for (const Case& c : cases) {
        const Json attributes = Json::parse(c.attributes);
        const RichTextStyle painted = ViewerCompositionHelper::_styleFromRichTextAttributes(&attributes, base.style);
        ASSERT_EQ(painted.weight == 700, c.bold) << c.attributes;
        ASSERT_EQ(painted.italic, c.italic) << c.attributes;

        // A single run "dos" and then the closing newline, so characters 0 to 3 are exactly that
        // run.
        const Json delta = Json::array({{{"insert", "dos"}, {"attributes", attributes}}, {{"insert", "\n"}}});
        const auto document = Codec::documentFromDeltaJson(QString::fromStdString(delta.dump()), base);
        QTextCursor cursor(document.get());
        cursor.setPosition(0);
        // Selects all three characters of "dos", so the toolbar reads that run's style alone.
        cursor.setPosition(3, QTextCursor::KeepAnchor);
        const RichTextSelectionStyle shown = Formatting::selectionStyle(cursor);
        EXPECT_EQ(shown.bold, c.bold) << c.attributes;
        EXPECT_EQ(shown.italic, c.italic) << c.attributes;

        // The toggle gives what the button promised: the opposite of what was painted.
        Formatting::toggleBold(cursor);
        // Both toggles act on the same selection, one after the other.
        Formatting::toggleItalic(cursor);
        const Json after = Json::parse(Codec::deltaJsonFromDocument(*document).toStdString());
        // A run whose toggles removed every style may come back with no "attributes" key at all,
        // so it is read as an empty object, which the painter treats as plain.
        const Json& now = after.at(0).contains("attributes") ? after.at(0)["attributes"] : Json::object();
        const RichTextStyle repainted = ViewerCompositionHelper::_styleFromRichTextAttributes(&now, base.style);
        EXPECT_EQ(repainted.weight == 700, !c.bold) << c.attributes << " became " << after.dump();
        EXPECT_EQ(repainted.italic, !c.italic) << c.attributes << " became " << after.dump();
        // The toolbar's reading after the toggles must agree with what the painter now shows.
        EXPECT_EQ(Formatting::selectionStyle(cursor).bold, !c.bold) << c.attributes;
        EXPECT_EQ(Formatting::selectionStyle(cursor).italic, !c.italic) << c.attributes;
    }
}

}  // namespace
}  // namespace zentrova
