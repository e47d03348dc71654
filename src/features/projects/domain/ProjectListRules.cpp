/*
 * Converts between the stored JSON project array and ProjectList and keeps the list's rules.
 * reconcile hydrates each object with fromMap, keeps projects whose folder exists, merges entries
 * of one folder with dedupeByPath, then leaves one default and distinct colours. A damaged value
 * falls back to its default with a diagnostic line instead of dropping the entry.
 */
#include "features/projects/domain/ProjectListRules.h"

#include "core/utils/Diagnostics.h"
#include "features/projects/domain/ProjectPaths.h"

#include <QHash>

#include <cmath>
#include <set>

namespace zentrova::ProjectListRules {
namespace {

void reportWrongType(const char* key, const Json& value, int index) {
    writeDiagnostic(QStringLiteral("Zentrova: proyecto %1 con \"%2\" de tipo invalido (%3); se usa el valor por defecto")
                        .arg(index)
                        .arg(QLatin1String(key), QLatin1String(value.type_name())));
}

// The value of `key` when it has the right type; nothing when missing or null, and nothing
// after a diagnostic line when the type is wrong.
const Json* field(const Json& map, const char* key, bool (Json::*isRightType)() const noexcept, int index) {
    auto it = map.find(key);
    if (it == map.end() || it->is_null()) return nullptr;
    // The type test is a member pointer such as &Json::is_string, so one helper checks every key.
    if (!((*it).*isRightType)()) {
        reportWrongType(key, *it, index);
        return nullptr;
    }
    return &*it;
}

QString text(const Json* value) { return value ? QString::fromStdString(value->get<std::string>()) : QString(); }

// Accepts integers, and floats with no fraction up to about 9.2e18 in size; 1.5, 1e19, infinity
// and NaN are rejected.
bool isColorNumber(const Json& v) {
    if (v.is_number_integer()) return true;
    // A whole number past the 64-bit range has no colour bits to keep: converting it is undefined.
    return v.is_number_float() && std::floor(v.get<double>()) == v.get<double>() && std::fabs(v.get<double>()) <= 9.2e18;
}

}  // namespace

// Example: 42 gives 42, -3.9 gives -3 and " 17 " gives 17; infinity, 1e19, "3.5", "abc" and
// booleans give nothing.
std::optional<std::int64_t> parseInt(const Json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18) return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    if (value.is_string()) {
        bool ok = false;
        const qlonglong parsed = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok) return parsed;
    }
    return std::nullopt;
}

// Example: "C:/Shots/QA" gives "c__shots_qa".
QString sanitizeId(const QString& folder) {
    QString id = folder.toLower();
    for (QChar& c : id) {
        const ushort u = c.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
        if (!keep) c = QLatin1Char('_');
    }
    return id;
}

// Example: "my-shots 2" gives "MYS", "QA" gives "QA", and "é_!" gives "PRY".
QString buildAlias(const QString& name) {
    QString kept;
    for (QChar c : name) {
        const ushort u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) kept += c;
    }
    return kept.isEmpty() ? QStringLiteral("PRY") : kept.left(3).toUpper();
}

// Length is checked after trimming: " ab " gives "AB", while "X" or "ABCDE" give the alias built
// from the name.
QString normalizeAlias(const std::optional<QString>& alias, const QString& name) {
    if (alias) {
        const QString candidate = alias->trimmed().toUpper();
        if (candidate.size() >= 2 && candidate.size() <= 4) return candidate;
    }
    return buildAlias(name);
}

// The name is never read from the map but always derived from the folder. A missing or blank id is
// derived from the folder too, so such an entry gets the same id on every read.
std::optional<ProjectEntity> fromMap(const Json& map, int index) {
    const QString folder = ProjectPaths::normalizePath(text(field(map, "folderPath", &Json::is_string, index)));
    if (folder.isEmpty()) return std::nullopt;

    ProjectEntity project;
    project.folderPath = folder;
    project.name = ProjectPaths::nameFromPath(folder);
    project.id = text(field(map, "id", &Json::is_string, index)).trimmed();
    if (project.id.isEmpty()) project.id = QStringLiteral("project_") + sanitizeId(folder);

    std::optional<QString> storedAlias;
    if (auto* alias = field(map, "alias", &Json::is_string, index)) storedAlias = text(alias);
    project.alias = normalizeAlias(storedAlias, project.name);

    // The default colour comes from the entry's position: index 7 gives kPalette[1]. A stored
    // colour overrides it.
    project.color = kPalette[static_cast<size_t>(index) % kPalette.size()];
    if (auto it = map.find("color"); it != map.end() && !it->is_null()) {
        if (isColorNumber(*it)) {
            const auto value = it->is_number_integer() ? it->get<std::int64_t>()
                                                       : static_cast<std::int64_t>(it->get<double>());
            // Only the low 32 bits are kept: -1 gives 0xFFFFFFFF, and 0x1FF1E88E5 gives
            // 0xFF1E88E5.
            project.color = static_cast<std::uint32_t>(value & 0xFFFFFFFFLL);
        } else {
            reportWrongType("color", *it, index);
        }
    }
    if (auto* isDefault = field(map, "isDefault", &Json::is_boolean, index)) project.isDefault = isDefault->get<bool>();
    // Counters are read leniently and with no diagnostic; null or an unreadable value becomes 0.
    if (auto it = map.find("usageCount"); it != map.end()) project.usageCount = parseInt(*it).value_or(0);
    if (auto it = map.find("lastUsedAt"); it != map.end()) project.lastUsedAt = parseInt(*it).value_or(0);
    return project;
}

