#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace zentrova {

// How the text of one stored row becomes a value. The store reads rows that another process,
// another program or a damaged file may have left, and the legacy migration reads a whole
// file the same way, so both go through here.
class StoredRowText {
public:
    using Json = nlohmann::ordered_json;

    // Deeper than any value this program writes, and shallow enough that copying and encoding
    // a value (both recursive) stay far from the end of the stack.
    static constexpr int kMaxNesting = 512;

    // True when the JSON text opens more than `limit` arrays or objects inside each other.
    static bool nestedDeeperThan(const std::string& text, int limit);

    // A row's value: its JSON, or its text when that is not JSON. Nothing, with the reason in
    // `why`, when the key or the text is not UTF-8 or the JSON is nested too deeply: encoding
    // such a row (for the fingerprint, for a write) would fail or exhaust the stack.
    static std::optional<Json> decode(const std::string& key, const std::string& text, std::string* why = nullptr);
};

}  // namespace zentrova
