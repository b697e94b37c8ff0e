/*
 * Builds the texts shown when a kind of read starts failing, while it fails and when it recovers.
 * Each function switches on the kind and puts its LEVEL_UNREAD text after the switch, so every
 * path returns a string. Nothing is stored here.
 */
#include "tracker/read_problem.h"

namespace tracker {
namespace {

// Offset first, then size: left 10, top 20, width 300 and height 40 give "at 10,20 (300×40)".
std::string describe(const config::Region& r) {
    return "at " + std::to_string(r.left) + "," + std::to_string(r.top) + " (" + std::to_string(r.width) +
           "\u00d7" + std::to_string(r.height) + ")";
}

} // namespace

// The error is inserted as it stands and a full stop follows it. LEVEL_UNREAD ignores it, since
// the capture itself worked and there is no error to quote.
std::string read_problem_line(ReadProblem problem, const config::Region& region, const std::string& error) {
    switch (problem) {
    case ReadProblem::EXP_CAPTURE:
        return "EXP region " + describe(region) + " cannot be captured: " + error +
               ". Bring the whole HUD onto the screen, then \u2699 > Reset Regions > Auto-detect (or Set EXP "
               "Region).";
    case ReadProblem::LEVEL_CAPTURE:
        return "LVL region " + describe(region) + " cannot be captured: " + error +
               ". Bring the whole HUD onto the screen, then \u2699 > Reset Regions > Auto-detect (or Set LVL "
               "Region).";
    case ReadProblem::LEVEL_UNREAD:
        break;
    }
    return "No level can be read in the LVL region " + describe(region) +
           ". Check that it frames the level number: \u2699 > Reset Regions > Auto-detect (or Set LVL "
           "Region).";
}

// Changes only a first letter from a to z and adds a full stop unless one is there: "region too
// large" becomes "Region too large." Empty text stays empty.
std::string sentence(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    if (!text.empty() && text.back() != '.') {
        text += '.';
    }
    return text;
}

std::string read_recovered_line(ReadProblem problem) {
    switch (problem) {
    case ReadProblem::EXP_CAPTURE:
        return "EXP region can be captured again.";
    case ReadProblem::LEVEL_CAPTURE:
        return "LVL region can be captured again.";
    case ReadProblem::LEVEL_UNREAD:
        break;
    }
    return "The level is read again.";
}

std::string read_problem_tag(ReadProblem problem) {
    switch (problem) {
    case ReadProblem::EXP_CAPTURE:
        return "EXP region fails";
    case ReadProblem::LEVEL_CAPTURE:
        return "LVL region fails";
    case ReadProblem::LEVEL_UNREAD:
        break;
    }
    return "LVL unreadable";
}

} // namespace tracker
