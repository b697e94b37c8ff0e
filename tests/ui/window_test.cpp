// The main window as a person meets it: start-up lines, labels, menu, popups, dialogs, closing.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "config/config_file.h"
#include "config/paths.h"
#include "ocr/png_io.h"
#include "ocr/templates.h"
#include "temp_dir.h"
#include "tracker/session_log.h"
#include "ui/dropdown_menu.h"
#include "ui/exp_tracker.h"
#include "ui/history_panel.h"
#include "ui/text_var.h"
#include "ui/theme.h"

namespace {

// Where the platforms differ for these tests: Windows finds programs by their ".exe" and opens
// files through ShellExecute; Linux runs "xdg-open" from the search path, which a test can fake.
#ifdef _WIN32
constexpr const char* TESSERACT_FILE = "tesseract.exe";
constexpr bool OPENER_CAN_BE_FAKED = false;
#else
constexpr const char* TESSERACT_FILE = "tesseract";
constexpr bool OPENER_CAN_BE_FAKED = true;
#endif

// QString decodes a plain char pointer as UTF-8, so the gear sign compares equal only if the
// compiler stores this literal as UTF-8.
const char* READY = "Ready. Open the game, check the regions (\u2699 > Reset Regions), then press START.";

// A widget of the window by its object name; the test stops when there is none.
template <typename Widget>
Widget* named(const ExpTracker& window, const char* name) {
    // The search goes through all levels of children and needs both the name and the type to
    // match. qFatal ends the program, so callers use the result without a null check.
    auto* widget = window.findChild<Widget*>(name);
    if (widget == nullptr) {
        qFatal("the window has no widget named %s", name);
    }
    return widget;
}

QString label(const ExpTracker& window, const char* name) {
    return named<QLabel>(window, name)->text();
}

QPushButton* button(const ExpTracker& window, const char* name) {
    return named<QPushButton>(window, name);
}

ui::HistoryPanel* history(const ExpTracker& window) {
    return named<ui::HistoryPanel>(window, "log");
}

// What the engine reads and sleeps with: no game window on this screen, no readings, no map text.
tracker::TrackerDeps fake_deps() {
    tracker::TrackerDeps deps;
    // The clock stands still, so nothing in the engine's results depends on how long a test takes.
    deps.now = [] { return 1'700'000'000.0; };
    // An empty optional means that nothing could be read, which is different from a reading of 0.
    deps.ocr_exp = [](const config::Region&, std::optional<std::int64_t>) {
        return std::pair<std::optional<std::int64_t>, std::string>{std::nullopt, ""};
    };
    deps.ocr_level = [](const config::Region&, std::optional<int>) {
        return std::pair<std::optional<int>, std::string>{};
    };
    deps.sample_exp = [](const config::Region&) {};
    deps.sample_level = [](const config::Region&) {};
    deps.ocr_map = [](const config::Region&) { return std::pair<std::string, bool>{"", false}; };
    // A failed capture is reported by throwing. The return type has to be written out, because a
    // lambda that only throws would be taken as returning void.
    deps.capture_map = [](const config::Region&) -> ocr::RgbImage { throw std::runtime_error("no screen"); };
    deps.read_map_capture = [](const ocr::RgbImage&) { return std::pair<std::string, bool>{"", false}; };
    deps.is_game_foreground = [](const std::string&) { return true; };
    // Together with the empty window rectangle below, this leads Auto-detect to its "could not
    // find" line.
    deps.is_game_or_magpie_visible = [](const std::string&) { return false; };
    deps.find_game_window_rect = [](const std::string&) { return std::optional<winapi::GameWindowRect>(); };
    // Every level has an EXP requirement, and exp_table_problem stays unset, so the message about
    // a missing table appears only in the test that sets it.
    deps.exp_for_level = [](int) { return 1'000'000LL; };
    return deps;
}

// Strips the time, so expected texts do not depend on the clock. The prefix is 8 characters of
// time, two brackets and a space, 11 in all. The order and number of lines stay as in the panel,
// so an index found here can be passed to is_highlighted.
QStringList messages(const ExpTracker& window) {
    QStringList out;
    for (const QString& line : history(window)->lines()) {
        out << line.mid(11); // after "[HH:MM:SS] "
    }
    return out;
}

// Popups are separate windows whose parent is the main window, so only direct children are
// searched. Hidden ones are skipped, because a closed popup may still exist for a moment before it
// is deleted. The title must match exactly.
QList<QWidget*> popups_titled(const ExpTracker& window, const QString& title) {
    QList<QWidget*> out;
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() && child->isVisible() && child->windowTitle() == title) {
            out << child;
        }
    }
    return out;
}

} // namespace

