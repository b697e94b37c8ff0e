// The window's building blocks on their own: theme, placement formula, history panel, icon.
#include <QBuffer>
#include <QImageReader>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "config/config_file.h"
#include "config/paths.h"
#include "config/settings.h"
#include "ui/app_icon.h"
#include "ui/history_panel.h"
#include "ui/ico_file.h"
#include "ui/recipes.h"
#include "ui/setting_texts.h"
#include "ui/theme.h"

namespace {

// Reads two bytes, low byte first. The casts matter where char is signed: a byte such as 0x80
// would otherwise turn negative and fill the high bits. Bytes 0x40 0x01 give 64 + 256 = 320. The
// caller makes sure that at + 1 is inside the array.
int u16(const QByteArray& b, int at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}
// Joins two 16-bit halves, low half first. The high half is widened before the shift, so a value
// of 0x8000 or more there does not overflow int.
qint64 u32(const QByteArray& b, int at) {
    return u16(b, at) | (static_cast<qint64>(u16(b, at + 2)) << 16);
}

} // namespace

// Qt Test runs the private slots in the order they are declared. The slots share the process-wide
// palette in ui and the folders set through config, so a test sets what it depends on itself.
class PartsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test and every data row, also after a failed one, so a palette chosen in
    // one test does not reach the next.
    void cleanup() { ui::_apply_theme("dark"); }

    void themes_fill_every_slot() {
        ui::_apply_theme("amber");
        QCOMPARE(ui::DARK_BG.name(), QString("#e8d2a0"));
        QCOMPARE(ui::GOLD.name(), QString("#5a3010"));
        QCOMPARE(ui::BTN_RED_BG.name(), QString("#e8b8a0"));
        ui::_apply_theme("dark_amber");
        QCOMPARE(ui::TITLE_BG.name(), QString("#110900"));
        QCOMPARE(ui::ENTRY_BG, ui::PANEL_BG);
        // Two slots mirror others: the entry text follows GOLD and the level text follows the log
        // text. This has to hold after each switch, not just for the first palette.
        for (const auto& [name, p] : ui::THEMES()) {
            ui::_apply_theme(name);
            QCOMPARE(ui::ENTRY_FG, ui::GOLD);
            QCOMPARE(ui::LVL_FG, ui::LOG_FG);
        }
        // The loop above ends on amber, the last theme in the list, so the dark colours found here
        // cannot be left over from the previous call.
        ui::_apply_theme("blue"); // not a theme: the dark palette
        QCOMPARE(ui::DARK_BG.name(), QString("#0d0d1a"));
        QCOMPARE(ui::BLUE.name(), QString("#4cc8ff"));
    }

    // The list comparison checks the order as well as the words; the Config popup offers its
    // choices in this same order.
    void theme_order_and_display_names() {
        QStringList names;
        for (const auto& [name, p] : ui::THEMES()) {
            names << ui::theme_display_name(name);
        }
        QCOMPARE(names, QStringList({"Dark", "Dark Amber", "Amber"}));
    }

    // Fills the table for popup_placement, which runs once per row. The column names must match
    // the names given to QFETCH there, and the values of a row must follow the column order.
    void popup_placement_data() {
        QTest::addColumn<QPoint>("anchor");
        QTest::addColumn<QSize>("popup");
        QTest::addColumn<QPoint>("expected");
        // A popup whose size is not yet known is placed as if it were 160 x 120. With the 20 px
        // anchor and a gap of 2 px, y becomes 100 + 20 + 2 = 122.
        const QSize empty(0, 0);
        // Anchor 20 x 20, screen 1920 x 1080.
        QTest::newRow("below, left aligned") << QPoint(100, 100) << empty << QPoint(100, 122);
        // The anchor is at y = 938, so the popup starts at 960 and ends at 1080, exactly on the
        // screen edge, which still counts as fitting.
        QTest::newRow("just fits below") << QPoint(100, 1080 - 20 - 122) << empty << QPoint(100, 1080 - 120);
        // One pixel lower, the popup would run from 961 to 1081. It goes above the anchor instead:
        // 939 - 2 - 120 = 817.
        QTest::newRow("above when 121 px left")
            << QPoint(100, 1080 - 20 - 121) << empty << QPoint(100, 1080 - 20 - 121 - 122);
        // From x = 1761 the popup would end at 1921, so its right edge is lined up with the
        // anchor's: 1781 - 160 = 1621.
        QTest::newRow("right aligned near the edge")
            << QPoint(1920 - 159, 100) << empty << QPoint(1920 - 159 + 20 - 160, 122);
        QTest::newRow("fits at 160 from the edge")
            << QPoint(1920 - 160, 100) << empty << QPoint(1920 - 160, 122);
        // 1800 + 100 = 1900 fits. With the assumed width of 160 it would end at 1960 and be moved
        // to the left, so this row tells the two sizes apart.
        QTest::newRow("real size used when known")
            << QPoint(1800, 100) << QSize(100, 50) << QPoint(1800, 122);
        // Neither alignment fits: the left one ends at 3500 and the right one starts at 1720 -
        // 1800 = -80. The position is then held at the screen's left edge.
        QTest::newRow("wider than the room on either side kept on the screen")
            << QPoint(1700, 100) << QSize(1800, 50) << QPoint(0, 122);
        // Below, the popup would end at 522 + 900 = 1422; above, it would start at 500 - 2 - 900 =
        // -402, which is held at 0.
        QTest::newRow("taller than the room above and below kept on the screen")
            << QPoint(100, 500) << QSize(100, 900) << QPoint(100, 0);
    }
    void popup_placement() {
        QFETCH(QPoint, anchor);
        QFETCH(QSize, popup);
        QFETCH(QPoint, expected);
        QCOMPARE(ui::popup_position(anchor, QSize(20, 20), popup, QRect(0, 0, 1920, 1080)), expected);
    }

    void popup_beside_main_window() {
        const QRect screen(0, 0, 1920, 1080);
        // The popup stands to the right of the window with a gap of 4 px: 100 + 400 + 4 = 504.
        QCOMPARE(ui::popup_position_beside({100, 50}, 400, {}, screen), QPoint(504, 50));
        // To the right it would start at 2004, off the screen, so it moves to the left side: the
        // gap of 4 and the assumed width of 160 make 164.
        QCOMPARE(ui::popup_position_beside({1600, 50}, 400, {}, screen), QPoint(1600 - 164, 50));
        // Above a taskbar 40 px high: the popup stays above it.
        QCOMPARE(ui::popup_position_beside({1600, 1000}, 300, {200, 100}, QRect(0, 0, 1920, 1040)),
                 QPoint(1396, 940));
    }

    // The type of the stored number decides the text: an integer 1 stays "1", while a floating 1.0
    // keeps its ".0". 0.1 must come out short, without the digits of its binary rounding.
    void interval_text_reads_back() {
        config::Config cfg;
        cfg["poll_interval_sec"] = 1;
        QCOMPARE(ui::interval_text(cfg), std::string("1"));
        cfg["poll_interval_sec"] = 1.0;
        QCOMPARE(ui::interval_text(cfg), std::string("1.0"));
        cfg["poll_interval_sec"] = 2.5;
        QCOMPARE(ui::interval_text(cfg), std::string("2.5"));
        cfg["poll_interval_sec"] = 0.1;
        QCOMPARE(ui::interval_text(cfg), std::string("0.1"));
    }

    void config_values_of_the_wrong_type_fall_back() {
        config::Config cfg;
        cfg["window_x"] = "left";
        // A negative position is a valid value and is kept, unlike the text in window_x, which
        // gives the default of 100.
        cfg["window_y"] = -1500;
        cfg["theme"] = 7;
        QCOMPARE(config::window_x(cfg), 100);
        QCOMPARE(config::window_y(cfg), -1500);
        QCOMPARE(config::window_x(config::Config::object()), 100);
        // This fallback is for an unusable value. A start with no settings file at all gets the
        // amber palette instead, as window_test.cpp checks.
        QCOMPARE(config::theme(cfg), std::string("dark"));
    }

    void history_lines_and_highlight() {
        ui::HistoryPanel panel;
        panel.append_line("first", false, QTime(9, 5, 3));
        panel.append_line("important", true, QTime(23, 59, 59));
        panel.append_line("after", false, QTime(0, 0, 0));
        QCOMPARE(panel.lines(),
                 QStringList({"[09:05:03] first", "[23:59:59] important", "[00:00:00] after"}));
        QVERIFY(!panel.is_highlighted(0));
        QVERIFY(panel.is_highlighted(1));
        QVERIFY(!panel.is_highlighted(2));
        QVERIFY(panel.isReadOnly());
    }

    void history_keeps_the_newest_lines() {
        ui::HistoryPanel panel;
        for (int i = 0; i < ui::HistoryPanel::MAX_LINES + 5; ++i) {
            panel.append_line(QString::number(i), i % 2 == 1, QTime(1, 2, 3));
        }
        const QStringList lines = panel.lines();
        QCOMPARE(lines.size(), ui::HistoryPanel::MAX_LINES);
        QCOMPARE(lines.first(), QString("[01:02:03] 5"));
        QCOMPARE(lines.last(), QString("[01:02:03] %1").arg(ui::HistoryPanel::MAX_LINES + 4));
        QVERIFY(panel.is_highlighted(0));
        // The last line is number MAX_LINES + 4, which is plain as long as MAX_LINES is even.
        QVERIFY(!panel.is_highlighted(lines.size() - 1));
    }

    void history_scrolls_to_the_newest_line() {
        ui::HistoryPanel panel;
        panel.show();
        for (int i = 0; i < 20; ++i) {
            panel.append_line(QString("line %1").arg(i), false, QTime(1, 2, 3));
        }
        QScrollBar* bar = panel.verticalScrollBar();
        // Without this check the next comparison would also hold for a panel that has nothing to
        // scroll, as 0 == 0.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        bar->setValue(0); // the user scrolls up; the next line brings the end back
        panel.append_line("newest", false, QTime(1, 2, 3));
        QCOMPARE(bar->value(), bar->maximum());
        // cursorRect is in viewport coordinates, so this shows that the line with the cursor is
        // not cut off at the lower edge.
        QVERIFY(panel.cursorRect().bottom() <= panel.viewport()->height());
        // Wrapped lines too: the newest line is shown whole at the bottom.
        panel.append_line(QString("long ").repeated(40), false, QTime(1, 2, 3));
        panel.append_line("last", false, QTime(1, 2, 3));
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(panel.cursorRect().bottom() <= panel.viewport()->height());
        QVERIFY(panel.cursorRect().top() >= 0);
    }

    void drawn_icon_pixels() {
        const QImage icon = ui::_generate_icon();
        QCOMPARE(icon.size(), QSize(64, 64));
        QCOMPARE(icon.pixel(0, 0), qRgba(0, 0, 0, 0));
        QCOMPARE(icon.pixel(63, 63), qRgba(0, 0, 0, 0));
        QCOMPARE(QColor::fromRgba(icon.pixel(32, 20)), QColor("#c0392b"));
        QCOMPARE(QColor::fromRgba(icon.pixel(32, 50)), QColor("#c0392b"));
        // Gold text in the middle band, around the raised centre line.
        int gold = 0;
        for (int y = 22; y < 42; ++y) {
            for (int x = 10; x < 54; ++x) {
                const QColor c = QColor::fromRgba(icon.pixel(x, y));
                // The limits take in the blended shades at the edges of the letters, but not the
                // background: #c0392b has a red value of 192, below the 200 asked for here.
                gold += (c.red() > 200 && c.green() > 150 && c.blue() < 120) ? 1 : 0;
            }
        }
        QVERIFY2(gold > 40, qPrintable(QString("gold pixels: %1").arg(gold)));
    }

    void ico_file_holds_the_three_sizes() {
        const QImage icon = ui::_generate_icon();
        const QByteArray bytes = ui::ico_bytes({icon, icon.scaled(32, 32), icon.scaled(16, 16)});
        QCOMPARE(u16(bytes, 0), 0);
        QCOMPARE(u16(bytes, 2), 1);
        QCOMPARE(u16(bytes, 4), 3);
        const int sizes[] = {64, 32, 16};
        for (int i = 0; i < 3; ++i) {
            // The header takes 6 bytes and each directory entry 16, so the entries start at 6, 22
            // and 38. The image size is at +8 in an entry and its offset from the start of the
            // file at +12.
            const int entry = 6 + 16 * i;
            QCOMPARE(static_cast<unsigned char>(bytes[entry]), sizes[i]);
            QCOMPARE(static_cast<unsigned char>(bytes[entry + 1]), sizes[i]);
            const qint64 size = u32(bytes, entry + 8);
            const qint64 offset = u32(bytes, entry + 12);
            QImage image;
            QVERIFY(image.loadFromData(bytes.mid(static_cast<int>(offset), static_cast<int>(size)), "PNG"));
            QCOMPARE(image.size(), QSize(sizes[i], sizes[i]));
        }
        // Qt's own reader sees the same three images.
        QBuffer buffer;
        buffer.setData(bytes);
        // The reader works on the buffer and not on a copy, so the buffer has to outlive it. Qt's
        // ICO image plugin must be available at run time.
        QImageReader reader(&buffer, "ico");
        QCOMPARE(reader.imageCount(), 3);
    }

    // The steps build on each other in the same two folders: w is the writable one, r the one with
    // shipped files. Each step uses a new widget, so no icon is carried over.
    void icon_file_choices_and_failures() {
        QTemporaryDir writable;
        QTemporaryDir resource;
        const std::filesystem::path w = writable.path().toStdString();
        const std::filesystem::path r = resource.path().toStdString();

        // Nothing anywhere: the drawn icon is written and used.
        config::set_directories(w, r);
        QWidget drawn;
        ui::_set_icon(&drawn);
        QVERIFY(std::filesystem::exists(w / "icon.ico"));
        QCOMPARE(drawn.windowIcon().availableSizes().size(), 3);

        // A shipped icon wins and nothing is drawn.
        std::filesystem::remove(w / "icon.ico");
        // 48 is not one of the drawn sizes 64, 32 and 16, so the size alone shows which icon was
        // used.
        const QImage small = ui::_generate_icon().scaled(48, 48);
        ui::write_ico(r / "icon.ico", {small});
        QWidget shipped;
        ui::_set_icon(&shipped);
        QVERIFY(!std::filesystem::exists(w / "icon.ico"));
        QCOMPARE(shipped.windowIcon().availableSizes(), QList<QSize>({QSize(48, 48)}));

        // A damaged icon file: the default icon stays.
        QFile bad(QString::fromStdString((r / "icon.ico").string()));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not an icon");
        bad.close();
        QWidget damaged;
        ui::_set_icon(&damaged);
        QVERIFY(damaged.windowIcon().availableSizes().isEmpty());

        // No icon and a folder that cannot be written: the default icon stays, nothing is left.
        std::filesystem::remove(r / "icon.ico");
        // The parent folder is missing as well, so the write fails. The last check makes sure that
        // the attempt did not create the folders either.
        config::set_directories(w / "missing" / "folder", r);
        QWidget unwritable;
        ui::_set_icon(&unwritable);
        QVERIFY(unwritable.windowIcon().availableSizes().isEmpty());
        QVERIFY(!std::filesystem::exists(w / "missing"));
    }
};

// The class is declared in a .cpp file, so the .moc file has to be included after it for the
// Q_OBJECT code to be built.
QTEST_MAIN(PartsTest)
#include "parts_test.moc"
