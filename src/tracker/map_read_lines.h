#pragma once

// History lines of the map reads, shared by READ MAP and the automatic reads.
namespace tracker {

// A read whose recogniser ran past its time limit and was ended.
inline constexpr const char* MAP_READ_TOO_LONG =
    "Map read took too long \u2014 Tesseract was stopped; the map is unchanged.";

// READ MAP while the read of an earlier click has not ended.
inline constexpr const char* MAP_READ_BUSY = "Map read already running \u2014 wait for its result.";

} // namespace tracker