// Each test gets its own temporary folder from init, usually writes a settings file, then opens
// the window through start and acts on it through its widgets or its menu commands. The order
// matters: settings and fake programs must be in the folder before start, because the window reads
// them as it opens. Results that arrive through the event loop are polled with the QTRY macros,
// while direct effects are compared at once.
class WindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> dir;
    // Title and default button of the last message box that run_with_box answered; they are valid
    // only after such a call.
    QString last_box_title;
    QMessageBox::StandardButton last_box_default = QMessageBox::NoButton;

    // Call this before start, since the settings are read at start-up. The stream is a temporary,
    // so the file is flushed and closed by the end of the statement.
    void write_config(const std::string& json) {
        std::ofstream(dir->path() / "exp_tracker_config.json", std::ios::binary) << json;
    }

    // A stand-in for the desktop's opener; it writes the path it is given to the returned file.
    std::filesystem::path fake_opener() {
        const auto marker = dir->path() / "opened.txt";
        // init makes the test folder the whole search path, so a lookup of "xdg-open" finds this
        // script. For the same reason the script uses nothing but the shell itself, given by its
        // full path, and the shell's own echo, which ends the line with a newline.
        const auto opener = dir->write("xdg-open", "#!/bin/sh\necho \"$1\" > \"" + marker.string() + "\"\n");
        // The opener can be started only with the execute bit set, which owner_all includes.
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        return marker;
    }

    // The default argument is evaluated anew for each call, so windows do not share their
    // dependencies. The caller owns the window, and it is destroyed when the test function
    // returns, before cleanup runs.
    std::unique_ptr<ExpTracker> start(tracker::TrackerDeps deps = fake_deps()) {
        auto window = std::make_unique<ExpTracker>(std::move(deps));
        window->show();
        // A window that is not exposed in time gives a warning only; the test goes on, and its own
        // checks decide.
        if (!QTest::qWaitForWindowExposed(window.get())) {
            qWarning("the window was not exposed");
        }
        return window;
    }

