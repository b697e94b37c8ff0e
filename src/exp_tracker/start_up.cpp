#include "exp_tracker/start_up.h"
#include "exp_tracker/production_deps.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>

#include <QApplication>

#include "base/logging.h"
#include "base/system_files.h"
#include "config/exp_table.h"
#include "config/paths.h"
#include "config/tesseract_lookup.h"
#include "exp_tracker/already_running.h"
#include "exp_tracker/qt_messages.h"
#include "exp_tracker/start_up_box.h"
#include "exp_tracker/termination.h"
#include "ocr/png_io.h"
#include "ocr/templates.h"
#include "ocr/unknown_characters.h"
#include "tracker/worker_threads.h"
#include "ui/exp_tracker.h"
#include "winapi/process_setup.h"
#include "winapi/single_instance_lock.h"

namespace exp_tracker {
namespace {

constexpr const char* VERSION = EXPT_VERSION;

QtMessageHandler previous_handler = nullptr;

// Qt's non-fatal messages go to the log (which also writes standard error). Qt ends the process on
// a fatal message (for example when no display can be opened): Qt reports it, and the lock must not
// outlive it.
void handle_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        log_qt_message(type, message);
        return;
    }
    winapi::release_single_instance_lock();
    previous_handler(type, context, message);
}

// The failure report on standard error; it does not go to the log file.
int report_failure(const std::string& description) {
    std::cerr << "Velmorra EXP Tracker stopped on a failure: " << description << std::endl;
    return 1;
}

// A write of a template or debug image that was cut short (the program killed, a crash, a power
// cut) leaves its temporary file; each start clears those of processes that have ended. This one
// has written nothing yet, so a file with its own id is left over too (Wine gives a restart the
// id of the crashed instance).
void remove_left_over_temp_files() {
    const auto writer_running = [](long long pid) {
        return pid != base::current_process_id() && winapi::_pid_alive(pid);
    };
    for (const std::filesystem::path& folder :
         {config::writable_path({config::DEBUG_DIR_NAME}),
          config::writable_path({config::TEMPLATE_DIR_NAME, ocr::template_subdir(ocr::TemplateKind::Exp)}),
          config::writable_path({config::TEMPLATE_DIR_NAME, ocr::template_subdir(ocr::TemplateKind::Level)}),
          ocr::unknown_dir()}) {
        ocr::remove_left_over_temp_files(folder, writer_running);
    }
}

// The window and its event loop, with the lock held; the lock is released on every way out.
int run_window(int& argc, char** argv) {
    logging::rotate_log_if_large();
    remove_left_over_temp_files();
    previous_handler = qInstallMessageHandler(handle_qt_message);
    try {
        QApplication app(argc, argv);
        ExpTracker tracker(production_deps());
        install_termination_handlers(tracker);
        tracker.run();
    } catch (const std::exception& e) {
        winapi::release_single_instance_lock();
        return report_failure(logging::describe_failure(e));
    } catch (...) {
        winapi::release_single_instance_lock();
        return report_failure("unknown failure");
    }
    winapi::release_single_instance_lock();
    return 0;
}

} // namespace

std::filesystem::path _LOG_FILE() {
    return config::writable_path({config::LOG_FILE_NAME});
}

int run(int& argc, char** argv) {
    try {
        logging::setup_log(_LOG_FILE());
    } catch (const std::exception& e) {
        std::cerr << "Cannot open the log file " << config::path_to_utf8(_LOG_FILE()) << ": " << e.what()
                  << std::endl;
        // The log is the first file written beside the program; a player started from a folder
        // they cannot write to (Program Files, a read-only share) must be told which one it is.
        _show_start_up_box(argc, argv,
                           {QMessageBox::Critical, "Cannot Start",
                            "Velmorra EXP Tracker cannot write to its folder:\n" +
                                config::path_to_utf8(config::writable_dir()) +
                                "\n\nIt keeps its settings, log and session log there, so this folder "
                                "must be writable. Move the program to a folder you can write to, then "
                                "start it again.\n\n(" +
                                std::string(e.what()) + ")",
                            "Could not show 'cannot start' dialog", 1});
        return 1;
    }
    logging::log().info("\u2500\u2500 Velmorra EXP Tracker v{} starting \u2500\u2500", VERSION);
    exp_table::EXP_TABLE(); // loaded once, so its error line follows the banner

    winapi::init_process();
    bool locked = false;
    try {
        locked = winapi::acquire_single_instance_lock();
    } catch (const std::exception& e) {
        // Not "Already Running": nothing else runs, and deleting the lock would not help.
        logging::log().error("{}", e.what());
        _show_start_up_box(argc, argv,
                           {QMessageBox::Critical, "Cannot Start",
                            std::string(e.what()) + "\n\nCheck that the disk holding " +
                                config::path_to_utf8(config::writable_dir()) +
                                " has free space and that this folder can be written to, then start "
                                "Velmorra EXP Tracker again.",
                            "Could not show 'cannot start' dialog", 1});
        return 1;
    }
    if (!locked) {
        logging::log().warn("Another Velmorra EXP Tracker instance appears to be running.");
        _show_already_running(argc, argv);
        return 0; // the lock belongs to the running instance
    }
    const int status = run_window(argc, argv);
    // A worker still inside a read after the close's short wait must not meet the clean-up of the
    // process's static state. The lock is released already.
    if (tracker::WorkerThreads::running_anywhere() > 0) {
        logging::log().flush();
        std::_Exit(status);
    }
    return status;
}

} // namespace exp_tracker
