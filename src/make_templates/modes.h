#pragma once

#include <string_view>

// The two kinds of template the builder makes, with everything that differs between them.
namespace make_templates {

enum class Mode { Exp, Level };

struct ModeInfo {
    std::string_view name;         // "exp" or "level"
    std::string_view source_image; // prepared debug image, relative to the base directory
    std::string_view template_dir; // relative to the base directory
    int min_width;                 // minimum run width for segmentation
    std::string_view alone_label;  // phase label when this mode runs alone
    std::string_view step_label;   // phase label in the two-step run
    std::string_view characters;   // characters of the missing line, in order
    std::string_view key_hint;     // two lines, so that it fits a small screen
};

const ModeInfo& mode_info(Mode mode);

} // namespace make_templates
