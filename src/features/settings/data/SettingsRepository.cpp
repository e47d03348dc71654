/*
 * Turns the stored settings JSON map into a SettingsEntity field by field, starting from
 * SettingsEntity's defaults. Each reader leaves its field unchanged when the key is missing or
 * null, and also when the value has the wrong type or range, in which case it writes one
 * diagnostic line naming the key and the JSON type. loadSettings reloads the storage first and
 * gives all defaults when there is no "settings" map.
 */
#include "features/settings/data/SettingsRepository.h"

#include "core/utils/Diagnostics.h"

#include <cmath>
#include <limits>

namespace zentrova {
namespace {

using Json = StorageService::Json;

void reportWrongType(const char* key, const Json& value) {
    writeDiagnostic(QStringLiteral("Zentrova: ajuste \"%1\" con tipo invalido (%2); se usa el valor por defecto")
                        .arg(QLatin1String(key), QLatin1String(value.type_name())));
}

// Finds `key`; gives nothing for a missing or null value, and for a value of the wrong
// type after writing a diagnostic line.
const Json* lookup(const Json& map, const char* key, bool (Json::*isRightType)() const noexcept) {
    auto it = map.find(key);
    if (it == map.end() || it->is_null()) return nullptr;
    // isRightType is a member-function pointer such as &Json::is_boolean called on the found
    // value, so one lookup serves the bool, number and string readers.
    if (!((*it).*isRightType)()) {
        reportWrongType(key, *it);
        return nullptr;
    }
    return &*it;
}

void readBool(const Json& map, const char* key, bool& field) {
    if (auto* v = lookup(map, key, &Json::is_boolean)) field = v->get<bool>();
}

// Integers stored as a whole-valued number (4.0) are integers too.
bool isWholeNumber(const Json& v) {
    if (v.is_number_integer()) return true;
    if (!v.is_number_float()) return false;
    double d = v.get<double>();
    // The bound 9.0e15 is just under 2^53, up to which a double holds every integer exactly, so
    // the cast in wholeValue is exact. 4.0 passes; 4.5, NaN and infinity fail.
    return std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.0e15;
}

std::int64_t wholeValue(const Json& v) {
    return v.is_number_integer() ? v.get<std::int64_t>() : static_cast<std::int64_t>(v.get<double>());
}

// Skips lookup because whole-valued floats must pass too. A value out of int's range, such as
// 3000000000, is reported as the wrong type and the field keeps its default.
void readInt(const Json& map, const char* key, int& field) {
    auto it = map.find(key);
    if (it == map.end() || it->is_null()) return;
    if (isWholeNumber(*it)) {
        auto value = wholeValue(*it);
        if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) {
            field = static_cast<int>(value);
            return;
        }
    }
    reportWrongType(key, *it);
}

void readColor(const Json& map, const char* key, std::uint32_t& field) {
    auto it = map.find(key);
    if (it == map.end() || it->is_null()) return;
    if (isWholeNumber(*it)) {
        // Colours are 32-bit ARGB; a signed 32-bit form of the same bits reads the same.
        field = static_cast<std::uint32_t>(wholeValue(*it) & 0xFFFFFFFFLL);
        return;
    }
    reportWrongType(key, *it);
}

void readDouble(const Json& map, const char* key, double& field) {
    // is_number accepts integers and floats alike, so a stored 2 reads as 2.0.
    if (auto* v = lookup(map, key, &Json::is_number)) field = v->get<double>();
}

void readText(const Json& map, const char* key, QString& field) {
    if (auto* v = lookup(map, key, &Json::is_string)) field = QString::fromStdString(v->get<std::string>());
}

std::optional<QString> readOptionalText(const Json& map, const char* key) {
    // A wrong-typed value gives nullopt, as a missing key does, after its diagnostic line.
    if (auto* v = lookup(map, key, &Json::is_string)) return QString::fromStdString(v->get<std::string>());
    return std::nullopt;
}

}  // namespace

SettingsEntity SettingsRepository::fromMap(const Json& map) {
    SettingsEntity s;
    // rootFolder stays optional, unlike the readText fields, so an absent folder is kept distinct
    // from an empty one.
    s.rootFolder = readOptionalText(map, "rootFolder");
    readBool(map, "showFloatingButton", s.showFloatingButton);
    readBool(map, "startWithWindows", s.startWithWindows);
    readColor(map, "floatingButtonColor", s.floatingButtonColor);
    // Stored as text; missing, null and wrong-typed values all reach the parser as nullopt, and
    // the parser decides the result.
    s.jpgQuality = parseJpgQuality(readOptionalText(map, "jpgQuality"));
    readText(map, "fileNameMask", s.fileNameMask);
    s.postCaptureAction = parsePostCaptureAction(readOptionalText(map, "postCaptureAction"));
    readBool(map, "copyToClipboard", s.copyToClipboard);
    readText(map, "hotkeyTraditional", s.hotkeyTraditional);
    readText(map, "hotkeyClipMode", s.hotkeyClipMode);
    readText(map, "hotkeyOpenViewer", s.hotkeyOpenViewer);
    readBool(map, "clipLeftClickOnly", s.clipLeftClickOnly);
    readBool(map, "clipIgnoreScrollbar", s.clipIgnoreScrollbar);
    readBool(map, "clipIntervalEnabled", s.clipIntervalEnabled);
    readInt(map, "clipIntervalSeconds", s.clipIntervalSeconds);
    readBool(map, "showRecentStrip", s.showRecentStrip);
    readBool(map, "showSavedIndicator", s.showSavedIndicator);
    readColor(map, "viewerDefaultFrameBackgroundColor", s.viewerDefaultFrameBackgroundColor);
    readDouble(map, "viewerDefaultFrameBackgroundOpacity", s.viewerDefaultFrameBackgroundOpacity);
    readColor(map, "viewerDefaultFrameBorderColor", s.viewerDefaultFrameBorderColor);
    readDouble(map, "viewerDefaultFrameBorderWidth", s.viewerDefaultFrameBorderWidth);
    readDouble(map, "viewerDefaultFramePadding", s.viewerDefaultFramePadding);
    readDouble(map, "lastX", s.lastX);
    readDouble(map, "lastY", s.lastY);
    return s;
}

QCoro::Task<SettingsEntity> SettingsRepository::loadSettings() {
    _storage.reloadFromDisk();
    auto map = _storage.getMap("settings");
    // A missing "settings" map gives a default SettingsEntity, not an error.
    co_return map ? fromMap(*map) : SettingsEntity{};
}

}  // namespace zentrova
