#include "ui/open_file.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace ui {

bool open_with_default_app(const std::filesystem::path& file) {
    // On Windows this is the shell's "open" action on the file.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdU16String(file.u16string())));
}

} // namespace ui
