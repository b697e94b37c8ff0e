// The builder window's texts and key handling, its proposals, and the key table, with key events
// sent to it. The proposals come from the real Tesseract where one is installed.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QtTest/QtTest>

#include "config/paths.h"
#include "config/tesseract_lookup.h"
#include "hud_fixture.h"
#include "make_templates/builder_run.h"
#include "make_templates/key_table.h"
#include "make_templates/template_tool.h"
#include "ocr/hud_text_reader.h"
#include "ocr/png_io.h"
#include "ocr/templates.h"
#include "temp_dir.h"

using make_templates::KeyAction;
using make_templates::Mode;
using make_templates::TemplateTool;
using make_templates::ToolOptions;

namespace {

// The window's own wording, compared character by character, three spaces before the bracket
// included. %1 counts from one while index() counts from zero, so index() 0 goes with "(1 / 7)".
const QString INFO = QStringLiteral("Which character is this? Press its key to save.   (%1 / %2)");
// How long Tesseract may take to answer before a test gives up; a bound for a failure only.
constexpr int READER_TIMEOUT_MS = 120'000;

// Searches child labels at any depth for an exact match of the whole text. The result is null when
// none matches, so a caller has to check it before using the label.
QLabel* label_with_text(QWidget& window, const QString& text) {
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text() == text) {
            return label;
        }
    }
    return nullptr;
}

// Cuts a prepared image the way the tests hand it to the window. They pass a min_width of 10 for
// EXP images and 3 for level images; the 30 wide blocks of block_strip pass both.
ocr::SegmentLine line_of(const ocr::GrayImage& prepared, int min_width) {
    return make_templates::segment_line(prepared, min_width);
}

// A prepared EXP image of the simulator's HUD at 1366x768: "56[2.20%]", whose "." is too narrow
// to be a segment and whose "0" is cut in two, one half joined to the "%".
ocr::SegmentLine hud_56() {
    // With a minimum width of 10 this gives eight segments: 5, 6, [, 2, 2, the two pieces around
    // the cut "0", and ]. The tests below count on that number and order.
    return line_of(ocr::read_png_gray(std::filesystem::path(FIXTURE_DIR) / "exp_1366x768_56.png",
                                      ocr::PREPARED_IMAGE_LIMITS),
                   10);
}

// Empty where no Tesseract is found; the test that needs the real reader then skips itself.
std::optional<std::filesystem::path> tesseract() {
    return config::resolve_tesseract("");
}

// Passing an error code makes a missing folder give an empty list instead of an exception. A test
// that never creates its "exp" folder relies on this.
std::vector<std::string> names_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, so the names are sorted to be comparable. The order is by
    // character code: "-" comes before ".", which puts "3-3.png" ahead of "3.png".
    std::sort(names.begin(), names.end());
    return names;
}

void key(TemplateTool& tool, Qt::Key k, char text) {
    QTest::keyClick(&tool, k, Qt::NoModifier, text);
}

} // namespace

// QtTest runs each private slot as a test. Each one that opens a builder window makes its own
// TempDir, so no templates carry over from one test to the next. Keys are sent straight to the
// widget, which works without showing it; tests that check isVisible() or the layout have to show
// it first.
class TemplateToolTest : public QObject {
    Q_OBJECT
private slots:
    // The name is a rule of QtTest: a slot called like a test plus "_data" fills the table, and
    // the test then runs once per row.
    void key_table_data();
    void key_table();
    void five_on_segment_three_of_seven();
    void missing_line_turns_green_when_complete();
    void level_bracket_is_saved_but_not_missing();
    void going_back_undoes_the_save_and_relabels();
    void delete_then_key_removes_a_template();
    void labelled_unknown_characters_leave_their_folder();
    void a_held_key_labels_one_segment();
    void the_preview_names_every_character_with_a_template();
    void without_tesseract_the_builder_asks();
    void enter_takes_the_proposals_and_pieces_are_not_offered_again();
    void a_block_is_no_character_and_leaves_the_kept_ones();
    void one_look_of_a_character_can_be_removed();
    void the_window_fits_its_screen();
};

