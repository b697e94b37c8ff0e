#include "ui/open_file.h"

#include <QProcess>
#include <QString>
#include <QSysInfo>

namespace ui {

bool open_with_default_app(const std::filesystem::path& file) {
    // macOS opens files with "open", the free desktops with "xdg-open"; started without a shell
    // and without waiting for it.
    const QString opener = QSysInfo::productType() == "macos" ? "open" : "xdg-open";
    return QProcess::startDetached(opener, {QString::fromStdString(file.string())});
}

} // namespace ui
