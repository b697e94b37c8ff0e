#pragma once

#include <string>

#include "config/region.h"

namespace tracker {

// A read of the poll worker that keeps failing; each kind has its own episode.
enum class ReadProblem { EXP_CAPTURE, LEVEL_CAPTURE, LEVEL_UNREAD };

// The highlighted history line that starts an episode: which region, what failed, what to do.
std::string read_problem_line(ReadProblem problem, const config::Region& region, const std::string& error);

// `text` as a sentence of its own: the first letter a capital, a full stop at the end.
std::string sentence(std::string text);

// The plain history line when the read works again.
std::string read_recovered_line(ReadProblem problem);

// The short form the OCR status line shows while the episode lasts.
std::string read_problem_tag(ReadProblem problem);

} // namespace tracker
