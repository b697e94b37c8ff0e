// The builder window's texts and key handling, and the key table, with key events sent to it.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <QLabel>
#include <QtTest/QtTest>

#include "config/paths.h"
#include "hud_fixture.h"
#include "make_templates/key_table.h"
#include "make_templates/template_tool.h"
#include "ocr/segmentation.h"
#include "temp_dir.h"

using make_templates::KeyAction;
using make_templates::Mode;
using make_templates::TemplateTool;

namespace {

// Both placeholders stay open until a test fills them: INFO.arg(3).arg(7) ends in "(3 / 7)". The
// first number is one-based, so it is one more than the tool's index().
const QString INFO = QStringLiteral("Which character is this? Press its key to save.   (%1 / %2)");

// Searches all descendants for an exact text match and returns the first one. The result is null
// when no label matches, so callers check it before use.
QLabel* label_with_text(QWidget& window, const QString& text) {
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text() == text) {
            return label;
        }
    }
    return nullptr;
}

} // namespace

// Each slot builds its own temporary folder and tool, so the tests share no state and can run
// alone or in any order. They drive the tool with key events and then read its texts, its index,
// its console stream and the files it left behind. Qt Test finds the private slots by itself and
// pairs key_table with key_table_data by name.
class TemplateToolTest : public QObject {
    Q_OBJECT
private slots:
    void key_table_data();
    void key_table();
    void five_on_segment_three_of_seven();
    void missing_line_turns_green_when_complete();
    void level_bracket_is_saved_but_not_missing();
    void going_back_undoes_the_save_and_relabels();
    void delete_then_key_removes_a_template();
    void labelled_unknown_characters_leave_their_folder();
};

// One row per kind of key press, each giving the key code, the text that came with it and the
// expected action. Both inputs matter: the arrows carry no text and must be told apart by code,
// while "55" on the 5 key must do nothing although its code is a digit's. The last row is a digit
// outside ASCII, which must not be saved.
void TemplateToolTest::key_table_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    // The kind travels as an int, which Qt Test can store and print without the enum being
    // registered as a metatype.
    QTest::addColumn<int>("kind");
    QTest::addColumn<char>("character");
    QTest::newRow("digit") << int(Qt::Key_5) << "5" << int(KeyAction::Save) << '5';
    QTest::newRow("keypad digit") << int(Qt::Key_0) << "0" << int(KeyAction::Save) << '0';
    QTest::newRow("shift+5") << int(Qt::Key_Percent) << "%" << int(KeyAction::Save) << '%';
    QTest::newRow("bracket") << int(Qt::Key_BracketLeft) << "[" << int(KeyAction::Save) << '[';
    QTest::newRow("closing bracket") << int(Qt::Key_BracketRight) << "]" << int(KeyAction::Save) << ']';
    QTest::newRow("period") << int(Qt::Key_Period) << "." << int(KeyAction::Save) << '.';
    QTest::newRow("space") << int(Qt::Key_Space) << " " << int(KeyAction::Skip) << '\0';
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << "\b" << int(KeyAction::Back) << '\0';
    QTest::newRow("escape") << int(Qt::Key_Escape) << "\x1b" << int(KeyAction::Close) << '\0';
    QTest::newRow("return") << int(Qt::Key_Return) << "\r" << int(KeyAction::Nothing) << '\0';
    QTest::newRow("shift alone") << int(Qt::Key_Shift) << "" << int(KeyAction::Nothing) << '\0';
    QTest::newRow("left arrow") << int(Qt::Key_Left) << "" << int(KeyAction::Back) << '\0';
    QTest::newRow("delete") << int(Qt::Key_Delete) << "\x7f" << int(KeyAction::Remove) << '\0';
    QTest::newRow("right arrow") << int(Qt::Key_Right) << "" << int(KeyAction::Nothing) << '\0';
    QTest::newRow("letter") << int(Qt::Key_A) << "a" << int(KeyAction::Nothing) << '\0';
    QTest::newRow("two characters") << int(Qt::Key_5) << "55" << int(KeyAction::Nothing) << '\0';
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
    // The character has a meaning just for a save, so the '\0' in the other rows is a filler and
    // is not compared.
    if (kind == KeyAction::Save) {
        QCOMPARE(action.character, character);
    }
}

