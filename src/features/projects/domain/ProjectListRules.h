#pragma once

#include "features/projects/domain/IProjectRepository.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace zentrova::ProjectListRules {

using Json = nlohmann::ordered_json;

inline constexpr int kMaxProjects = 6;
inline constexpr std::array<std::uint32_t, 6> kPalette = {0xFF1E88E5, 0xFF43A047, 0xFFFB8C00,
                                                          0xFF8E24AA, 0xFF00897B, 0xFF546E7A};

// Builds a project from its stored map at position `index`; nothing when it has no folder.
// A value of the wrong type takes its default (with a diagnostic line), so one damaged
// value never drops the whole list.
std::optional<ProjectEntity> fromMap(const Json& map, int index);

// The stored form, keys in their fixed order.
Json toMap(const ProjectEntity& project);
Json toJson(const ProjectList& projects);

// Letters and digits of the name, the first three in upper case; "PRY" when none.
QString buildAlias(const QString& name);
// The alias trimmed and in upper case when it has 2 to 4 characters; else built from the name.
QString normalizeAlias(const std::optional<QString>& alias, const QString& name);
// Lower case, every character but a-z, 0-9 and _ made an underscore.
QString sanitizeId(const QString& folder);
// An integer as it is, another number truncated, a decimal text parsed; else nothing.
std::optional<std::int64_t> parseInt(const Json& value);

ProjectList dedupeByPath(const ProjectList& projects);
void normalizeDefaultFlags(ProjectList& projects);
void ensureDistinctColors(ProjectList& projects);
std::uint32_t nextAvailableColor(const ProjectList& projects);

// A new project for a folder: id from the time in microseconds, alias from the name,
// used once now.
ProjectEntity buildProjectFromFolder(std::uint32_t color, const QString& folder, bool isDefault,
                                     std::int64_t nowMicros);

// The stored maps hydrated, kept only where the folder exists, merged by folder, with one
// default and distinct colours.
ProjectList reconcile(const Json& stored, const std::function<bool(const QString&)>& directoryExists);

}  // namespace zentrova::ProjectListRules
