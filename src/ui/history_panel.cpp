#include "ui/history_panel.h"

#include <cmath>

#include <QFontMetrics>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "base/logging.h"
#include "ui/theme.h"

namespace ui {

namespace {

constexpr int VISIBLE_LINES = 6;
constexpr int WIDTH_CHARS = 52;

} // namespace

HistoryPanel::HistoryPanel(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setFont(FONT_TINY());
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setAcceptRichText(false);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QString("QTextEdit { %1 border: none; }").arg(colors_css(LOG_FG, LOG_BG)));
    QPalette pal = palette();
    pal.setColor(QPalette::Base, LOG_BG);
    pal.setColor(QPalette::Text, LOG_FG);
    setPalette(pal);
    setTextInteractionFlags(Qt::NoTextInteraction); // a history, not an editor: no selection while dragging
    document()->setMaximumBlockCount(MAX_LINES);

    // Six whole lines as the document lays them out, so the newest line is never cut off.
    QTextDocument sample;
    sample.setDefaultFont(font());
    sample.setDocumentMargin(document()->documentMargin());
    sample.setPlainText(QString("0\n").repeated(VISIBLE_LINES - 1) + "0");
    const int height = static_cast<int>(std::ceil(sample.size().height()));
    const QFontMetrics metrics(font());
    const int margins = 2 * (static_cast<int>(document()->documentMargin()) + frameWidth());
    setFixedHeight(height + 2 * frameWidth());
    setMinimumWidth(metrics.horizontalAdvance(QLatin1Char('0')) * WIDTH_CHARS + margins);
}

void HistoryPanel::append_line(const QString& message, bool highlight, const QTime& time) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(highlight ? GOLD : LOG_FG); // the "highlight" tag covers the whole line
    const QString line = QString("[%1] %2").arg(time.toString("HH:mm:ss"), message);
    if (!document()->isEmpty()) {
        cursor.insertBlock();
    }
    cursor.insertText(line, format);
    // The panel keeps its lines only while the window is open; the log keeps them for good.
    logging::log().info("History: {}", message.toStdString());
    // Always show the newest line, even when the user had scrolled up.
    setTextCursor(cursor);
    ensureCursorVisible();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

QStringList HistoryPanel::lines() const {
    QStringList result;
    // Even an empty document has one block, so without this check an empty history would come back
    // as a list with one empty string.
    if (document()->isEmpty()) {
        return result;
    }
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        result << block.text();
    }
    return result;
}

bool HistoryPanel::is_highlighted(int index) const {
    const QTextBlock block = document()->findBlockByNumber(index);
    if (!block.isValid()) {
        return false;
    }
    // A single fragment in another colour makes the answer false. The comparison relies on
    // append_line using exactly GOLD for highlighted text.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().foreground().color() != GOLD) {
            return false;
        }
    }
    return true;
}

} // namespace ui