// Walks a strip of seven: two skips move from segment 1 to 3, the 5 is saved for segment 3, and
// the display moves on to 4.
void TemplateToolTest::five_on_segment_three_of_seven() {
    TempDir dir;
    std::ostringstream out;
    // The folder does not exist yet at this point, so the constructor has to cope with a missing
    // one. The stream is declared before the tool because the tool keeps writing to it while keys
    // arrive.
    TemplateTool tool(ocr::segment_exp_image(block_strip(7), 10), dir / "exp", Mode::Exp, nullptr,
                      QStringLiteral("EXP templates"), out);
    std::filesystem::create_directories(dir / "exp");
    tool.show();
    QCOMPARE(tool.info_text(), INFO.arg(1).arg(7));
    // Exp mode wants fourteen characters: the ten digits, both brackets, the period and the
    // percent sign.
    QCOMPARE(tool.missing_text(), QStringLiteral("Missing: 0 1 2 3 4 5 6 7 8 9 [ ] . %"));
    QLabel* phase = label_with_text(tool, QStringLiteral("EXP templates"));
    QVERIFY(phase);
    QVERIFY(phase->font().bold());
    QCOMPARE(phase->font().pointSize(), 13);
    QVERIFY(tool.windowTitle().startsWith(QStringLiteral("Template Builder [exp] ")));

    QTest::keyClick(&tool, Qt::Key_Space);
    QTest::keyClick(&tool, Qt::Key_Space);
    QCOMPARE(tool.info_text(), INFO.arg(3).arg(7));
    QTest::keyClick(&tool, Qt::Key_5, Qt::NoModifier);
    QCOMPARE(tool.info_text(), INFO.arg(4).arg(7));
    QVERIFY(std::filesystem::exists(dir / "exp" / "5.png"));
    // Saving takes just the 5 out of the list; the two skipped segments leave it unchanged.
    QCOMPARE(tool.missing_text(), QStringLiteral("Missing: 0 1 2 3 4 6 7 8 9 [ ] . %"));
    // The displayed segment is 4 x the segment's size.
    QLabel* image = nullptr;
    // The picture has no text to search for, so it is recognised by carrying a pixmap. If several
    // labels had one, the last would be taken.
    for (QLabel* label : tool.findChildren<QLabel*>()) {
        if (!label->pixmap().isNull()) {
            image = label;
        }
    }
    QVERIFY(image);
    // A segment keeps the strip's full height of 100, not the 80 rows of the black block, hence 4
    // x 100 = 400.
    QCOMPARE(image->pixmap().height(), 400);
    // Compares the whole stream, so any extra or reworded console line fails here. Segment numbers
    // in it are one-based like those in the info line.
    QCOMPARE(out.str(), "  Skipped segment 1\n  Skipped segment 2\n  Saved template for '5' -> " +
                            (dir / "exp" / "5.png").string() + "\n");
}

// Starts with thirteen of the fourteen exp templates in place, so a single key completes the set.
void TemplateToolTest::missing_line_turns_green_when_complete() {
    TempDir dir;
    std::filesystem::create_directories(dir / "exp");
    // Brackets, period and percent are stored under words instead of the character itself. The
    // files hold a plain "x" and no image, which shows that a template counts as present by its
    // file name and not by its content.
    for (const char* name :
         {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "bracket_open", "bracket_close", "period"}) {
        std::ofstream(dir / "exp" / (std::string(name) + ".png")) << "x";
    }
    std::ostringstream out;
    TemplateTool tool(ocr::segment_exp_image(block_strip(2), 10), dir / "exp", Mode::Exp, nullptr, QString(),
                      out);
    QCOMPARE(tool.missing_text(), QStringLiteral("Missing: %"));
    QTest::keyClick(&tool, Qt::Key_Percent, Qt::ShiftModifier, '%');
    QCOMPARE(tool.missing_text(), QStringLiteral("All templates present \u2713"));
    QVERIFY(std::filesystem::exists(dir / "exp" / "percent.png"));
}

