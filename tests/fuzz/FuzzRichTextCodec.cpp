// A rich-text panel's Delta text through the codec alone (read, written back, read again,
// restyled), with no painting, so that a long run reaches millions of inputs. FuzzRichText
// goes on to lay out and paint the panel at two zooms.
#include "FuzzRichTextRoundTrip.h"

using namespace zentrova;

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
    panel.richTextDelta = QString::fromUtf8(fuzz::bytesOf(data, size));
    fuzz::checkDeltaRoundTrip(panel);
    return 0;
}