// One row per key press: Qt's key code and the text that comes with it, then the expected action.
// The character counts for Save rows alone; the others carry '\0' as a filler.
void TemplateToolTest::key_table_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<char>("character");
    // The casts are needed because QtTest checks the type of each streamed value against its
    // column, and these columns are int.
    QTest::newRow("digit") << int(Qt::Key_5) << "5" << int(KeyAction::Save) << '5';
    // Qt reports a keypad digit with the same key code as the upper row; the keypad shows up as a
    // modifier, which key_action does not receive.
    QTest::newRow("keypad digit") << int(Qt::Key_0) << "0" << int(KeyAction::Save) << '0';
    QTest::newRow("shift+5") << int(Qt::Key_Percent) << "%" << int(KeyAction::Save) << '%';
    QTest::newRow("bracket") << int(Qt::Key_BracketLeft) << "[" << int(KeyAction::Save) << '[';
    QTest::newRow("closing bracket") << int(Qt::Key_BracketRight) << "]" << int(KeyAction::Save) << ']';
    QTest::newRow("period") << int(Qt::Key_Period) << "." << int(KeyAction::Save) << '.';
    QTest::newRow("space") << int(Qt::Key_Space) << " " << int(KeyAction::Skip) << '\0';
    // Backspace, Escape, Return and Delete come with a control character as their text, which must
    // not end up as a character to save.
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << "\b" << int(KeyAction::Back) << '\0';
    QTest::newRow("escape") << int(Qt::Key_Escape) << "\x1b" << int(KeyAction::Close) << '\0';
    QTest::newRow("return") << int(Qt::Key_Return) << "\r" << int(KeyAction::AcceptAll) << '\0';
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << "\r" << int(KeyAction::AcceptAll) << '\0';
    QTest::newRow("x") << int(Qt::Key_X) << "x" << int(KeyAction::NotCharacter) << '\0';
    QTest::newRow("shift+x") << int(Qt::Key_X) << "X" << int(KeyAction::NotCharacter) << '\0';
    QTest::newRow("shift alone") << int(Qt::Key_Shift) << "" << int(KeyAction::Nothing) << '\0';
    QTest::newRow("left arrow") << int(Qt::Key_Left) << "" << int(KeyAction::Back) << '\0';
    QTest::newRow("delete") << int(Qt::Key_Delete) << "\x7f" << int(KeyAction::Remove) << '\0';
    QTest::newRow("right arrow") << int(Qt::Key_Right) << "" << int(KeyAction::Nothing) << '\0';
    QTest::newRow("letter") << int(Qt::Key_A) << "a" << int(KeyAction::Nothing) << '\0';
    // The same key code as the "digit" row, but a text of two characters: the code alone is not
    // enough for a Save.
    QTest::newRow("two characters") << int(Qt::Key_5) << "55" << int(KeyAction::Nothing) << '\0';
    // U+0665 is the Arabic-Indic digit five. Unicode counts it as a digit, so a general digit test
    // would accept it, yet no template exists for it.
    QTest::newRow("other digit script")
        << int(Qt::Key_unknown) << QString(QChar(0x0665)) << int(KeyAction::Nothing) << '\0';
}

void TemplateToolTest::key_table() {
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(char, character);
    const KeyAction action = make_templates::key_action(key, text);
    QCOMPARE(int(action.kind), kind);
    // For the other kinds the character has no meaning, so it is left out of the comparison.
    if (kind == KeyAction::Save) {
        QCOMPARE(action.character, character);
    }
}

