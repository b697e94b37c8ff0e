#include "make_templates/proposals.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "ocr/not_characters.h"
#include "ocr/template_folder.h"

namespace make_templates {
namespace {

double dark_share(const ocr::GrayImage& segment) {
    std::size_t dark = 0;
    for (std::uint8_t v : segment.pixels) {
        dark += v < 128;
    }
    return segment.pixels.empty() ? 0.0 : double(dark) / double(segment.pixels.size());
}

bool alike(const ocr::GrayImage& a, const ocr::GrayImage& b) {
    ocr::TemplateSet only_b;
    ocr::add_template(only_b, "b", b);
    return ocr::_closest_template(a, only_b).score <= ALIKE_SCORE;
}

bool has_template_of(const ocr::TemplateSet& known, char c) {
    return known.contains(std::string(1, c));
}

} // namespace

Proposal known_proposal(const ocr::GrayImage& segment, const ocr::TemplateSet& known,
                        ocr::TemplateKind kind) {
    const std::string read = ocr::match_segment(segment, known, ocr::unknown_score(kind)).first;
    if (read == ocr::NOT_A_CHARACTER) {
        return {Proposal::NotCharacter, '\0', Proposal::Remembered};
    }
    if (dark_share(segment) > BLOCK_DARK_SHARE) {
        return {Proposal::NotCharacter, '\0', Proposal::Block};
    }
    if (read.size() == 1 && read != "?") {
        return {Proposal::Character, read[0], Proposal::Templates};
    }
    return {};
}

void add_reader_proposals(std::vector<Proposal>& proposals, const ocr::HudReads& reads,
                          const std::vector<ocr::GrayImage>& segments, const ocr::TemplateSet& known) {
    const std::size_t n = std::min(proposals.size(), segments.size());
    if (reads.empty()) {
        return;
    }
    for (const auto& read : reads) {
        if (read.size() < n) {
            return; // not a reading of these segments
        }
    }
    // What every read says of each segment.
    std::vector<ocr::SegmentProposal> agreed(n);
    for (std::size_t i = 0; i < n; ++i) {
        agreed[i] = reads[0][i];
        for (const auto& read : reads) {
            if (!(read[i] == agreed[i])) {
                agreed[i] = {};
            }
        }
    }
    std::vector<Proposal> taken = proposals;
    for (std::size_t i = 0; i < n; ++i) {
        if (proposals[i].source == Proposal::Templates) {
            // A few templates take more for theirs than they should: where the reads say otherwise,
            // the player decides.
            const bool contradicted = agreed[i].kind == ocr::SegmentProposal::NotCharacter ||
                                      (agreed[i].kind == ocr::SegmentProposal::Character &&
                                       agreed[i].character != proposals[i].character);
            if (contradicted) {
                taken[i] = {};
            }
            continue;
        }
        if (proposals[i].kind != Proposal::None) {
            continue;
        }
        if (agreed[i].kind == ocr::SegmentProposal::NotCharacter) {
            taken[i] = {Proposal::NotCharacter, '\0', Proposal::Reader};
            continue;
        }
        if (agreed[i].kind != ocr::SegmentProposal::Character) {
            continue;
        }
        const char c = agreed[i].character;
        if (has_template_of(known, c) &&
            ocr::_closest_template(segments[i], known).character != std::string(1, c)) {
            continue;
        }
        bool fits = true;
        for (std::size_t j = 0; j < n && fits; ++j) {
            if (j == i) {
                continue;
            }
            const bool same_look = alike(segments[i], segments[j]);
            for (const auto& read : reads) {
                fits = fits && (read[j] == agreed[i]) == same_look;
            }
        }
        if (fits) {
            taken[i] = {Proposal::Character, c, Proposal::Reader};
        }
    }
    proposals = std::move(taken);
}

} // namespace make_templates
