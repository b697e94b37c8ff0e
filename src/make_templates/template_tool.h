#pragma once

#include <filesystem>
#include <iosfwd>
#include <vector>

#include <QDialog>
#include <QPixmap>
#include <QString>

#include "make_templates/modes.h"
#include "ocr/image.h"

class QKeyEvent;
class QLabel;

namespace make_templates {

// The builder window: shows one segment at a time, 4 x enlarged, and saves it as the template of
// the key the user presses. Modal to the whole program while open.
class TemplateTool : public QDialog {
    Q_OBJECT
public:
    static constexpr int DISPLAY_SCALE = 4;

    TemplateTool(std::vector<ocr::GrayImage> segments, std::filesystem::path template_dir, Mode mode,
                 QWidget* parent, const QString& phase_label, std::ostream& out);

    // Shows the window and runs the event loop until it has closed.
    void run();

    int index() const { return idx; }
    QString info_text() const;
    QString missing_text() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _show();
    void _refresh_missing();
    void _on_key(int key, const QString& text);
    void _save_current(char character);

    std::vector<ocr::GrayImage> segments;
    std::filesystem::path template_dir;
    int idx = 0;
    QWidget* _parent;
    QString _phase_label;
    Mode _mode;
    std::ostream& _out;
    QLabel* lbl_info = nullptr;
    QLabel* lbl_missing = nullptr;
    QLabel* lbl_img = nullptr;
    QPixmap _photo;
};

// Puts `win` 4 pixels right of `parent`, or left of it when there is no room on the right.
void _position_near_parent(QWidget* win, QWidget* parent);
// The icon file's icon, if there is one; failures are ignored.
void _set_icon(QWidget* win);

} // namespace make_templates
