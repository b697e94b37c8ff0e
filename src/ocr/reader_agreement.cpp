/*
 * Cross-checks proposals by segment index, which must mean the same segment in each read and in
 * `segments`. Proposals are compared between reads, then against how alike the segments look,
 * while the template checks work on one segment or match alone. Nothing is kept between calls.
 */
#include "ocr/reader_agreement.h"

#include <string>

#include "ocr/template_folder.h"

namespace ocr {
namespace {

bool alike(const GrayImage& a, const GrayImage& b) {
    // With `b` as the only template, the closest score is the distance between the two images.
    TemplateSet only_b;
    add_template(only_b, "b", b);
    return _closest_template(a, only_b).score <= ALIKE_SCORE;
}

} // namespace

std::vector<SegmentProposal> agreed_proposals(const HudReads& reads, std::size_t count) {
    if (reads.empty()) {
        return {};
    }
    for (const auto& read : reads) {
        if (read.size() < count) {
            return {};
        }
    }
    std::vector<SegmentProposal> agreed(count);
    for (std::size_t i = 0; i < count; ++i) {
        agreed[i] = reads[0][i];
        for (const auto& read : reads) {
            // Once blanked, an entry stays blank: for reads A, B, A the third differs from the
            // blank and blanks it again.
            if (!(read[i] == agreed[i])) {
                agreed[i] = {};
            }
        }
    }
    return agreed;
}

namespace {

// Every read, for every other segment: read as `c` exactly where it looks alike (`both_ways`), or
// at least where it looks alike.
bool reads_fit(const HudReads& reads, const std::vector<GrayImage>& segments, std::size_t i, char c,
               bool both_ways) {
    const SegmentProposal as_c{SegmentProposal::Character, c};
    for (std::size_t j = 0; j < segments.size(); ++j) {
        // Segment `i` itself goes unchecked, so with no other segment, or no reads, the result is
        // true.
        if (j == i) {
            continue;
        }
        const bool same_look = alike(segments[i], segments[j]);
        if (!same_look && !both_ways) {
            continue;
        }
        for (const auto& read : reads) {
            // A read too short to cover `j` counts as disagreement.
            if (j >= read.size() || (read[j] == as_c) != same_look) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool alike_segments_agree(const HudReads& reads, const std::vector<GrayImage>& segments, std::size_t i,
                          char c) {
    return reads_fit(reads, segments, i, c, false);
}

bool strip_agrees(const HudReads& reads, const std::vector<GrayImage>& segments, std::size_t i, char c) {
    return reads_fit(reads, segments, i, c, true);
}

bool templates_allow(const TemplateSet& set, const GrayImage& segment, char c) {
    const std::string character(1, c);
    return !set.contains(character) || _closest_template(segment, set).character == character;
}

char templates_witness(const Closest& match) {
    if (match.character.size() != 1) {
        return '\0';
    }
    const bool nearest_explains = match.explaining.find(match.character[0]) != std::string::npos;
    // Nearest "3" with "8" explaining gives '8'; with "38", "89" or nothing explaining it stays
    // '3'.
    return !nearest_explains && match.explaining.size() == 1 ? match.explaining[0] : match.character[0];
}

} // namespace ocr