// Walks through the ordinary course of a run: two segments skipped, the third labelled, and the
// position, the missing line, the saved file and the console lines checked along the way.
void TemplateToolTest::five_on_segment_three_of_seven() {
    TempDir dir;
    std::ostringstream out;
    TemplateTool tool(line_of(block_strip(7), 10), dir / "exp", Mode::Exp, nullptr,
                      QStringLiteral("EXP templates"), out);
    // The folder does not exist yet while the window is constructed, so that all 14 characters
    // count as missing; it has to be there before the key 5 saves into it.
    std::filesystem::create_directories(dir / "exp");
    tool.show();
    QCOMPARE(tool.info_text(), INFO.arg(1).arg(7));
    QCOMPARE(tool.missing_text(), QStringLiteral("Missing: 0 1 2 3 4 5 6 7 8 9 [ ] . %"));
    QLabel* phase = label_with_text(tool, QStringLiteral("EXP templates"));
    QVERIFY(phase);
    QVERIFY(phase->font().bold());
    QCOMPARE(phase->font().pointSize(), 13);
    QVERIFY(tool.windowTitle().startsWith(QStringLiteral("Template Builder [exp] ")));

    // Space moves on without saving: two of them lead from segment 1 to segment 3, and the missing
    // line keeps its full list until 5 is pressed.
    QTest::keyClick(&tool, Qt::Key_Space);
    QTest::keyClick(&tool, Qt::Key_Space);
    QCOMPARE(tool.info_text(), INFO.arg(3).arg(7));
    QTest::keyClick(&tool, Qt::Key_5, Qt::NoModifier);
    QCOMPARE(tool.info_text(), INFO.arg(4).arg(7));
    QVERIFY(std::filesystem::exists(dir / "exp" / "5.png"));
    QCOMPARE(tool.missing_text(), QStringLiteral("Missing: 0 1 2 3 4 6 7 8 9 [ ] . %"));
    // On a screen this large the displayed segment is 4 x the segment's size.
    QLabel* image = nullptr;
    // The picture of the segment is told from other pixmaps by its height alone: block_strip
    // images are 100 high, so at 4 x it is 400, well above the limit of 200.
    for (QLabel* label : tool.findChildren<QLabel*>()) {
        if (!label->pixmap().isNull() && label->pixmap().height() > 200) {
            image = label;
        }
    }
    QVERIFY(image);
    QCOMPARE(image->pixmap().height(), 400);
    // The whole console output is compared, so the order counts too: the note about Tesseract
    // comes first, as no executable was passed, and segments are numbered from one.
    QCOMPARE(out.str(), "  Tesseract not found: only the templates propose characters.\n"
                        "  Skipped segment 1\n  Skipped segment 2\n  Saved template for '5' -> " +
                            (dir / "exp" / "5.png").string() + "\n");
}

void TemplateToolTest::missing_line_turns_green_when_complete() {
    TempDir dir;
    std::filesystem::create_directories(dir / "exp");
    for (const char* name :
         {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "bracket_open", "bracket_close", "period"}) {
        // The content is no PNG on purpose: the missing line goes by file names. These are 13 of
        // the 14 EXP characters, which leaves "%".
        std::ofstream(dir / "exp" / (std::string(name) + ".png")) << "x";
    }
    std::ostringstream out;
    TemplateTool tool(line_of(block_strip(2), 10), dir / "exp", Mode::Exp, nullptr, QString(), out);
    QCOMPARE(tool.missing_text(), QStringLiteral("Missing: %"));
    QTest::keyClick(&tool, Qt::Key_Percent, Qt::ShiftModifier, '%');
    QCOMPARE(tool.missing_text(), QStringLiteral("All templates present \u2713"));
    QVERIFY(std::filesystem::exists(dir / "exp" / "percent.png"));
}

// The level needs the ten digits alone, while "[" can still be labelled there. Saving it must
// therefore write a file and leave the missing line as it was.
void TemplateToolTest::level_bracket_is_saved_but_not_missing() {
    TempDir dir;
    std::filesystem::create_directories(dir / "level");
    std::ostringstream out;
    TemplateTool tool(line_of(block_strip(2), 3), dir / "level", Mode::Level, nullptr, QString(), out);
    const QString before = tool.missing_text();
    QCOMPARE(before, QStringLiteral("Missing: 0 1 2 3 4 5 6 7 8 9"));
    QTest::keyClick(&tool, Qt::Key_BracketLeft, Qt::NoModifier, '[');
    QVERIFY(std::filesystem::exists(dir / "level" / "bracket_open.png"));
    QCOMPARE(tool.missing_text(), before);
    // BackSpace goes back; Escape then closes.
    QTest::keyClick(&tool, Qt::Key_Backspace);
    QCOMPARE(tool.index(), 0);
    // A window that was never shown is not visible either, so without this the check after Escape
    // would pass whatever the key did.
    tool.show();
    QTest::keyClick(&tool, Qt::Key_Escape);
    QVERIFY(!tool.isVisible());
}

