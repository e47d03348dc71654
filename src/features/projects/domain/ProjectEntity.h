#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace zentrova {

// A capture folder with its badge alias, colour, default flag and usage counters.
struct ProjectEntity {
    QString id;
    QString name;
    QString folderPath;
    std::optional<QString> alias;
    std::uint32_t color = 0;
    bool isDefault = false;
    std::int64_t usageCount = 0;
    std::int64_t lastUsedAt = 0;  // milliseconds since the epoch; 0 when never used

    bool operator==(const ProjectEntity&) const = default;

    struct Changes {
        std::optional<QString> name{};
        std::optional<QString> folderPath{};
        std::optional<QString> alias{};
        std::optional<std::uint32_t> color{};
        std::optional<bool> isDefault{};
        std::optional<std::int64_t> usageCount{};
        std::optional<std::int64_t> lastUsedAt{};
        bool clearAlias = false;
    };

    // The id never changes.
    ProjectEntity copyWith(const Changes& changes) const;
};

}  // namespace zentrova
