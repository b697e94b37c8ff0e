/*
 * Runs the template builder for the main window and reloads the templates afterwards. Either hook
 * may be empty.
 */
#include "make_templates/rebuild.h"

#include <QCoreApplication>

#include "config/paths.h"
#include "ocr/templates.h"

namespace make_templates {

void rebuild_templates(QWidget* main_window, const RebuildHooks& hooks, const BuilderEnv& env) {
    if (hooks.log) {
        hooks.log(QStringLiteral("Opening template builder..."));
    }
    main(config::writable_dir(), main_window, QCoreApplication::arguments(), env);
    // Must come before the counts below are read, or they would describe the sets loaded before
    // the builder ran.
    ocr::load_templates();
    if (hooks.refresh_templates_missing_flag) {
        hooks.refresh_templates_missing_flag();
    }
    if (hooks.log) {
        hooks.log(QStringLiteral("Templates reloaded (EXP: %1, Level: %2)")
                      .arg(ocr::_digit_templates()->characters())
                      .arg(ocr::_level_templates()->characters()));
    }
}

} // namespace make_templates