// The key table is the same in both modes, so a bracket can be saved in level mode too. The list
// of missing characters there covers the ten digits alone, so the save must leave it as it was.
void TemplateToolTest::level_bracket_is_saved_but_not_missing() {
    TempDir dir;
    std::filesystem::create_directories(dir / "level");
    std::ostringstream out;
    TemplateTool tool(ocr::segment_exp_image(block_strip(2), 3), dir / "level", Mode::Level, nullptr,
                      QString(), out);
    const QString before = tool.missing_text();
    QCOMPARE(before, QStringLiteral("Missing: 0 1 2 3 4 5 6 7 8 9"));
    QTest::keyClick(&tool, Qt::Key_BracketLeft, Qt::NoModifier, '[');
    QVERIFY(std::filesystem::exists(dir / "level" / "bracket_open.png"));
    QCOMPARE(tool.missing_text(), before);
    // BackSpace goes back; Escape then closes.
    QTest::keyClick(&tool, Qt::Key_Backspace);
    // The bracket moved the tool on to index 1, and BackSpace brings it back to the first segment.
    QCOMPARE(tool.index(), 0);
    // The window has to be shown first: one that was never shown is not visible either, and the
    // check after Escape would then pass without proving anything.
    tool.show();
    QTest::keyClick(&tool, Qt::Key_Escape);
    QVERIFY(!tool.isVisible());
}

// A "7" saved as "." by mistake: Left goes back, puts the old "." back, and 7 relabels it. The
// labels under the strip follow.
void TemplateToolTest::going_back_undoes_the_save_and_relabels() {
    TempDir dir;
    std::filesystem::create_directories(dir / "exp");
    // The old template is plain text so that the test can tell a restored file from a newly
    // written image.
    std::ofstream(dir / "exp" / "period.png") << "old period";
    std::ostringstream out;
    TemplateTool tool(ocr::segment_exp_image(block_strip(3), 10), dir / "exp", Mode::Exp, nullptr, QString(),
                      out);
    // One mark per segment, with "?" for those not labelled yet.
    QCOMPARE(tool.labels_text(), QStringLiteral("???"));
    QTest::keyClick(&tool, Qt::Key_1, Qt::NoModifier, '1');
    QTest::keyClick(&tool, Qt::Key_Period, Qt::NoModifier, '.');
    // After two saves segments 1 and 2 carry their labels, and index 2 points at the third, which
    // is still open.
    QCOMPARE(tool.labels_text(), QStringLiteral("1.?"));
    QCOMPARE(tool.index(), 2);
    QTest::keyClick(&tool, Qt::Key_Left);
    QCOMPARE(tool.index(), 1);
    QCOMPARE(tool.labels_text(), QStringLiteral("1??"));
    std::ifstream period(dir / "exp" / "period.png");
    // The iterator pair reads the whole file, spaces included; reading with >> would stop after
    // "old".
    QCOMPARE(std::string(std::istreambuf_iterator<char>(period), {}), std::string("old period"));
    QTest::keyClick(&tool, Qt::Key_7, Qt::NoModifier, '7');
    QCOMPARE(tool.labels_text(), QStringLiteral("17?"));
    QVERIFY(std::filesystem::exists(dir / "exp" / "7.png"));
    // BackSpace twice undoes both saves; a file that did not exist before is gone again.
    QTest::keyClick(&tool, Qt::Key_Backspace);
    // Undo runs backwards through the saves: the first press takes back the 7 on segment 2, the
    // second the 1 on segment 1.
    QTest::keyClick(&tool, Qt::Key_Backspace);
    QCOMPARE(tool.index(), 0);
    QVERIFY(!std::filesystem::exists(dir / "exp" / "7.png"));
    QVERIFY(!std::filesystem::exists(dir / "exp" / "1.png"));
    // The period was already restored by the earlier Left, and the later undos must not touch it
    // again.
    QVERIFY(std::filesystem::exists(dir / "exp" / "period.png"));
}

