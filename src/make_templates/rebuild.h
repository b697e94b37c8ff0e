#pragma once

#include <functional>

#include <QString>

#include "make_templates/builder_run.h"

class QWidget;

namespace make_templates {

// What the main window lends to a rebuild. Both are called on the UI thread.
struct RebuildHooks {
    // Appends a history line, not highlighted.
    std::function<void(const QString& line)> log;
    // _refresh_templates_missing_flag of the main window.
    std::function<void()> refresh_templates_missing_flag;
};

// The menu action "Rebuild Templates" (_rebuild_templates): writes "Opening template builder...",
// runs the phases chosen by the program's arguments with `main_window` as owner (the event loop
// keeps running meanwhile), reloads both template sets, refreshes the missing-templates flag and
// writes "Templates reloaded (EXP: {n}, Level: {m})". The reload happens however the phases ended.
void rebuild_templates(QWidget* main_window, const RebuildHooks& hooks, const BuilderEnv& env = {});

} // namespace make_templates
