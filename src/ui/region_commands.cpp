// The commands that lend the main window to other tools: picking a region by hand and rebuilding
// the templates.
#include <QLabel>

#include "make_templates/rebuild.h"
#include "ui/exp_tracker.h"
#include "ui/region_picking.h"

ui::RegionPickHooks ExpTracker::_region_hooks() {
    ui::RegionPickHooks hooks;
    hooks.log = [this](const QString& line) { _log(line.toStdString()); };
    hooks.save_region = [this](config::RegionKey key, const config::Region& region) {
        _settings->set_region(key, region);
        return !_settings->save(); // a failed save is logged
    };
    hooks.reset_map_label = [this] { lbl_map->setText("(click READ MAP)"); };
    return hooks;
}

void ExpTracker::_set_exp_region() {
    ui::run_region_command(this, ui::EXP_REGION_COMMAND, _region_hooks());
}

void ExpTracker::_set_map_region() {
    ui::run_region_command(this, ui::MAP_REGION_COMMAND, _region_hooks());
}

void ExpTracker::_set_level_region() {
    ui::run_region_command(this, ui::LEVEL_REGION_COMMAND, _region_hooks());
}

void ExpTracker::_rebuild_templates() {
    // These hooks capture the window as well, so it has to outlive their use.
    make_templates::RebuildHooks hooks;
    hooks.log = [this](const QString& line) { _log(line.toStdString()); };
    hooks.refresh_templates_missing_flag = [this] { _refresh_templates_missing_flag(); };
    make_templates::rebuild_templates(this, hooks);
}
