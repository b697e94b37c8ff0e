#pragma once

#include <functional>
#include <vector>

#include <QColor>
#include <QMenu>
#include <QString>

class QStyleOptionMenuItem;

namespace ui {

// One entry of a drop-down menu: a separator, a plain entry, an entry in its own colour, or a
// cascade opening a submenu.
struct MenuItem {
    enum class Kind { separator, plain, coloured, cascade };

    Kind kind = Kind::separator;
    QString label;
    std::function<void()> command;
    QColor colour;
    std::vector<MenuItem> items;

    static MenuItem separator() { return {}; }
    static MenuItem plain(QString label, std::function<void()> command) {
        return {Kind::plain, std::move(label), std::move(command), {}, {}};
    }
    static MenuItem coloured(QString label, std::function<void()> command, QColor colour) {
        return {Kind::coloured, std::move(label), std::move(command), colour, {}};
    }
    static MenuItem cascade(QString label, std::vector<MenuItem> items) {
        return {Kind::cascade, std::move(label), {}, {}, std::move(items)};
    }
};

// A menu in the theme's colours in which single entries can carry their own text colour, also
// while under the pointer.
class ThemedMenu : public QMenu {
    Q_OBJECT
public:
    explicit ThemedMenu(QWidget* parent);

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

// A menu owned by `owner` holding `items`. Commands run once the menu has closed.
ThemedMenu* _build_menu(QWidget* owner, const std::vector<MenuItem>& items);

// Builds the menu and opens it with its top-left corner at the button's bottom-left corner.
ThemedMenu* _dropdown_menu(QWidget* owner, QWidget* button, const std::vector<MenuItem>& items);

} // namespace ui
