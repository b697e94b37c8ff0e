// The builder window's independent reader: Tesseract reads the strip on a worker thread, and its
// proposals arrive while the player already works.
#include <exception>
#include <memory>
#include <ostream>

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include "make_templates/template_tool.h"

namespace make_templates {

void TemplateTool::_start_reader() {
    if (!_options.tesseract) {
        _out << "  Tesseract not found: only the templates propose characters." << std::endl;
        return;
    }
    if (idx >= static_cast<int>(segments.size())) {
        return; // nothing is offered: the window does not open
    }
    _reading = true;
    _show();
    // The window may be closed before the answer comes: the answer then goes nowhere. The pointer
    // is made, read and dropped on the UI thread only.
    auto target = std::make_shared<QPointer<TemplateTool>>(this);
    const std::string characters(mode_info(_mode).characters);
    // The global pool is waited for when the application ends, and Tesseract's time limit bounds
    // the wait.
    QThreadPool::globalInstance()->start(
        [target = std::move(target), executable = *_options.tesseract, line = _line, characters]() mutable {
            ReaderAnswer answer;
            try {
                answer.reads = ocr::read_hud_segments(executable, line.image, line.spans, characters);
            } catch (const std::exception& e) {
                answer.error = e.what();
            }
            QCoreApplication* app = QCoreApplication::instance();
            if (app == nullptr) {
                return;
            }
            QMetaObject::invokeMethod(
                app,
                [target = std::move(target), answer = std::move(answer)] {
                    if (*target) {
                        (*target)->_reader_done(answer);
                    }
                },
                Qt::QueuedConnection);
        });
}

void TemplateTool::_reader_done(const ReaderAnswer& answer) {
    _reading = false;
    if (!answer.error.empty()) {
        _out << "  Tesseract could not read the strip: " << answer.error << std::endl;
    } else {
        _read = answer.reads;
        _refresh_known();
        std::string text;
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const QString label = _label_of(i);
            text += label == QStringLiteral("\u00d7") ? std::string("-") : label.toStdString();
        }
        _out << "  Proposed: " << text << std::endl;
    }
    // A removal under way keeps its own picture and question; a window past its last segment has
    // closed.
    if (!_removing && !_choosing_look && idx < static_cast<int>(segments.size())) {
        _show();
    }
}

} // namespace make_templates
