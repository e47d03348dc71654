/*
 * Turns stored text into values: nestedDeeperThan measures bracket depth in one pass without
 * parsing, and decode uses it after a parse that does not throw, falling back to the raw text as a
 * JSON string when the text is not JSON.
 */
#include "core/storage/StoredRowText.h"

namespace zentrova {

// Brackets inside string literals and escaped quotes are skipped; an unmatched closing bracket
// only lowers the depth. Example: "[[1]]" with limit 1 gives true.
bool StoredRowText::nestedDeeperThan(const std::string& text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

std::optional<StoredRowText::Json> StoredRowText::decode(const std::string& key, const std::string& text,
                                                         std::string* why) {
    // Encoding the key throws a Json exception when it is not UTF-8, which the catch below
    // reports.
    try {
        (void)Json(key).dump();
        auto decoded = Json::parse(text, nullptr, false);  // parsing itself does not recurse
        if (!decoded.is_discarded()) {                      // the parser accepts only UTF-8
            if (nestedDeeperThan(text, kMaxNesting)) {
                if (why) *why = "anida mas de " + std::to_string(kMaxNesting) + " niveles";
                return std::nullopt;
            }
            return decoded;
        }
        // Text that is not JSON is kept as a JSON string; encoding it throws for bytes that are
        // not UTF-8.
        Json raw(text);
        (void)raw.dump();
        return raw;
    } catch (const Json::exception&) {
        if (why) *why = "no es texto UTF-8";
        return std::nullopt;
    }
}

}  // namespace zentrova
