#include "tracker/failure_episode.h"

namespace tracker {

FailureEpisode::Step FailureEpisode::failed(double now) {
    Step step;
    ++consecutive_;
    ++since_log_;
    if (!announced_ && consecutive_ >= ANNOUNCE_AFTER) {
        announced_ = true;
        step.announce = true;
    }
    // The log limit outlives an episode: a read that fails every other cycle must not write a
    // line every other cycle either.
    if (!ever_logged_ || now - last_log_ >= LOG_EVERY_SEC || now < last_log_) {
        step.log = true;
        step.count = since_log_;
        ever_logged_ = true;
        last_log_ = now;
        since_log_ = 0;
    }
    return step;
}

bool FailureEpisode::succeeded() {
    consecutive_ = 0;
    const bool ended = announced_;
    announced_ = false;
    return ended;
}

} // namespace tracker
