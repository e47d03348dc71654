// A rich-text panel's Delta text through the codec alone (read, written back, read again,
// restyled), with no painting, so that a long run reaches millions of inputs. FuzzRichText
// goes on to lay out and paint the panel at two zooms.
#include "FuzzSupport.h"

#include "features/viewer/domain/FrameState.h"
#include "features/viewer/presentation/ViewerRichTextCodec.h"

#include <QTextDocument>

using namespace zentrova;
using Codec = ViewerRichTextCodec;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AnnotationElement panel;
    panel.type = AnnotationType::richTextPanel;
    panel.text = QStringLiteral("Texto");
    panel.textSize = 18;
    panel.fontFamily = QStringLiteral("DejaVu Sans");
    const QString normalized = Codec::normalizeDelta(QString::fromUtf8(fuzz::bytesOf(data, size)), panel.text);
    const auto first = Codec::documentFromDeltaJson(normalized, Codec::baseOf(panel, 1.0));
    const QString written = Codec::deltaJsonFromDocument(*first);
    const auto second = Codec::documentFromDeltaJson(written, Codec::baseOf(panel, 1.0));
    const QString rewritten = Codec::deltaJsonFromDocument(*second);
    using Json = nlohmann::json;
    if (Json::parse(written.toStdString(), nullptr, false) != Json::parse(rewritten.toStdString(), nullptr, false)) {
        fuzz::fail("a written Delta reads back as another");
    }
    if (Codec::plainTextFromDocument(*first) != Codec::plainTextFromDocument(*second)) {
        fuzz::fail("a written Delta reads back with another text");
    }
    Codec::restyle(*second, Codec::baseOf(panel, 0.5));
    if (Codec::deltaJsonFromDocument(*second) != rewritten) fuzz::fail("restyling changed the Delta");
    return 0;
}