// A "7" saved as "." by mistake: Left goes back, puts the old "." back, and 7 relabels it. The
// labels under the strip follow.
void TemplateToolTest::going_back_undoes_the_save_and_relabels() {
    TempDir dir;
    std::filesystem::create_directories(dir / "exp");
    // A text instead of an image, so that the check after going back can tell the restored old
    // file from a newly saved template.
    std::ofstream(dir / "exp" / "period.png") << "old period";
    std::ostringstream out;
    TemplateTool tool(line_of(block_strip(3), 10), dir / "exp", Mode::Exp, nullptr, QString(), out);
    QCOMPARE(tool.labels_text(), QStringLiteral("???"));
    key(tool, Qt::Key_1, '1');
    key(tool, Qt::Key_Period, '.');
    QCOMPARE(tool.labels_text().left(2), QStringLiteral("1."));
    QCOMPARE(tool.index(), 2);
    QTest::keyClick(&tool, Qt::Key_Left);
    QCOMPARE(tool.index(), 1);
    // Only the wrong label has to be gone; what stands in its place, a "?" or a proposal, is left
    // open.
    QVERIFY(tool.labels_text().at(1) != QLatin1Char('.'));
    std::ifstream period(dir / "exp" / "period.png");
    QCOMPARE(std::string(std::istreambuf_iterator<char>(period), {}), std::string("old period"));
    key(tool, Qt::Key_7, '7');
    QCOMPARE(tool.labels_text().left(2), QStringLiteral("17"));
    QVERIFY(std::filesystem::exists(dir / "exp" / "7.png"));
    // BackSpace twice undoes both saves; a file that did not exist before is gone again.
    QTest::keyClick(&tool, Qt::Key_Backspace);
    QTest::keyClick(&tool, Qt::Key_Backspace);
    QCOMPARE(tool.index(), 0);
    QVERIFY(!std::filesystem::exists(dir / "exp" / "7.png"));
    QVERIFY(!std::filesystem::exists(dir / "exp" / "1.png"));
    // Unlike 1.png and 7.png this file existed before the run, so undoing the labels must not
    // remove it.
    QVERIFY(std::filesystem::exists(dir / "exp" / "period.png"));
}

// Removal takes two keys: Delete asks, and the next key names the template or cancels. A character
// with a single look goes at once, without the further question that several looks bring.
void TemplateToolTest::delete_then_key_removes_a_template() {
    TempDir dir;
    std::filesystem::create_directories(dir / "level");
    std::ofstream(dir / "level" / "3.png") << "x";
    std::ofstream(dir / "level" / "4.png") << "x";
    std::ostringstream out;
    TemplateTool tool(line_of(block_strip(2), 3), dir / "level", Mode::Level, nullptr, QString(), out);
    QCOMPARE(tool.missing_text(), QStringLiteral("Missing: 0 1 2 5 6 7 8 9"));
    QTest::keyClick(&tool, Qt::Key_Delete);
    QCOMPARE(tool.info_text(),
             QStringLiteral("Remove which template? Press its key (any other key cancels)."));
    // The key names the template to remove and must not label the segment: 3.png goes, "3" joins
    // the missing line, and the position stays at the first segment.
    key(tool, Qt::Key_3, '3');
    QVERIFY(!std::filesystem::exists(dir / "level" / "3.png"));
    QCOMPARE(tool.missing_text(), QStringLiteral("Missing: 0 1 2 3 5 6 7 8 9"));
    // The segment shown is still the first, and a cancelled removal changes nothing.
    QCOMPARE(tool.info_text(), INFO.arg(1).arg(2));
    QTest::keyClick(&tool, Qt::Key_Delete);
    key(tool, Qt::Key_A, 'a');
    QVERIFY(std::filesystem::exists(dir / "level" / "4.png"));
    QCOMPARE(tool.index(), 0);
}

