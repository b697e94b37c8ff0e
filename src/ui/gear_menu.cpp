// The gear button's menu, built afresh on every click so it always shows the current state.
#include <QPushButton>

#include "ui/dropdown_menu.h"
#include "ui/exp_tracker.h"

// Lists the entries as data, then opens them as a popup below the gear button; a chosen command
// runs from the event loop, with this window as its receiver.
void ExpTracker::_open_settings() {
    using ui::MenuItem;
    std::vector<MenuItem> items;
    items.push_back(MenuItem::plain("Config", [this] { _open_config(); }));
    if (_state.templates_missing) {
        // This colour also replaces the highlighted text colour, so the entry keeps it under the
        // pointer.
        items.push_back(MenuItem::coloured(
            "Rebuild Templates", [this] { _rebuild_templates(); }, QColor("#5aa8ff")));
    } else {
        items.push_back(MenuItem::plain("Rebuild Templates", [this] { _rebuild_templates(); }));
    }
    items.push_back(MenuItem::cascade(
        "Reset Regions",
        {MenuItem::plain("Auto-detect", [this] { _engine->_auto_detect_regions(); }), MenuItem::separator(),
         MenuItem::plain("Set EXP Region", [this] { _set_exp_region(); }),
         MenuItem::plain("Set LVL Region", [this] { _set_level_region(); })}));
    items.push_back(MenuItem::plain("Open Log", [this] { _open_log(); }));
    items.push_back(MenuItem::plain("Session Report", [this] { _open_session_report(); }));
    items.push_back(MenuItem::separator());
    items.push_back(MenuItem::plain("Clear History...", [this] { _clear_history(); }));
    // The popup does not block, and its actions hold copies of the commands, so the local list may
    // go on return.
    ui::_dropdown_menu(this, _btn_gear, items);
}