private slots:
    // Runs before each test. The writable folder and the folder of shipped files are the same
    // here, so whatever the window writes or looks for is in dir.
    void init() {
        dir = std::make_unique<TempDir>();
        config::set_directories(dir->path(), dir->path());
        // No Tesseract on the search path unless a test puts one there.
        qputenv("PATH", QByteArray::fromStdString(dir->path().string()));
    }
    // Closes what is still open before the folder is removed, because the main window stores its
    // settings in that folder as it closes.
    void cleanup() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            w->close();
        }
        dir.reset();
    }

    void first_start_without_a_configuration() {
        // Built without start, so there is no wait for exposure. No Tesseract is on the path, and
        // its notice may join the history later; the exact list of lines is compared before that
        // can happen.
        auto window = std::make_unique<ExpTracker>(fake_deps());
        window->show();
        QVERIFY(window->state().first_run);
        QCOMPARE(
            messages(*window),
            QStringList({READY, QString::fromUtf8("Tip: more themes are available under \u2699 > Config.")}));
        QVERIFY(!history(*window)->is_highlighted(0));
        QCOMPARE(label(*window, "lbl_map"), QString("(no map region set)"));
        QCOMPARE(label(*window, "lbl_exph"), QString("--"));
        QCOMPARE(label(*window, "lbl_gained"), QString("--"));
        QCOMPARE(label(*window, "lbl_session_time"), QString("--:--:--"));
        QCOMPARE(label(*window, "lbl_tnl"), QString("--:--:--"));
        QCOMPARE(label(*window, "lbl_curexp"), QString("--"));
        QCOMPARE(label(*window, "lbl_level"), QString("1"));
        QCOMPARE(label(*window, "lbl_ocr"), QString("(not started)"));
        QCOMPARE(QString::fromStdString(window->var_interval()), QString("1"));
        QVERIFY(button(*window, "btn_start")->isEnabled());
        // STOP is off until tracking runs, while START is on even without an EXP region; the
        // missing region is reported only when START is pressed.
        QVERIFY(!button(*window, "btn_stop")->isEnabled());
        QVERIFY(button(*window, "btn_setup")->isEnabled());
        QCOMPARE(window->windowTitle(), QString("Velmorra EXP Tracker"));
        QVERIFY(window->windowFlags() & Qt::WindowStaysOnTopHint);
        // The stored position is the client area's (on Windows the frame sits around it).
        QCOMPARE(window->geometry().topLeft(), QPoint(100, 100));
        // The defaults choose the light "amber" palette; nothing is written until a save.
        QCOMPARE(ui::DARK_BG.name(), QString("#e8d2a0"));
        // The defaults are in use in memory only at this point. The session log and the icon, on
        // the other hand, are created at start-up.
        QVERIFY(!std::filesystem::exists(dir->path() / "exp_tracker_config.json"));
        QVERIFY(std::filesystem::exists(tracker::SESSIONS_CSV()));
        QVERIFY(std::filesystem::exists(dir->path() / "icon.ico"));
    }

    // A damaged settings file is reset at start-up; the history panel says so once, highlighted.
    void damaged_configuration_is_said_at_start_up() {
        // The text breaks off inside the second object, so it cannot be parsed, although the theme
        // before it is complete.
        write_config("{\"theme\": \"dark\", \"capture_region\": {\"left\": 1");
        auto window = start();
        const QStringList lines = messages(*window);
        const QString said("Settings file was damaged and has been reset; the old file is kept as "
                           "exp_tracker_config.json.corrupt");
        QCOMPARE(lines.count(said), 1);
        // The index from messages fits the panel, since both list the same lines in the same
        // order.
        QVERIFY(history(*window)->is_highlighted(lines.indexOf(said)));
        QVERIFY(std::filesystem::exists(dir->path() / "exp_tracker_config.json.corrupt"));

        // The next start reads the defaults saved at close and says nothing more.
        window->close();
        window.reset();
        // The window returned by start lives until the end of this statement, long enough for its
        // lines to be read.
        QVERIFY(!messages(*start()).contains(said));
    }

    void odd_stored_values_show_what_the_tracker_uses() {
        // The level the tracker uses, its default for a value out of range (not -1), and the
        // interval the worker uses (not "nan").
        write_config(R"({"character_level": 18446744073709551615, "poll_interval_sec": NaN})");
        auto window = start();
        QCOMPARE(label(*window, "lbl_level"), QString("1"));
        QCOMPARE(QString::fromStdString(window->var_interval()), QString("1"));
        // The first window goes before the file is written again, so that nothing it might store
        // could replace the new text.
        window.reset();
        // Text is not converted, not even "57", which looks like a number: both values fall back
        // to their defaults.
        write_config(R"({"character_level": "57", "poll_interval_sec": "fast"})");
        window = start();
        QCOMPARE(label(*window, "lbl_level"), QString("1"));
        QCOMPARE(QString::fromStdString(window->var_interval()), QString("1"));
    }

    void stored_regions_position_and_theme() {
        write_config(R"({"theme": "dark", "window_x": -200, "window_y": 50, "character_level": 57,
            "poll_interval_sec": 2.5,
            "level_region": {"left": 5, "top": 6, "width": 7, "height": 8},
            "capture_region": {"left": 10, "top": 20, "width": 300, "height": 40},
            "map_region": {"left": 1, "top": 2, "width": 3, "height": 4}})");
        auto window = start();
        QVERIFY(!window->state().first_run);
        // The lines come in a fixed order, EXP, map, level, although the file names the level
        // region first. They show a region as (left,top) widthxheight.
        QCOMPARE(messages(*window), QStringList({READY, "EXP region: (10,20) 300x40", "Map region: (1,2) 3x4",
                                                 "Level region: (5,6) 7x8"}));
        QCOMPARE(label(*window, "lbl_map"), QString("(click READ MAP)"));
        QCOMPARE(label(*window, "lbl_level"), QString("57"));
        QCOMPARE(QString::fromStdString(window->var_interval()), QString("2.5"));
        // A negative x is kept, as on a screen to the left of the main one.
        QCOMPARE(window->geometry().topLeft(), QPoint(-200, 50));
        QCOMPARE(ui::DARK_BG.name(), QString("#0d0d1a"));
        // A fixed size: the window cannot be resized.
        QCOMPARE(window->minimumSize(), window->maximumSize());
    }

    // A misread of any length keeps the panel at its size: the label and the history show it cut.
    void long_map_read_keeps_the_window_size() {
        write_config(R"({"theme": "dark", "map_region": {"left": 1, "top": 2, "width": 3, "height": 4}})");
        // 16 + 1000 + 5 = 1021 characters, far more than the label can hold.
        const std::string garbage = "Ashen Quarry II " + std::string(1000, 'W') + " tail";
        tracker::TrackerDeps deps = fake_deps();
        // The text is captured by value, because the function moves into the window together with
        // deps.
        deps.ocr_map = [garbage](const config::Region&) {
            return std::pair<std::string, bool>{garbage, false};
        };
        auto window = start(std::move(deps));
        const QSize size = window->size();
        QPushButton* read_map = button(*window, "btn_read_map");
        QTest::mouseClick(read_map, Qt::LeftButton);
        // The click only starts the read; its result reaches the label later, through the event
        // loop.
        QTRY_VERIFY(label(*window, "lbl_map").startsWith("Ashen Quarry II W"));
        // The second read of the same text confirms it in the history.
        const QString shown = QString::fromStdString(garbage.substr(0, 31)) + QString::fromUtf8("\u2026");
        // The second click waits until the first read has ended, so that it starts a read of its
        // own and does not meet one still running.
        QTRY_VERIFY(!window->engine().map_read_running());
        QTest::mouseClick(read_map, Qt::LeftButton);
        QTRY_VERIFY2(messages(*window).contains("Map confirmed: " + shown),
                     qPrintable(messages(*window).join(" | ")));
        QCOMPARE(label(*window, "lbl_map"), shown);
        QCOMPARE(window->size(), size);
        QCOMPARE(window->minimumSize(), window->maximumSize());
        // The cut name is seen whole in its label (here 250 of 372 px).
        auto* lbl_map = named<QLabel>(*window, "lbl_map");
        QVERIFY2(lbl_map->fontMetrics().horizontalAdvance(shown) <= lbl_map->contentsRect().width(),
                 qPrintable(QString("%1 px of text in %2 px")
                                .arg(lbl_map->fontMetrics().horizontalAdvance(shown))
                                .arg(lbl_map->contentsRect().width())));
        // Only the display is cut. The engine keeps the full text, so two long names that differ
        // after character 31 remain different to it.
        QCOMPARE(QString::fromStdString(window->engine().state().current_map),
                 QString::fromStdString(garbage));
    }

    // Without the EXP table the cards stay at "--"; the panel says why at start-up.
    void missing_exp_table_is_said_at_start_up() {
        write_config(R"({"theme": "dark"})");
        tracker::TrackerDeps deps = fake_deps();
        const std::string table = (dir->path() / "exp_table.json").string();
        // The problem is handed over as text, here the path of the table, and the message shows it
        // in brackets. No file of that name has to exist or be damaged.
        deps.exp_table_problem = table;
        auto window = start(std::move(deps));
        const QString said = "EXP table could not be loaded (" + QString::fromStdString(table) +
                             QString::fromUtf8(") \u2014 no level limits, no %/hr and no time to level.");
        const QStringList lines = messages(*window);
        QCOMPARE(lines.count(said), 1);
        QVERIFY(history(*window)->is_highlighted(lines.indexOf(said)));
    }

    void tesseract_notice_when_not_found() {
        write_config(R"({"theme": "dark"})");
        auto window = start();
        QVERIFY(!window->state().tesseract_ok);
        // The state is known as soon as the window is open, but the popup appears a little later,
        // so it is polled for. The history line is checked after it for the same reason.
        QTRY_COMPARE(popups_titled(*window, "Tesseract Not Found").size(), 1);
        QCOMPARE(
            messages(*window).last(),
            QString::fromUtf8("Tesseract not found \u2014 map name detection disabled (optional install)."));
        QWidget* popup = popups_titled(*window, "Tesseract Not Found").first();
        // The lower left corner of the gear button plus a gap of 2 px, the same rule as in
        // popup_placement; from the default position the popup has room there.
        const QPoint gear =
            button(*window, "btn_gear")->mapToGlobal(QPoint(0, button(*window, "btn_gear")->height() + 2));
        QCOMPARE(popup->pos(), gear);
        QStringList texts;
        for (QLabel* label : popup->findChildren<QLabel*>()) {
            texts << label->text();
        }
        QVERIFY(texts.join('\n').contains("   \"tesseract_path\" in exp_tracker_config.json"));
        QVERIFY(texts.join('\n').contains("   https://"));
        // Searched without a name, findChild gives the first button it meets, which here closes
        // the popup.
        popup->findChild<QPushButton*>()->click();
        QTRY_COMPARE(popups_titled(*window, "Tesseract Not Found").size(), 0);
    }

    void no_notice_when_tesseract_is_found() {
        // The program does not have to work: it is enough that a file of the right name is on the
        // search path and may be executed.
        const auto fake = dir->write(TESSERACT_FILE, "#!/bin/sh\n");
        std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
        write_config(R"({"theme": "dark"})");
        auto window = start();
        QVERIFY(window->state().tesseract_ok);
        // That something does not appear cannot be polled for, so the test waits long enough for a
        // late notice to show up.
        QTest::qWait(300);
        QCOMPARE(popups_titled(*window, "Tesseract Not Found").size(), 0);
        QCOMPARE(messages(*window), QStringList({READY}));
    }

    void gear_menu_entries_and_highlight() {
        write_config(R"({"theme": "dark"})");
        auto window = start();
        // false has to come first: the check for templates sets the flag, and it then stays set
        // for the rest of the test.
        for (bool missing : {false, true}) {
            if (missing) {
                window->_check_missing_templates(); // none in the temporary folder
            }
            QCOMPARE(window->state().templates_missing, missing);
            window->_open_settings();
            ui::ThemedMenu* menu = nullptr;
            // The menu opens through the event loop, so the search is repeated until it exists and
            // is visible. The pointer is kept for the checks that follow.
            QTRY_VERIFY((menu = window->findChild<ui::ThemedMenu*>()) != nullptr && menu->isVisible());
            QStringList texts;
            for (QAction* action : menu->actions()) {
                texts << (action->isSeparator() ? "-" : action->text());
            }
            QCOMPARE(texts, QStringList({"Config", "Rebuild Templates", "Reset Regions", "Open Log",
                                         "Session Report", "-", "Clear History..."}));
            QCOMPARE(
                menu->pos(),
                button(*window, "btn_gear")->mapToGlobal(QPoint(0, button(*window, "btn_gear")->height())));
            // The entry is drawn in its own colour only while templates are missing.
            const QImage drawn = menu->grab().toImage();
            int blue = 0;
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    blue += QColor(drawn.pixel(x, y)) == QColor("#5aa8ff") ? 1 : 0;
                }
            }
            QCOMPARE(blue > 10, missing);
            QStringList sub;
            // Entry 2 is Reset Regions, the only one whose submenu is looked at; the list above
            // fixes this index.
            for (QAction* action : menu->actions().at(2)->menu()->actions()) {
                sub << (action->isSeparator() ? "-" : action->text());
            }
            QCOMPARE(sub, QStringList({"Auto-detect", "-", "Set EXP Region", "Set LVL Region"}));
            menu->close();
            // The closed menu must be gone before the next pass, or findChild could return the old
            // menu instead of the new one.
            QTRY_VERIFY(window->findChild<ui::ThemedMenu*>() == nullptr);
        }
    }

    void cascade_entries_run_after_the_menu_is_gone() {
        write_config(R"({"theme": "dark"})");
        auto window = start();
        window->_open_settings();
        ui::ThemedMenu* menu = nullptr;
        QTRY_VERIFY((menu = window->findChild<ui::ThemedMenu*>()) != nullptr && menu->isVisible());
        // The entry is triggered while the menu is still open, and the menu is closed after that.
        // The command must still run, which its history line shows.
        menu->actions().at(2)->menu()->actions().at(0)->trigger(); // Reset Regions > Auto-detect
        menu->close();
        // Without Tesseract its notice may come later; the line is what matters.
        QTRY_VERIFY(messages(*window).contains(
            QString("Auto-detect: could not find 'Velmorra' or a Magpie window. Is the game running?")));
    }

    void config_popups_share_the_interval_and_store_the_theme() {
        write_config(R"({"theme": "dark"})");
        auto window = start();
        window->_open_config();
        // A second call opens a second popup at the same place; it does not bring the first one
        // forward.
        window->_open_config();
        const auto popups = popups_titled(*window, "Config");
        QCOMPARE(popups.size(), 2);
        QCOMPARE(popups[0]->pos(), popups[1]->pos());
        QStringList names;
        QString checked;
        for (QRadioButton* radio : popups[0]->findChildren<QRadioButton*>()) {
            names << radio->text();
            if (radio->isChecked()) {
                checked = radio->text();
            }
        }
        QCOMPARE(names, QStringList({"Dark", "Dark Amber", "Amber"}));
        QCOMPARE(checked, QString("Dark"));

        QLineEdit* first = popups[0]->findChild<QLineEdit*>();
        QLineEdit* second = popups[1]->findChild<QLineEdit*>();
        // Selecting the old text makes the typed digit replace it; otherwise the field would read
        // "13" or "31".
        first->selectAll();
        QTest::keyClicks(first, "3");
        // The two fields and the window share one value: typing in the first popup changes the
        // variable at once, and the variable updates the second popup.
        QCOMPARE(QString::fromStdString(window->var_interval()), QString("3"));
        QCOMPARE(second->text(), QString("3"));

        // The click is made in the second popup, and index 1 is Dark Amber.
        popups[1]->findChildren<QRadioButton*>().at(1)->click();
        QCOMPARE(messages(*window).last(),
                 QString::fromUtf8("Theme set to 'dark_amber' \u2014 restart to apply."));
        // The settings are read back from disk, so this shows that the choice was saved by the
        // click and not only when the window closes.
        QCOMPARE(config::load_config()["theme"].get<std::string>(), std::string("dark_amber"));
        QCOMPARE(ui::DARK_BG.name(), QString("#0d0d1a")); // colours change at the next start
    }

    void unknown_theme_leaves_every_choice_unselected() {
        write_config(R"({"theme": "blue"})");
        auto window = start();
        window->_open_config();
        // An unknown name is drawn with the dark palette, yet "Dark" is not marked, because the
        // stored value is none of the three.
        for (QRadioButton* radio : popups_titled(*window, "Config").first()->findChildren<QRadioButton*>()) {
            QVERIFY(!radio->isChecked());
        }
    }

    void clear_history_boxes() {
        write_config(R"({"theme": "dark"})");
        auto window = start();
        const auto csv = tracker::SESSIONS_CSV();
        // The log that start-up creates holds just the header row. It is kept here to compare with
        // the file after clearing.
        const std::string header = TempDir::read(csv);

        std::filesystem::remove(csv);
        QString text = run_with_box(QMessageBox::Ok, [&] { window->_clear_history(); });
        QCOMPARE(text, QString("No session history to clear."));
        QCOMPARE(last_box_title, QString("Clear History"));

        // 512 bytes are 512 / 1024 = 0.5 KB, the size the question has to show.
        std::ofstream(csv, std::ios::binary) << std::string(512, 'x');
        text = run_with_box(QMessageBox::No, [&] { window->_clear_history(); });
        QCOMPARE(text, QString("Delete all session history?\n\nFile: exp_sessions.csv\nSize: 0.5 KB\n\n"
                               "This cannot be undone."));
        // With No as the default, pressing Enter at once deletes nothing.
        QCOMPARE(last_box_default, QMessageBox::No);
        QCOMPARE(TempDir::read(csv), std::string(512, 'x'));

        text = run_with_box(QMessageBox::Yes, [&] { window->_clear_history(); });
        // After Yes the file is not missing but back to its header row, ready for the next
        // session.
        QCOMPARE(TempDir::read(csv), header);
        QCOMPARE(messages(*window).last(), QString("Session history cleared."));
    }

    void open_log_hands_the_file_to_the_system() {
        if (!OPENER_CAN_BE_FAKED) {
            QSKIP("Windows opens files through its own handlers, which a test cannot replace");
        }
        write_config(R"({"theme": "dark"})");
        const auto marker = fake_opener();
        auto window = start();
        window->_open_log();
        // The shell creates the file before echo writes to it, so the test waits for content and
        // not just for the file.
        QTRY_VERIFY(std::filesystem::exists(marker) && !TempDir::read(marker).empty());
        // The newline comes from echo; the path itself is handed over unchanged.
        QCOMPARE(TempDir::read(marker), tracker::SESSIONS_CSV().string() + "\n");

        std::filesystem::remove(tracker::SESSIONS_CSV());
        window->_open_log();
        QCOMPARE(messages(*window).last(),
                 QString::fromUtf8("No log file yet \u2014 complete a map session first."));
    }

    void session_report_is_written_beside_the_program_and_opened() {
        if (!OPENER_CAN_BE_FAKED) {
            QSKIP("Windows opens files through its own handlers, which a test cannot replace");
        }
        write_config(R"({"theme": "dark"})");
        const auto marker = fake_opener();
        auto window = start();
        // The log made at start-up is removed first, to check that without it there is a message
        // and no report page.
        std::filesystem::remove(tracker::SESSIONS_CSV());
        window->_open_session_report();
        QCOMPARE(messages(*window).last(),
                 QString::fromUtf8("No log file yet \u2014 complete a map session first."));
        QVERIFY(!std::filesystem::exists(dir->path() / "exp_report.html"));

        // A complete log with the header and one session, with lines ending in CR LF. The numbers
        // agree with each other: 600000 EXP in 30 minutes make 1200000 per hour.
        dir->write("exp_sessions.csv",
                   "date,start_time,end_time,duration_min,map,level,exp_gained,exp_per_hour\r\n"
                   "2026-12-01,10:00:00,10:30:00,30.0,\"Ashen Quarry II\",57,600000,1200000\r\n");
        window->_open_session_report();
        const auto page = dir->path() / "exp_report.html";
        QTRY_VERIFY(std::filesystem::exists(marker) && !TempDir::read(marker).empty());
        // The opener gets the path of the finished page, not that of the log.
        QCOMPARE(TempDir::read(marker), page.string() + "\n");
        QVERIFY(TempDir::read(page).find("Ashen Quarry II") != std::string::npos);
    }

    void missing_templates_notice_and_gear_flash() {
        write_config(R"({"theme": "dark"})");
        auto window = start();
        // Called directly; the line, the flag and the popup are there when it returns, so none of
        // them is polled for.
        window->_check_missing_templates();
        QCOMPARE(
            messages(*window).last(),
            QString::fromUtf8("No templates found \u2014 use \u2699 > Rebuild Templates to create them."));
        QVERIFY(history(*window)->is_highlighted(history(*window)->lines().size() - 1));
        QVERIFY(window->state().templates_missing);
        const auto popups = popups_titled(*window, "Missing Templates");
        QCOMPARE(popups.size(), 1);
        QStringList texts;
        for (QLabel* label : popups.first()->findChildren<QLabel*>()) {
            texts << label->text();
        }
        QVERIFY(texts.join('\n').contains("No HUD sample could be captured"));
        // The gear turns red at once, then alternates with gold.
        QVERIFY(button(*window, "btn_gear")->styleSheet().contains(ui::RED.name()));
        // The first red is set by the call itself. Waiting for gold and then for red again shows
        // that the flash keeps alternating and does not just change once.
        QTRY_VERIFY(button(*window, "btn_gear")->styleSheet().contains("color: " + ui::GOLD.name()));
        QTRY_VERIFY(button(*window, "btn_gear")->styleSheet().contains("color: " + ui::RED.name()));

        // Nothing was added since the first check, so the flag stays set and all eleven characters
        // are listed as missing.
        window->_refresh_templates_missing_flag();
        QCOMPARE(messages(*window).last(),
                 QString::fromUtf8("EXP templates still incomplete \u2014 missing: 0 1 2 3 4 5 6 7 8 9 ["));
        // Once every EXP character has a template the flag clears and the flash ends with the gear
        // at rest.
        std::filesystem::create_directories(dir->path() / "templates" / "exp");
        // A blank image is enough, since the flag depends on whether each character has a template
        // and not on how it looks.
        const ocr::GrayImage blank(60, 100, 255);
        for (char c : ocr::template_characters(ocr::TemplateKind::Exp)) {
            // A character such as "[" needs a file name of its own, which is why the name is
            // looked up. The result is used without a check, so every character in this list must
            // have one.
            ocr::write_png_gray(blank, dir->path() / "templates" / "exp" / *ocr::template_file_name(c));
        }
        // The templates are loaded before the flag is refreshed, so that the refresh finds the
        // files just written.
        ocr::load_templates();
        window->_refresh_templates_missing_flag();
        QVERIFY(!window->state().templates_missing);
        // The flag clears at once, but the flash may end a little later, so its state is polled
        // before the resting style is checked.
        QTRY_VERIFY(!window->state().gear_flash_running);
        QVERIFY(
            button(*window, "btn_gear")->styleSheet().startsWith("QPushButton { color: " + ui::MUTED.name()));
    }

    void buttons_reach_the_engine() {
        write_config(R"({"theme": "dark"})");
        auto window = start();
        QTest::mouseClick(button(*window, "btn_reset"), Qt::LeftButton);
        QCOMPARE(messages(*window).last(), QString("Session reset."));
        // The click does not return while the message box is open, so it has to go through
        // run_with_box, which answers the box from a timer.
        QString text = run_with_box(QMessageBox::Ok,
                                    [&] { QTest::mouseClick(button(*window, "btn_start"), Qt::LeftButton); });
        QCOMPARE(text, QString("Please set an EXP capture region first."));
        // STOP is still off, so the refused start did not leave the window in its running state.
        QVERIFY(!button(*window, "btn_stop")->isEnabled());
    }

    void closing_stores_the_position() {
        write_config(R"({"theme": "dark", "window_x": 300, "window_y": 200})");
        auto window = start();
        window->move(333, 222);
        // move places the window frame, while the settings hold the position of the client area.
        // With a frame the two differ, so the expected values are read from the window before it
        // closes and are not taken as 333 and 222.
        const QPoint client = window->geometry().topLeft();
        window->close();
        const config::Config saved = config::load_config();
        QCOMPARE(saved["window_x"].get<int>(), client.x());
        QCOMPARE(saved["window_y"].get<int>(), client.y());
        // Nothing handed over after the close runs.
        bool ran = false;
        window->post_to_ui([&ran] { ran = true; });
        // Gives the event loop time to run the function, if it had been queued after all.
        QTest::qWait(50);
        QVERIFY(!ran);
    }

private:
    // Runs a command that opens a modal message box, presses the given button and returns the text
    // of the box. The command blocks inside the box's own event loop, where the timer still fires
    // and finds the box. If no box opens, the result is empty and the two last_box fields keep
    // their earlier values.
    template <typename Fn>
    QString run_with_box(QMessageBox::StandardButton answer, Fn&& command) {
        QString text;
        QTimer timer;
        // The lambda writes to local variables by reference. This holds because the timer is local
        // too, and its connection ends with it before the function returns.
        connect(&timer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The box is not open yet, or another modal widget is in front; the next tick, 20 ms
            // later, looks again.
            if (box == nullptr) {
                return;
            }
            // Stopped before the click, so each call answers exactly one box.
            timer.stop();
            // Text, title and default button are copied before the click, because the box closes
            // then and may be deleted. The answer must be one of the buttons the box offers.
            text = box->text();
            last_box_title = box->windowTitle();
            last_box_default = box->standardButton(box->defaultButton());
            box->button(answer)->click();
        });
        timer.start(20);
        command();
        return text;
    }
};

// Creates the application object before any test runs, which the widgets need. The .moc include
// has to follow, as the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
