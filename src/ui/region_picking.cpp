/*
 * Takes one hand-made region selection from command to stored result. run_region_command logs the
 * opening line and passes on to pick_region, which hides the main window and opens the overlay
 * from a timer; region_done then handles whatever the drag produced. Hooks and texts are copied
 * into each deferred step, so they outlive the call that started the selection.
 */
#include "ui/region_picking.h"

#include <QTimer>
#include <QWidget>

#include "config/region_limits.h"
#include "ui/region_selector.h"

namespace ui {

void run_region_command(QWidget* main_window, const RegionCommand& command, RegionPickHooks hooks) {
    if (hooks.log) {
        hooks.log(QString::fromUtf8(command.first_line));
    }
    pick_region(main_window, QString::fromUtf8(command.prompt), command.key, QString::fromUtf8(command.label),
                std::move(hooks));
}

void pick_region(QWidget* main_window, const QString& prompt, config::RegionKey key, const QString& label,
                 RegionPickHooks hooks) {
    main_window->hide();
    // The timer belongs to the main window, so it never fires for a window that is gone.
    QTimer::singleShot(HIDE_PAUSE_MS, main_window, [=]() {
        auto on_done = [=](std::optional<config::Region> region) {
            region_done(main_window, region, key, label, hooks);
        };
        const RegionSelector::SizeLimit limit{config::region_size_limit(key),
                                              QString::fromUtf8(config::region_text(key))};
        auto* selector = new RegionSelector(on_done, prompt, main_window->screen(), limit);
        // Owned by the main window while it runs, removed once it has reported.
        selector->setParent(main_window);
        QObject::connect(selector, &RegionSelector::finished, selector, &QObject::deleteLater);
        selector->open();
    });
}

void region_done(QWidget* main_window, const std::optional<config::Region>& region, config::RegionKey key,
                 const QString& label, const RegionPickHooks& hooks) {
    // Comes before the outcome is looked at, so a cancelled selection brings the window back too.
    main_window->show();
    if (!region) {
        if (hooks.log) {
            hooks.log(label + QStringLiteral(" selection cancelled."));
        }
        return;
    }
    // Without a save hook the region counts as not saved, and no success line is written.
    const bool saved = hooks.save_region ? hooks.save_region(key, *region) : false;
    if (saved && hooks.log) {
        hooks.log(region_saved_line(label, *region));
    }
    // Does not depend on `saved`: after a failed save the new map region still applies in memory.
    if (key == config::RegionKey::MAP && hooks.reset_map_label) {
        hooks.reset_map_label();
    }
}

QString region_saved_line(const QString& label, const config::Region& region) {
    // Left 10, top 20, width 300 and height 40 with "Map region" give "Map region saved: (10,20)
    // 300x40px".
    return QStringLiteral("%1 saved: (%2,%3) %4x%5px")
        .arg(label)
        .arg(region.left)
        .arg(region.top)
        .arg(region.width)
        .arg(region.height);
}

} // namespace ui
