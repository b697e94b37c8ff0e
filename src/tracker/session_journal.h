#pragma once

#include <filesystem>
#include <optional>

#include "tracker/session.h"

// The open map session on disk: "exp_sessions_open.json" beside the session log holds the row the
// session would give if it ended now, so that a crash, a kill or a power cut loses at most the
// time since it was last written. The next start appends it to the session log.
namespace tracker {

std::filesystem::path SESSION_JOURNAL();

// Replaces the journal with `row` in one step (the old journal or the new one, never a mix).
// Throws std::system_error when it cannot be written.
void write_journal(const CsvRow& row);

// Removes the journal if there is one. Throws std::filesystem::filesystem_error when it stays.
void remove_journal();

// The row of the journal a run left behind, or nothing when there is none. Throws
// std::runtime_error for a journal that cannot be read or is not one (too large, not JSON, a
// field missing or of the wrong kind).
std::optional<CsvRow> read_journal();

} // namespace tracker
