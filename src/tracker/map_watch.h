#pragma once

#include <optional>
#include <string>

#include "ocr/image.h"

// Watching the map region between map reads: a cheap pixel comparison decides when a read is worth
// running, and the outcome of each read decides whether it may change the map. Pure logic, with no
// clock, thread or recogniser of its own; the poll worker observes, and the read it asked for ends
// on the map-read thread, so its owner keeps both under one lock.
namespace tracker {

// Seconds a changed picture must stay still before it is read.
inline constexpr double MAP_SETTLE_SEC = 2.0;
// Reads of one still picture at most, so a picture that keeps reading differently costs little.
inline constexpr int MAP_READS_PER_PICTURE = 3;

// Whether two captures show the same picture: equal sizes, and fewer than 0.2 % of the pixels (at
// least 4) differ by more than a faint shade in any channel.
bool same_picture(const ocr::RgbImage& a, const ocr::RgbImage& b);

// Whether a capture holds no text worth reading: nearly every pixel has the shade of the most
// common one (a loading screen, a blacked-out minimap).
bool blank_picture(const ocr::RgbImage& image);

class MapWatch {
public:
    // Takes the capture of this poll at `now`; true when it should be read now. Never true while
    // the read it asked for last has not ended.
    bool observe(const ocr::RgbImage& capture, double now);

    // What a read asked for by observe() gave: the name to apply, or nothing. A name that did not
    // snap to a known one is applied only when the same text came twice in a row; until then the
    // picture is read again once it has stayed still for another settle time. A read of a picture
    // that has changed or gone since gives nothing.
    std::optional<std::string> read_done(const std::string& name, bool matched, double now);
    // The read asked for failed: the picture is not read again until it changes.
    void read_failed();

private:
    void _forget_candidate();

    std::optional<ocr::RgbImage> baseline_;  // the capture behind the last applied read
    std::optional<ocr::RgbImage> candidate_; // the picture that differs from it, while it stays
    double still_since_ = 0.0;
    int reads_ = 0;           // reads of the candidate so far
    bool done_ = false;       // the candidate needs no further read
    std::string unconfirmed_; // unsnapped text waiting for its second read
    int picture_ = 0;         // counts the candidates, so a read can tell its picture is gone
    int read_picture_ = 0;    // the candidate that the read under way shows
    bool reading_ = false;    // a read asked for has not ended yet
};

} // namespace tracker
