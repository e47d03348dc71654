/*
 * Builds a project copy in which each set field of Changes replaces its value; unset fields and
 * the id are kept.
 */
#include "features/projects/domain/ProjectEntity.h"

namespace zentrova {

ProjectEntity ProjectEntity::copyWith(const Changes& c) const {
    ProjectEntity next = *this;
    if (c.name) next.name = *c.name;
    if (c.folderPath) next.folderPath = *c.folderPath;
    // clearAlias wins over a given alias, so setting both leaves the copy with no alias.
    if (c.clearAlias) {
        next.alias.reset();
    } else if (c.alias) {
        next.alias = *c.alias;
    }
    if (c.color) next.color = *c.color;
    if (c.isDefault) next.isDefault = *c.isDefault;
    if (c.usageCount) next.usageCount = *c.usageCount;
    if (c.lastUsedAt) next.lastUsedAt = *c.lastUsedAt;
    return next;
}

}  // namespace zentrova
