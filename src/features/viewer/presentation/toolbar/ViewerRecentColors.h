#pragma once

#include <cstdint>
#include <vector>

namespace zentrova {

// Custom colours the user picked lately, newest first, for one kind of colour field. The
// three lists are shared by every toolbar of the process and forgotten when it ends.
class ViewerRecentColors {
public:
    static constexpr std::size_t kLimit = 8;

    static ViewerRecentColors& annotation();
    static ViewerRecentColors& highlight();
    static ViewerRecentColors& frame();

    const std::vector<std::uint32_t>& colors() const { return _colors; }
    // The colour moves to the front; an equal one further back goes, and the oldest falls
    // off beyond the limit.
    void remember(std::uint32_t argb);
    void clear() { _colors.clear(); }

private:
    std::vector<std::uint32_t> _colors;
};

}  // namespace zentrova