// Removal takes two keys: Delete only asks the question, and the next key names the template or
// cancels. That second key is not treated as a label, so no segment is saved and the index stays
// put.
void TemplateToolTest::delete_then_key_removes_a_template() {
    TempDir dir;
    std::filesystem::create_directories(dir / "level");
    std::ofstream(dir / "level" / "3.png") << "x";
    std::ofstream(dir / "level" / "4.png") << "x";
    std::ostringstream out;
    TemplateTool tool(ocr::segment_exp_image(block_strip(2), 3), dir / "level", Mode::Level, nullptr,
                      QString(), out);
    QCOMPARE(tool.missing_text(), QStringLiteral("Missing: 0 1 2 5 6 7 8 9"));
    QTest::keyClick(&tool, Qt::Key_Delete);
    QCOMPARE(tool.info_text(),
             QStringLiteral("Remove which template? Press its key (any other key cancels)."));
    // Outside the removal question this key would save segment 1 as "3" and move on.
    QTest::keyClick(&tool, Qt::Key_3, Qt::NoModifier, '3');
    QVERIFY(!std::filesystem::exists(dir / "level" / "3.png"));
    // The 3 is back among the missing characters, while the 4 is still present and so stays off
    // the list.
    QCOMPARE(tool.missing_text(), QStringLiteral("Missing: 0 1 2 3 5 6 7 8 9"));
    // The segment shown is still the first, and a cancelled removal changes nothing.
    QCOMPARE(tool.info_text(), INFO.arg(1).arg(2));
    QTest::keyClick(&tool, Qt::Key_Delete);
    QTest::keyClick(&tool, Qt::Key_A, Qt::NoModifier, 'a');
    QVERIFY(std::filesystem::exists(dir / "level" / "4.png"));
    // Still at the first segment: neither the removal nor the cancelled one moved the tool on.
    QCOMPARE(tool.index(), 0);
}

// Covers the tool when it is given source files, one per segment in the same order. Labelling a
// segment adds a further look of the character and takes that segment's source away; undo reverses
// both.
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
    // With 8.png and 8-2.png taken, the next free name is 8-3.png.
    std::ofstream(dir / "exp" / "8.png") << "first look";
    std::ofstream(dir / "exp" / "8-2.png") << "second look";
    std::ostringstream out;
    TemplateTool tool(ocr::segment_exp_image(block_strip(2), 10), dir / "exp", Mode::Exp, nullptr,
                      QStringLiteral("2 characters seen while tracking — EXP"), out, sources);
    QTest::keyClick(&tool, Qt::Key_8, Qt::NoModifier, '8');
    // Just the labelled segment's source goes; the second segment is still open, so its file has
    // to stay for a later session.
    QVERIFY(!std::filesystem::exists(sources[0]));
    QVERIFY(std::filesystem::exists(sources[1]));
    QVERIFY(std::filesystem::exists(dir / "exp" / "8-3.png"));
    std::string first;
    // Reading with >> stops at the first space, so "first look" gives "first". That is enough to
    // show that the existing template was not overwritten.
    std::ifstream(dir / "exp" / "8.png") >> first;
    QCOMPARE(first, std::string("first"));
    // Undoing the label brings the kept character back.
    QTest::keyClick(&tool, Qt::Key_Backspace);
    QVERIFY(std::filesystem::exists(sources[0]));
    QVERIFY(!std::filesystem::exists(dir / "exp" / "8-3.png"));
    // Removing a character removes all its looks.
    QTest::keyClick(&tool, Qt::Key_Delete);
    QTest::keyClick(&tool, Qt::Key_8, Qt::NoModifier, '8');
    // 8-3.png went with the undo, so these two are the looks left for the removal to delete.
    QVERIFY(!std::filesystem::exists(dir / "exp" / "8.png"));
    QVERIFY(!std::filesystem::exists(dir / "exp" / "8-2.png"));
}

// Supplies main() with the application object that widgets need. The test class is declared in
// this .cpp, so its moc output has to be included after it for the slots to be found.
QTEST_MAIN(TemplateToolTest)
#include "template_tool_test.moc"