Json toMap(const ProjectEntity& p) {
    Json map = Json::object();
    map["id"] = p.id.toStdString();
    map["name"] = p.name.toStdString();
    map["folderPath"] = p.folderPath.toStdString();
    // A missing alias is written as null, which fromMap then replaces with one built from the
    // name.
    map["alias"] = p.alias ? Json(p.alias->toStdString()) : Json();
    map["color"] = p.color;
    map["isDefault"] = p.isDefault;
    map["usageCount"] = p.usageCount;
    map["lastUsedAt"] = p.lastUsedAt;
    return map;
}

Json toJson(const ProjectList& projects) {
    Json list = Json::array();
    for (const auto& p : projects) list.push_back(toMap(p));
    return list;
}

// The first entry of each folder, keyed by comparisonKey, keeps its place and fields; each later
// one only adds its default flag and the larger counters. Example: C:/A with usage 3 and c:/a/
// with usage 5, where paths ignore case, give one C:/A with usage 5.
ProjectList dedupeByPath(const ProjectList& projects) {
    ProjectList merged;
    QHash<QString, size_t> positions;
    for (const auto& p : projects) {
        const QString key = ProjectPaths::comparisonKey(p.folderPath);
        auto it = positions.find(key);
        if (it == positions.end()) {
            positions.insert(key, merged.size());
            merged.push_back(p);
            continue;
        }
        ProjectEntity& first = merged[*it];
        first.isDefault = first.isDefault || p.isDefault;
        first.usageCount = std::max(first.usageCount, p.usageCount);
        first.lastUsedAt = std::max(first.lastUsedAt, p.lastUsedAt);
    }
    return merged;
}

// The first flagged entry stays default, or the first entry when none is flagged; every other flag
// is cleared.
void normalizeDefaultFlags(ProjectList& projects) {
    if (projects.empty()) return;
    size_t chosen = 0;
    for (size_t i = 0; i < projects.size(); ++i) {
        if (projects[i].isDefault) {
            chosen = i;
            break;
        }
    }
    for (size_t i = 0; i < projects.size(); ++i) projects[i].isDefault = i == chosen;
}

// Returns the first palette colour no project uses. When all six are used, it returns the one at
// the list size modulo six, so 8 projects give kPalette[2].
std::uint32_t nextAvailableColor(const ProjectList& projects) {
    for (auto color : kPalette) {
        const bool used = std::any_of(projects.begin(), projects.end(), [&](const auto& p) { return p.color == color; });
        if (!used) return color;
    }
    return kPalette[projects.size() % kPalette.size()];
}

// Each colour already held by an earlier entry is replaced with the first one free among the
// entries before it. Example: [kPalette[0], kPalette[0], kPalette[1]] becomes [kPalette[0],
// kPalette[1], kPalette[2]].
void ensureDistinctColors(ProjectList& projects) {
    std::set<std::uint32_t> taken;
    for (size_t i = 0; i < projects.size(); ++i) {
        if (taken.count(projects[i].color)) {
            projects[i].color = nextAvailableColor(ProjectList(projects.begin(), projects.begin() + static_cast<long>(i)));
        }
        taken.insert(projects[i].color);
    }
}

// Example: nowMicros 5000123 gives id "project_5000123" and lastUsedAt 5000 milliseconds.
ProjectEntity buildProjectFromFolder(std::uint32_t color, const QString& folder, bool isDefault,
                                     std::int64_t nowMicros) {
    ProjectEntity project;
    project.id = QStringLiteral("project_%1").arg(nowMicros);
    project.folderPath = ProjectPaths::normalizePath(folder);
    project.name = ProjectPaths::nameFromPath(project.folderPath);
    project.alias = buildAlias(project.name);
    project.color = color;
    project.isDefault = isDefault;
    project.usageCount = 1;
    project.lastUsedAt = nowMicros / 1000;
    return project;
}

// Anything but an array gives an empty list. A non-object element takes no position, while an
// object without a folder still takes one, so the entries after it keep their default colours.
ProjectList reconcile(const Json& stored, const std::function<bool(const QString&)>& directoryExists) {
    ProjectList hydrated;
    if (stored.is_array()) {
        int index = 0;
        for (const auto& element : stored) {
            if (!element.is_object()) continue;
            if (auto project = fromMap(element, index)) hydrated.push_back(*project);
            ++index;
        }
    }
    ProjectList existing;
    for (auto& p : hydrated) {
        if (!directoryExists(p.folderPath)) continue;
        p.name = ProjectPaths::nameFromPath(p.folderPath);
        existing.push_back(p);
    }
    ProjectList result = dedupeByPath(existing);
    normalizeDefaultFlags(result);
    ensureDistinctColors(result);
    return result;
}

}  // namespace zentrova::ProjectListRules
