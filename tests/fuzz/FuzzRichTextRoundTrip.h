#pragma once

// What both rich-text harnesses ask of the codec: read once, the Delta is the editor's own;
// reading and writing it again changes nothing, its text stays the same, and a new zoom
// restyles it without changing what it encodes.

#include "FuzzSupport.h"

#include "features/viewer/domain/FrameState.h"
#include "features/viewer/presentation/ViewerRichTextCodec.h"

#include <nlohmann/json.hpp>

#include <QTextDocument>

namespace zentrova::fuzz {

inline void checkDeltaRoundTrip(const AnnotationElement& panel) {
    using Codec = ViewerRichTextCodec;
    const QString normalized = Codec::normalizeDelta(panel.richTextDelta, panel.text);
    const auto first = Codec::documentFromDeltaJson(normalized, Codec::baseOf(panel, 1.0));
    const QString written = Codec::deltaJsonFromDocument(*first);
    const auto second = Codec::documentFromDeltaJson(written, Codec::baseOf(panel, 1.0));
    const QString rewritten = Codec::deltaJsonFromDocument(*second);
    using Json = nlohmann::json;
    if (Json::parse(written.toStdString(), nullptr, false) != Json::parse(rewritten.toStdString(), nullptr, false)) {
        fail("a written Delta reads back as another");
    }
    if (Codec::plainTextFromDocument(*first) != Codec::plainTextFromDocument(*second)) {
        fail("a written Delta reads back with another text");
    }
    Codec::restyle(*second, Codec::baseOf(panel, 0.5));
    if (Codec::deltaJsonFromDocument(*second) != rewritten) fail("restyling changed the Delta");
}

}  // namespace zentrova::fuzz
