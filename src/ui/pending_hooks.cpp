// Commands whose work lives in other modules that are still being connected.
#include "ui/exp_tracker.h"

void ExpTracker::_set_exp_region() {
    // WIRING: the region selector (region_picking) for "capture_region".
    _log("Drag to select the EXP number region...");
}

void ExpTracker::_set_map_region() {
    // WIRING: the region selector (region_picking) for "map_region".
    _log("Drag to select the map name region...");
}

void ExpTracker::_set_level_region() {
    // WIRING: the region selector (region_picking) for "level_region".
    _log("Drag to select the level region...");
}

void ExpTracker::_rebuild_templates() {
    // WIRING: the template builder (make_templates), then ocr::load_templates() and
    // _refresh_templates_missing_flag().
    _log("Opening template builder...");
}