// Sources run parallel to the segments: the first kept file belongs to the first segment.
// Labelling that segment takes away its file and leaves the second one alone.
void TemplateToolTest::labelled_unknown_characters_leave_their_folder() {
    TempDir dir;
    std::filesystem::create_directories(dir / "unknown");
    std::vector<std::filesystem::path> sources = {dir / "unknown" / "exp_1.png",
                                                  dir / "unknown" / "exp_2.png"};
    for (const auto& source : sources) {
        std::ofstream(source) << "kept";
    }
    // "8" has two looks already: a character seen while tracking is a third, kept beside them.
    std::filesystem::create_directories(dir / "exp");
    std::ofstream(dir / "exp" / "8.png") << "first look";
    std::ofstream(dir / "exp" / "8-2.png") << "second look";
    std::ostringstream out;
    // The second member of ToolOptions, the Tesseract executable, stays empty, so no reader takes
    // part here.
    TemplateTool tool(line_of(block_strip(2), 10), dir / "exp", Mode::Exp, nullptr,
                      QStringLiteral("2 characters seen while tracking — EXP"), out,
                      ToolOptions{sources, {}});
    key(tool, Qt::Key_8, '8');
    QVERIFY(!std::filesystem::exists(sources[0]));
    QVERIFY(std::filesystem::exists(sources[1]));
    QVERIFY(std::filesystem::exists(dir / "exp" / "8-3.png"));
    std::string first;
    // Reading with >> stops at the first blank, so an untouched "first look" arrives as "first".
    std::ifstream(dir / "exp" / "8.png") >> first;
    QCOMPARE(first, std::string("first"));
    // Undoing the label brings the kept character back.
    QTest::keyClick(&tool, Qt::Key_Backspace);
    QVERIFY(std::filesystem::exists(sources[0]));
    QVERIFY(!std::filesystem::exists(dir / "exp" / "8-3.png"));
    // Delete, the character, then Delete again removes all its looks.
    QTest::keyClick(&tool, Qt::Key_Delete);
    // After the undo "8" still has two looks, so its key does not remove anything yet but leads to
    // the question which look; the second Delete answers with all of them.
    key(tool, Qt::Key_8, '8');
    QTest::keyClick(&tool, Qt::Key_Delete);
    QVERIFY(!std::filesystem::exists(dir / "exp" / "8.png"));
    QVERIFY(!std::filesystem::exists(dir / "exp" / "8-2.png"));
}

// Auto-repeat of a key held down labels the shown segment once and no segment after it.
void TemplateToolTest::a_held_key_labels_one_segment() {
    TempDir dir;
    std::ostringstream out;
    TemplateTool tool(line_of(block_strip(4), 10), dir / "exp", Mode::Exp, nullptr, QString(), out);
    std::filesystem::create_directories(dir / "exp");
    // The events are built by hand because the auto-repeat flag, the last argument of the repeats
    // below, has to be set on them.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QCoreApplication::sendEvent(&tool, &press);
    for (int i = 0; i < 3; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"), true);
        QCoreApplication::sendEvent(&tool, &repeat);
    }
    // One press and three repeats make four events for four segments. If repeats counted, the
    // position would be 4 and not 1.
    QCOMPARE(tool.index(), 1);
    QCOMPARE(names_in(dir / "exp"), std::vector<std::string>{"5.png"});
}

// Templates of "]", "." and "%" are not loaded by the reader, but the preview names them too, and
// it names what was saved moments before.
void TemplateToolTest::the_preview_names_every_character_with_a_template() {
    TempDir dir;
    const ocr::SegmentLine line =
        line_of(ocr::read_png_gray(std::filesystem::path(FIXTURE_DIR) / "exp_1920x1080_8765432.png",
                                   ocr::PREPARED_IMAGE_LIMITS),
                10);
    const std::string text = "8765432[44.95%]";
    // The loop below pairs spans[i] with text[i], which holds only if there is one segment per
    // character: 15 of each. At this size the "." is wide enough to be a segment.
    QCOMPARE(line.spans.size(), text.size());
    std::filesystem::create_directories(dir / "exp");
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Spans are half open, so the width is end minus begin. The rows are copied one by one at
        // full height, the same cut the window has to match again.
        const ocr::Span& span = line.spans[i];
        ocr::GrayImage seg(span.end - span.begin, line.image.height);
        for (int y = 0; y < seg.height; ++y) {
            std::copy_n(line.image.row(y) + span.begin, seg.width, seg.row(y));
        }
        // "8" is left without a template so that its place starts as "?". Characters that occur
        // twice or more, like the "4" at 4, 8 and 9, overwrite one file, and the last one must be
        // close enough to name the others.
        if (text[i] != '8') {
            ocr::write_png_gray(seg, dir / "exp" / *ocr::template_file_name(text[i]));
        }
    }
    std::ostringstream out;
    TemplateTool tool(line, dir / "exp", Mode::Exp, nullptr, QString(), out);
    QCOMPARE(tool.labels_text(), QStringLiteral("?765432[44.95%]"));
    // The saved template has to show in the labels at once, without opening the window again.
    key(tool, Qt::Key_8, '8');
    QCOMPARE(tool.labels_text(), QString::fromStdString(text));
}

