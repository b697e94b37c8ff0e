// The overlay's widgets and its selection rules, with mouse and key events sent straight to it.
#include <optional>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QtTest/QtTest>

#include "ui/region_selector.h"

namespace {

// Finds the canvas by hit testing the middle of the overlay. The prompt label sits at about 5% of
// the height, so the centre point falls on the canvas and not on the label.
QWidget* canvas_of(RegionSelector& selector) {
    return selector.overlay()->childAt(selector.overlay()->width() / 2, selector.overlay()->height() / 2);
}

// Builds a left-button event and delivers it synchronously, so a test can check the selector on
// the next line. Qt wants `NoButton` as the cause of a move, while `buttons` is the state after
// the event: left for a press or a drag, none for a release.
void send_mouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(QPointF(pos)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// QtTest runs each private slot as a test, apart from `prompt_label_data`, which it pairs by name
// with `prompt_label` and calls first for the rows.
class RegionSelectorWidgetTest : public QObject {
    Q_OBJECT
private slots:
    void prompt_label_data();
    void prompt_label();
    void callback_once_with_band();
    void release_without_press_keeps_waiting();
    void escape_cancels();
    void too_large_band_is_refused_until_it_fits();
};

// The "default" row passes a null prompt and expects the built-in text. Both rows expect the Esc
// hint, which the selector adds itself.
void RegionSelectorWidgetTest::prompt_label_data() {
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("shown");
    QTest::newRow("given") << "Drag over the map name text, then release"
                           << "Drag over the map name text, then release  |  Esc to cancel";
    QTest::newRow("default") << QString() << "Drag over the target area, then release  |  Esc to cancel";
}

// Runs once per data row and never calls `open()`, so text, font, geometry and window flags must
// be in place after construction.
void RegionSelectorWidgetTest::prompt_label() {
    QFETCH(QString, prompt);
    QFETCH(QString, shown);
    RegionSelector selector([](std::optional<config::Region>) {}, prompt);
    QLabel* label = selector.prompt_label();
    QCOMPARE(label->text(), shown);
    QCOMPARE(label->font().pointSize(), 14);
    QVERIFY(label->font().bold());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(selector.overlay()->geometry(), screen);
    // The one pixel of slack covers rounding to whole pixels. On a screen 1080 high the label's
    // centre is expected at 54, give or take 1.
    QVERIFY(qAbs(label->geometry().center().x() - screen.width() / 2) <= 1);
    QVERIFY(qAbs(label->geometry().center().y() - screen.height() * 0.05) <= 1);
    QVERIFY(selector.overlay()->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(selector.overlay()->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(canvas_of(selector)->cursor().shape(), Qt::CrossCursor);
}

// Drags up and to the left, from (400, 260) to (100, 200), so the reported region must have its
// corners put in order: origin (100, 200), size 300x60.
void RegionSelectorWidgetTest::callback_once_with_band() {
    std::vector<std::optional<config::Region>> results;
    RegionSelector selector([&](std::optional<config::Region> r) { results.push_back(r); });
    selector.open();
    QWidget* canvas = canvas_of(selector);
    send_mouse(canvas, QEvent::MouseButtonPress, {400, 260}, Qt::LeftButton);
    // A press alone already makes a band, with zero size and both corners at the press point.
    QCOMPARE(selector.band(), QRectF(QPointF(400, 260), QPointF(400, 260)));
    send_mouse(canvas, QEvent::MouseMove, {100, 200}, Qt::LeftButton);
    // The live band keeps the press point as its first corner, so its width and height are
    // negative here until normalized.
    QCOMPARE(selector.band()->normalized(), QRectF(100, 200, 300, 60));
    send_mouse(canvas, QEvent::MouseButtonRelease, {100, 200}, Qt::NoButton);
    QVERIFY(selector.is_finished());
    QVERIFY(!selector.overlay() || !selector.overlay()->isVisible());
    // A second gesture after the end is not reported again.
    if (selector.overlay()) {
        // The canvas belongs to the overlay, so its pointer is used again only while the overlay
        // still exists.
        send_mouse(canvas, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
        send_mouse(canvas, QEvent::MouseButtonRelease, {300, 300}, Qt::NoButton);
    }
    QCOMPARE(results.size(), std::size_t{1});
    QCOMPARE(results[0], std::optional<config::Region>(config::Region{100, 200, 300, 60}));
}

// A move and a release with no press before them must not start a band, call back or close the
// overlay, even though the move claims a held button.
void RegionSelectorWidgetTest::release_without_press_keeps_waiting() {
    int calls = 0;
    RegionSelector selector([&](std::optional<config::Region>) { ++calls; });
    selector.open();
    QWidget* canvas = canvas_of(selector);
    send_mouse(canvas, QEvent::MouseMove, {50, 50}, Qt::LeftButton);
    send_mouse(canvas, QEvent::MouseButtonRelease, {300, 300}, Qt::NoButton);
    QCOMPARE(calls, 0);
    QVERIFY(!selector.is_finished());
    QVERIFY(!selector.band());
    QVERIFY(selector.overlay()->isVisible());
}

// Esc in the middle of a drag drops the 200x200 band and reports `nullopt` exactly once, so the
// caller can tell a cancel from a selection still under way.
void RegionSelectorWidgetTest::escape_cancels() {
    std::vector<std::optional<config::Region>> results;
    RegionSelector selector([&](std::optional<config::Region> r) { results.push_back(r); });
    selector.open();
    QWidget* canvas = canvas_of(selector);
    send_mouse(canvas, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton);
    send_mouse(canvas, QEvent::MouseMove, {300, 300}, Qt::LeftButton);
    QTest::keyClick(canvas, Qt::Key_Escape);
    QCOMPARE(results.size(), std::size_t{1});
    QCOMPARE(results[0], std::nullopt);
}

// Beyond the limit the band turns red and the prompt says why; a release there takes nothing and
// the next drag counts. The limit is in physical pixels, as the region is.
void RegionSelectorWidgetTest::too_large_band_is_refused_until_it_fits() {
    std::vector<std::optional<config::Region>> results;
    // The limit's name goes into the messages, and its size is the largest band still accepted.
    RegionSelector selector([&](std::optional<config::Region> r) { results.push_back(r); }, QString(),
                            nullptr, RegionSelector::SizeLimit{{200, 40}, QStringLiteral("EXP number")});
    selector.open();
    QWidget* canvas = canvas_of(selector);
    QLabel* label = selector.prompt_label();
    const QString prompt = label->text();
    send_mouse(canvas, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton);
    // From (100, 100) this is exactly 200x40, so the limit itself is still allowed and the prompt
    // stays as it was.
    send_mouse(canvas, QEvent::MouseMove, {300, 140}, Qt::LeftButton);
    QVERIFY(!selector.band_too_large());
    QCOMPARE(label->text(), prompt);
    // One pixel too wide and 20 too high: 201x60 against 200x40.
    send_mouse(canvas, QEvent::MouseMove, {301, 160}, Qt::LeftButton);
    QVERIFY(selector.band_too_large());
    QCOMPARE(label->text(),
             QStringLiteral("Too large for the EXP number: 201x60 px, at most 200x40  |  Esc to cancel"));
    // The warning is longer than the prompt, so the label has to be centred again whenever its
    // text changes.
    QVERIFY(qAbs(label->geometry().center().x() - selector.overlay()->width() / 2) <= 1);
    send_mouse(canvas, QEvent::MouseButtonRelease, {301, 160}, Qt::NoButton);
    QVERIFY(results.empty());
    QVERIFY(!selector.is_finished());
    QVERIFY(selector.overlay()->isVisible());
    QCOMPARE(label->text(),
             QStringLiteral("Too large for the EXP number (201x60 px, at most 200x40): drag again over "
                            "it alone  |  Esc to cancel"));

    // The next press clears the refusal and brings the first prompt back. This drag measures
    // 200x40, fits, and is the only one reported.
    send_mouse(canvas, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton);
    QCOMPARE(label->text(), prompt);
    send_mouse(canvas, QEvent::MouseMove, {300, 140}, Qt::LeftButton);
    send_mouse(canvas, QEvent::MouseButtonRelease, {300, 140}, Qt::NoButton);
    QCOMPARE(results.size(), std::size_t{1});
    QCOMPARE(results[0], std::optional<config::Region>(config::Region{100, 100, 200, 40}));
}

// Supplies a `main` that creates the application object the widgets need. The moc include below is
// required because the `Q_OBJECT` class is defined in a .cpp file.
QTEST_MAIN(RegionSelectorWidgetTest)
#include "region_selector_widget_test.moc"
