#pragma once

#include <QColor>
#include <QIcon>

namespace zentrova {

// The projects window's line icons, drawn as paths so they stay sharp at any display scale
// (the platform's icon theme may have none of them).
enum class ProjectIconShape { pencil, folder, openFolder, plus };

QIcon projectIcon(ProjectIconShape shape, const QColor& color);

}  // namespace zentrova