void TemplateToolTest::without_tesseract_the_builder_asks() {
    TempDir dir;
    std::ostringstream out;
    TemplateTool tool(hud_56(), dir / "exp", Mode::Exp, nullptr, QString(), out);
    // With no reader to wait for, the proposals are complete as soon as the window is constructed,
    // so no event loop is needed here.
    QVERIFY(tool.proposals_complete());
    QCOMPARE(tool.labels_text(), QStringLiteral("????????"));
    QCOMPARE(tool.proposal_text(),
             QStringLiteral("No proposal: press its key, X for no character, or Space"));
    // Enter has nothing to take: the first segment is still the one asked about.
    QTest::keyClick(&tool, Qt::Key_Return);
    QCOMPARE(tool.index(), 0);
    // The "exp" folder was never created, and names_in gives an empty list for it: Enter saved
    // nothing.
    QCOMPARE(names_in(dir / "exp"), std::vector<std::string>{});
}

// The strip as a new player meets it at 1366x768: every segment comes with a proposal, Enter takes
// them all, and the two pieces of the cut "0" are remembered as no character, so the next run
// proposes everything from what it knows and does not ask about the pieces.
void TemplateToolTest::enter_takes_the_proposals_and_pieces_are_not_offered_again() {
    const auto executable = tesseract();
    // QSKIP returns from the test, so the executable is known to be set in everything that
    // follows.
    if (!executable) {
        QSKIP("needs Tesseract");
    }
    TempDir dir;
    std::filesystem::create_directories(dir / "exp");
    std::ostringstream out;
    {
        TemplateTool tool(hud_56(), dir / "exp", Mode::Exp, nullptr, QString(), out,
                          ToolOptions{{}, executable});
        // The reader's answer arrives later, so the condition is tried again and again while
        // events are processed, until it holds or the time is up.
        QTRY_VERIFY_WITH_TIMEOUT(tool.proposals_complete(), READER_TIMEOUT_MS);
        // Both pieces of the cut "0" appear as a multiplication sign, the window's mark for no
        // character. The console line checked further down writes "-" for the same mark.
        QCOMPARE(tool.labels_text(), QStringLiteral("56[22\u00d7\u00d7]"));
        QCOMPARE(tool.proposal_text(), QStringLiteral("Proposed: 5 (read by Tesseract)"));
        // Shown first, so that being invisible after Enter proves that taking all eight proposals
        // closed the window.
        tool.show();
        QTest::keyClick(&tool, Qt::Key_Return);
        QVERIFY(!tool.isVisible());
    }
    // The second "2" read as the first one's template once that was saved: one file for both.
    QCOMPARE(names_in(dir / "exp"),
             (std::vector<std::string>{"2.png", "5.png", "6.png", "bracket_close.png", "bracket_open.png"}));
    // Remembered pieces go to a folder beside "exp", with the mode in their names, so they never
    // count as templates of a character.
    QCOMPARE(names_in(dir / "not_characters"), (std::vector<std::string>{"exp_1.png", "exp_2.png"}));
    QVERIFY(out.str().find("  Proposed: 56[22--]\n") != std::string::npos);

    // No executable is passed this time: all that is proposed here comes from the files the first
    // window saved.
    TemplateTool again(hud_56(), dir / "exp", Mode::Exp, nullptr, QString(), out);
    QCOMPARE(again.labels_text(), QStringLiteral("56[22\u00d7\u00d7]"));
    again.show();
    int asked = 0;
    // Space passes over one offered segment at a time until the window closes. Of eight segments
    // the two remembered pieces are not offered, which leaves 6; the bound of 10 ends the loop if
    // the window stays open.
    while (again.isVisible() && asked < 10) {
        QTest::keyClick(&again, Qt::Key_Space);
        ++asked;
    }
    QCOMPARE(asked, 6);
}

