/*
 * Forwards the configuration to the tracker's interval code for its text.
 */
#include "ui/setting_texts.h"

#include "tracker/interval.h"

namespace ui {

std::string interval_text(const config::Config& cfg) {
    return tracker::configured_interval_text(cfg);
}

} // namespace ui
