#pragma once

#include <QTextEdit>
#include <QTime>

namespace ui {

// The read-only history panel: one "[HH:MM:SS] message" line per entry, the important ones in
// the highlight colour, always scrolled to the newest line. It keeps the newest MAX_LINES lines, so
// a window left open for days does not grow without end, and writes each line to the program log
// too ("History: message").
class HistoryPanel : public QTextEdit {
    Q_OBJECT
public:
    static constexpr int MAX_LINES = 2000;

    explicit HistoryPanel(QWidget* parent = nullptr);

    void append_line(const QString& message, bool highlight, const QTime& time);

    // Every line, without the line breaks, in order.
    QStringList lines() const;
    // Whether the line at `index` is shown in the highlight colour.
    bool is_highlighted(int index) const;
};

} // namespace ui