// A solid black block kept while tracking (nothing but a piece of the bar) is proposed as no
// character; Enter marks it, its kept file goes, and it is not offered again.
void TemplateToolTest::a_block_is_no_character_and_leaves_the_kept_ones() {
    TempDir dir;
    const ocr::GrayImage block(40, 100, 0);
    std::filesystem::create_directories(dir / "unknown");
    const std::filesystem::path kept = dir / "unknown" / "exp_1.png";
    ocr::write_png_gray(block, kept);
    std::ostringstream out;
    {
        // The executable is empty, so the proposal must come from the segment itself being a solid
        // block and not from a reader.
        TemplateTool tool(ocr::line_of_segments({block}, 30), dir / "exp", Mode::Exp, nullptr, QString(), out,
                          ToolOptions{{kept}, {}});
        QCOMPARE(tool.labels_text(), QStringLiteral("\u00d7"));
        QCOMPARE(tool.proposal_text(), QStringLiteral("Proposed: no character (a solid block)"));
        QTest::keyClick(&tool, Qt::Key_Return);
        // The strip has one segment, so position 1 is past its end: nothing is left to label.
        QCOMPARE(tool.index(), 1);
    }
    QVERIFY(!std::filesystem::exists(kept));
    QCOMPARE(names_in(dir / "not_characters"), std::vector<std::string>{"exp_1.png"});
    // Opened without the kept file, on the same block: the copy in "not_characters" is there from
    // the first run, and the position is past the end from the start.
    TemplateTool again(ocr::line_of_segments({block}, 30), dir / "exp", Mode::Exp, nullptr, QString(), out);
    QCOMPARE(again.index(), 1); // nothing to offer: run() returns at once
}

void TemplateToolTest::one_look_of_a_character_can_be_removed() {
    TempDir dir;
    std::filesystem::create_directories(dir / "exp");
    // Further looks of a character carry "-2", "-3" and so on after its name. All three files hold
    // the same picture, as the test is about names and not about matching.
    for (const char* name : {"3.png", "3-2.png", "3-3.png"}) {
        ocr::write_png_gray(block_strip(1), dir / "exp" / name);
    }
    std::ostringstream out;
    TemplateTool tool(line_of(block_strip(2), 10), dir / "exp", Mode::Exp, nullptr, QString(), out);
    QVERIFY(
        label_with_text(tool, QStringLiteral("Several looks: 3 (3)  \u2014  Del, then the key, lists them")));
    QTest::keyClick(&tool, Qt::Key_Delete);
    key(tool, Qt::Key_3, '3');
    QCOMPARE(tool.info_text(), QStringLiteral("Remove which look of '3'? Press 1-3, Del for all of them."));
    // While the question is open a digit picks a look and is no label: 3-2.png goes, 3-3.png keeps
    // its name, and the position stays at 0.
    key(tool, Qt::Key_2, '2');
    QCOMPARE(names_in(dir / "exp"), (std::vector<std::string>{"3-3.png", "3.png"}));
    QCOMPARE(tool.index(), 0);
    QCOMPARE(tool.info_text(), INFO.arg(1).arg(2));
    // The first look goes, and the next one takes the character's own name.
    QTest::keyClick(&tool, Qt::Key_Delete);
    key(tool, Qt::Key_3, '3');
    key(tool, Qt::Key_1, '1');
    QCOMPARE(names_in(dir / "exp"), std::vector<std::string>{"3.png"});
    // "3" is absent from the list because one look is left under its own name.
    QCOMPARE(tool.missing_text(), QStringLiteral("Missing: 0 1 2 4 5 6 7 8 9 [ ] . %"));
}

// Uses the real HUD strip, so the window has a long line of segments to fit, along with its texts.
void TemplateToolTest::the_window_fits_its_screen() {
    TempDir dir;
    std::ostringstream out;
    TemplateTool tool(hud_56(), dir / "exp", Mode::Exp, nullptr, QStringLiteral("EXP templates"), out);
    tool.show();
    // The available area leaves out taskbars and the like, and frameGeometry() includes the title
    // bar, so the window is measured as the player sees it.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(tool.frameGeometry().height() <= area.height());
    QVERIFY(tool.frameGeometry().width() <= area.width());
    // Every label gets the room its text needs: the key hints are whole.
    for (QLabel* label : tool.findChildren<QLabel*>()) {
        // Hidden labels take no part in the layout, so their width says nothing.
        if (label->isVisible()) {
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        }
    }
}

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TemplateToolTest)
#include "template_tool_test.moc"
