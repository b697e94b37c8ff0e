/*
 * Decides what to propose for a segment in two passes. The first judges it alone, by the known set
 * and its share of dark pixels. The second takes the whole row and lets the reader fill open
 * entries or empty a template match it contradicts. It relies on the `source` and `kind` set by
 * the first, so remembered pieces and blocks pass through unchanged.
 */
#include "make_templates/proposals.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "ocr/not_characters.h"

namespace make_templates {
namespace {

double dark_share(const ocr::GrayImage& segment) {
    std::size_t dark = 0;
    for (std::uint8_t v : segment.pixels) {
        dark += v < 128;
    }
    // An empty segment counts as 0.0, which avoids dividing by zero and keeps it from being a
    // block.
    return segment.pixels.empty() ? 0.0 : double(dark) / double(segment.pixels.size());
}

} // namespace

Proposal known_proposal(const ocr::GrayImage& segment, const ocr::TemplateSet& known,
                        ocr::TemplateKind kind) {
    const std::string read = ocr::match_segment(segment, known, ocr::unknown_score(kind)).first;
    if (read == ocr::NOT_A_CHARACTER) {
        return {Proposal::NotCharacter, '\0', Proposal::Remembered};
    }
    // Tested before the character, so a solid piece is a block even when a template matches it.
    // The limit is exclusive: 81 dark pixels of 100 make a block, 80 do not.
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
    const std::vector<ocr::SegmentProposal> agreed = ocr::agreed_proposals(reads, n);
    // Leaves every proposal as it was, template matches included.
    if (agreed.size() != n || reads.empty()) {
        return; // no reading of these segments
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
                // Emptied, not replaced by the reader's character: the `continue` below skips the
                // filling steps.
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
        if (!ocr::templates_allow(known, segments[i], c)) {
            continue;
        }
        const bool fits = ocr::strip_agrees(reads, segments, i, c);
        if (fits) {
            taken[i] = {Proposal::Character, c, Proposal::Reader};
        }
    }
    proposals = std::move(taken);
}

} // namespace make_templates
