#include "ui/dropdown_menu.h"

#include <QStyleOptionMenuItem>
#include <QTimer>

#include "ui/theme.h"

namespace ui {

namespace {

constexpr const char* ENTRY_COLOUR = "entry_colour";

} // namespace

ThemedMenu::ThemedMenu(QWidget* parent) : QMenu(parent) {
    setTearOffEnabled(false);
    setFont(FONT_MONO());
    // A palette rather than a style sheet text colour, so one entry can still have its own.
    QPalette pal = palette();
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
        pal.setColor(role, DARK_BG);
    }
    for (auto role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText}) {
        pal.setColor(role, GOLD);
    }
    pal.setColor(QPalette::Highlight, PANEL_BG);
    setPalette(pal);
    setStyleSheet(QString("QMenu { background-color: %1; border: none; }"
                          "QMenu::item { padding: 3px 20px 3px 12px; background-color: transparent; }"
                          "QMenu::item:selected { background-color: %2; }"
                          "QMenu::separator { height: 1px; background: %3; margin: 3px 6px; }")
                      .arg(DARK_BG.name(), PANEL_BG.name(), MUTED.name()));
}

void ThemedMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    QMenu::initStyleOption(option, action);
    const QVariant colour = action != nullptr ? action->property(ENTRY_COLOUR) : QVariant();
    if (colour.isValid()) {
        const QColor fg = colour.value<QColor>();
        for (auto role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText}) {
            option->palette.setColor(role, fg);
        }
    }
}

namespace {

// `parent` holds the menu; commands run on `owner`, the window, which outlives every menu (the
// menus delete themselves when they close, and a command posted to one of them would be lost).
ThemedMenu* build_menu_for(QWidget* parent, QWidget* owner, const std::vector<MenuItem>& items) {
    auto* menu = new ThemedMenu(parent);
    for (const MenuItem& item : items) {
        switch (item.kind) {
        case MenuItem::Kind::separator:
            menu->addSeparator();
            break;
        case MenuItem::Kind::cascade: {
            ThemedMenu* sub = build_menu_for(menu, owner, item.items);
            sub->setTitle(item.label);
            menu->addMenu(sub);
            break;
        }
        case MenuItem::Kind::plain:
        case MenuItem::Kind::coloured: {
            QAction* action = menu->addAction(item.label);
            if (item.kind == MenuItem::Kind::coloured) {
                action->setProperty(ENTRY_COLOUR, item.colour);
            }
            // Run the command after the menu has gone, so it may open windows and boxes freely.
            QObject::connect(action, &QAction::triggered, owner, [owner, command = item.command] {
                QTimer::singleShot(0, owner, [command] {
                    if (command) {
                        command();
                    }
                });
            });
            break;
        }
        }
    }
    return menu;
}

} // namespace

ThemedMenu* _build_menu(QWidget* owner, const std::vector<MenuItem>& items) {
    return build_menu_for(owner, owner, items);
}

ThemedMenu* _dropdown_menu(QWidget* owner, QWidget* button, const std::vector<MenuItem>& items) {
    ThemedMenu* menu = _build_menu(owner, items);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    return menu;
}

} // namespace ui
