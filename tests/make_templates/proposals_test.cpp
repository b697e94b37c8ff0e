// What the builder proposes: what it knows at once, and what it takes from the reader's reads.
#include <string>

#include <gtest/gtest.h>

#include "make_templates/proposals.h"
#include "ocr/not_characters.h"
#include "ocr/template_folder.h"

using make_templates::Proposal;
using ocr::SegmentProposal;

namespace {

// A 30 x 100 white segment with a black bar over the rows [top, bottom): different bars are
// different characters to the matcher, one bar moved by a row is the same.
ocr::GrayImage bar(int top, int bottom) {
    ocr::GrayImage img(30, 100, 255);
    for (int y = top; y < bottom; ++y) {
        for (int x = 5; x < 25; ++x) {
            img.at(x, y) = 0;
        }
    }
    return img;
}

SegmentProposal read_as(char c) {
    return {SegmentProposal::Character, c};
}

// One letter per segment: the character, "-" for no character, "?" for none.
std::string letters(const std::vector<Proposal>& proposals) {
    std::string text;
    for (const Proposal& p : proposals) {
        text += p.kind == Proposal::Character ? p.character : p.kind == Proposal::NotCharacter ? '-' : '?';
    }
    return text;
}

std::string taken(const std::vector<ocr::GrayImage>& segments, const ocr::HudReads& reads,
                  const ocr::TemplateSet& known = {}) {
    std::vector<Proposal> proposals(segments.size());
    make_templates::add_reader_proposals(proposals, reads, segments, known);
    return letters(proposals);
}

} // namespace

TEST(Proposals, WhatIsKnownAtOnce) {
    ocr::TemplateSet known;
    ocr::add_template(known, "7", bar(0, 30));
    ocr::add_template(known, std::string(ocr::NOT_A_CHARACTER), bar(70, 100));
    const auto kind = ocr::TemplateKind::Exp;
    EXPECT_EQ(make_templates::known_proposal(bar(0, 30), known, kind),
              (Proposal{Proposal::Character, '7', Proposal::Templates}));
    EXPECT_EQ(make_templates::known_proposal(bar(70, 100), known, kind),
              (Proposal{Proposal::NotCharacter, '\0', Proposal::Remembered}));
    EXPECT_EQ(make_templates::known_proposal(ocr::GrayImage(30, 100, 0), known, kind),
              (Proposal{Proposal::NotCharacter, '\0', Proposal::Block}));
    EXPECT_EQ(make_templates::known_proposal(bar(35, 65), known, kind), Proposal{});
}

TEST(Proposals, TheReaderIsTakenWhereEveryReadAndTheStripAgree) {
    const std::vector<ocr::GrayImage> three = {bar(0, 30), bar(35, 65), bar(70, 100)};
    const std::vector<SegmentProposal> one_two_three = {read_as('1'), read_as('2'), read_as('3')};
    EXPECT_EQ(taken(three, {one_two_three, one_two_three}), "123");
    // The reads disagree about the second.
    EXPECT_EQ(taken(three, {one_two_three, {read_as('1'), read_as('7'), read_as('3')}}), "1?3");
    // Both read the first and the third as one character, though they look different: one of them is
    // wrong, and neither is taken.
    const std::vector<SegmentProposal> one_two_one = {read_as('1'), read_as('2'), read_as('1')};
    EXPECT_EQ(taken(three, {one_two_one, one_two_one}), "?2?");
    // Two segments alike, read as different characters.
    const std::vector<ocr::GrayImage> twins = {bar(0, 30), bar(1, 31)};
    const std::vector<SegmentProposal> one_seven = {read_as('1'), read_as('7')};
    EXPECT_EQ(taken(twins, {one_seven, one_seven}), "??");
    // Pieces the reads agree on are no character; nothing read stays open.
    const std::vector<SegmentProposal> piece_none = {{SegmentProposal::NotCharacter}, {}};
    EXPECT_EQ(taken(twins, {piece_none, piece_none}), "-?");
}

TEST(Proposals, WhereTheReaderAndTheTemplatesDisagreeThePlayerDecides) {
    const std::vector<ocr::GrayImage> three = {bar(0, 30), bar(35, 65), bar(70, 100)};
    ocr::TemplateSet known;
    ocr::add_template(known, "1", bar(0, 30));
    ocr::add_template(known, "2", bar(70, 100));
    std::vector<Proposal> proposals = {
        {Proposal::Character, '1', Proposal::Templates}, {}, {Proposal::Character, '2', Proposal::Templates}};
    // The first is read as the templates read it; the second as "2", but the template of "2" is
    // not its nearest; the third is read as another character than its template's.
    const std::vector<SegmentProposal> read = {read_as('1'), read_as('2'), read_as('7')};
    make_templates::add_reader_proposals(proposals, {read, read}, three, known);
    EXPECT_EQ(letters(proposals), "1??");
    EXPECT_EQ(proposals[0].source, Proposal::Templates);
}
