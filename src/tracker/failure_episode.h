#pragma once

namespace tracker {

// Follows one read that keeps failing (a region off the screen, a level that cannot be read), so
// that a failure at every poll reaches the history panel once per episode and the program log at
// most once a minute, instead of at every cycle.
class FailureEpisode {
public:
    // Consecutive failed cycles before the panel hears of it: one odd capture is not worth a line.
    static constexpr int ANNOUNCE_AFTER = 3;
    static constexpr double LOG_EVERY_SEC = 60.0;

    struct Step {
        bool announce = false; // the episode has just become worth a history line
        bool log = false;      // write a log line now
        long long count = 0;   // failures since the previous log line, this one included
    };

    Step failed(double now);
    // A cycle that worked; true when it ends an episode the panel was told about.
    bool succeeded();

private:
    int consecutive_ = 0;
    bool announced_ = false;
    bool ever_logged_ = false;
    double last_log_ = 0.0;
    long long since_log_ = 0;
};

} // namespace tracker
