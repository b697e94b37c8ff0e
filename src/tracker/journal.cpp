// The open map session kept on disk, and the one a run left behind.
#include "base/logging.h"
#include "tracker/session_journal.h"
#include "tracker/session_log.h"
#include "tracker/text_cut.h"
#include "tracker/tracker_engine.h"

namespace tracker {
namespace {

// How much of an open session a crash may cost at most.
constexpr double JOURNAL_EVERY_SEC = 60.0;

} // namespace

void TrackerEngine::_journal_session(double now) {
    const MapSession& session = *state_.active_session;
    // A session too short to be logged costs nothing when it is lost.
    if (session.duration_sec() < settings_.min_session_sec()) {
        return;
    }
    if (state_._journal_written_at && now - *state_._journal_written_at < JOURNAL_EVERY_SEC) {
        return;
    }
    state_._journal_written_at = now;
    try {
        write_journal(session.to_csv_row());
        state_._journal_failing = false;
    } catch (const std::exception& e) {
        if (!state_._journal_failing) {
            state_._journal_failing = true;
            logging::log_failure(spdlog::level::err, "Could not write the session journal", e);
            view_._log(std::string("Could not keep the open session on disk (") + e.what() +
                           "); it is logged when it ends, but a crash would lose it.",
                       true);
        }
    }
}

void TrackerEngine::_drop_journal() {
    state_._journal_written_at.reset();
    try {
        remove_journal();
    } catch (const std::exception& e) {
        // Left behind, it would add this session a second time at the next start.
        logging::log_failure(spdlog::level::err, "Could not remove the session journal", e);
    }
}

void TrackerEngine::_recover_open_session() {
    std::optional<CsvRow> row;
    try {
        row = read_journal();
    } catch (const std::exception& e) {
        logging::log_failure(spdlog::level::err, "The session journal cannot be used", e);
        view_._log(std::string("A session left open by the last run could not be recovered (") + e.what() +
                       ").",
                   true);
        _drop_journal();
        return;
    }
    if (!row) {
        return;
    }
    try {
        append_csv(*row);
    } catch (const std::exception& e) {
        // The journal stays, so the next start tries again.
        logging::log_failure(spdlog::level::err, "Could not write session log", e);
        view_._log(std::string("Could not write session log: ") + e.what(), true);
        return;
    }
    view_._log("Recovered the session on '" + shown_map_name(row->map) + "' left open by the last run (" +
               row->duration_min + "m) \u2014 logged.");
    logging::log().info("Recovered the open session on '{}' ({} min) from the session journal", row->map,
                        row->duration_min);
    _drop_journal();
}

} // namespace tracker
