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
    pick_region(main_window, QString::fromUtf8(command.prompt), command.config_key,
                QString::fromUtf8(command.label), std::move(hooks));
}

void pick_region(QWidget* main_window, const QString& prompt, const std::string& config_key,
                 const QString& label, RegionPickHooks hooks) {
    main_window->hide();
    // The timer belongs to the main window, so it never fires for a window that is gone.
    QTimer::singleShot(HIDE_PAUSE_MS, main_window, [=]() {
        auto on_done = [=](std::optional<config::Region> region) {
            region_done(main_window, region, config_key, label, hooks);
        };
        std::optional<RegionSelector::SizeLimit> limit;
        if (const std::optional<config::RegionKind> kind = config::region_kind_for_key(config_key)) {
            limit = RegionSelector::SizeLimit{config::region_size_limit(*kind),
                                              QString::fromUtf8(config::region_kind_text(*kind))};
        }
        auto* selector = new RegionSelector(on_done, prompt, main_window->screen(), limit);
        // Owned by the main window while it runs, removed once it has reported.
        selector->setParent(main_window);
        QObject::connect(selector, &RegionSelector::finished, selector, &QObject::deleteLater);
        selector->open();
    });
}

void region_done(QWidget* main_window, const std::optional<config::Region>& region,
                 const std::string& config_key, const QString& label, const RegionPickHooks& hooks) {
    main_window->show();
    if (!region) {
        if (hooks.log) {
            hooks.log(label + QStringLiteral(" selection cancelled."));
        }
        return;
    }
    const bool saved = hooks.save_region ? hooks.save_region(config_key, *region) : false;
    if (saved && hooks.log) {
        hooks.log(region_saved_line(label, *region));
    }
    if (config_key == "map_region" && hooks.reset_map_label) {
        hooks.reset_map_label();
    }
}

QString region_saved_line(const QString& label, const config::Region& region) {
    return QStringLiteral("%1 saved: (%2,%3) %4x%5px")
        .arg(label)
        .arg(region.left)
        .arg(region.top)
        .arg(region.width)
        .arg(region.height);
}

} // namespace ui
