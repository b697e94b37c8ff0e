// The similarity against Python's difflib, an independent implementation of the same procedure, on
// random and adversarial texts. Skipped where python3 is not installed.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/utf8.h"
#include "config/tesseract_lookup.h"
#include "ocr/run_process.h"
#include "ocr/similarity.h"
#include "temp_dir.h"

namespace {

// One candidate and the names it is scored against. The texts go to Python as JSON, and dump()
// throws on invalid UTF-8, so they must stay valid.
struct Case {
    std::vector<std::string> names;
    std::string candidate;
};

// Makes all random texts from a single seeded stream. Every draw moves that stream on, so adding
// or reordering a call changes the cases that follow. The distribution is not fixed by the C++
// standard, so another standard library may produce other cases from the same seed.
class TextMaker {
public:
    explicit TextMaker(unsigned seed) : random_(seed) {}

    // The length counts alphabet entries, not bytes: an entry may be a character of several bytes.
    std::string text(std::size_t length, const std::vector<std::string>& alphabet) {
        std::string out;
        for (std::size_t i = 0; i < length; ++i) {
            out += alphabet[pick(alphabet.size())];
        }
        return out;
    }

    // Mostly one character, with a few others sprinkled in: the popular-character rule at work.
    std::string mostly(std::size_t length, char common, const std::string& rare, std::size_t rare_count) {
        std::string out(length, common);
        // Positions may repeat, so rare_count is an upper bound. The length check keeps pick()
        // from being called with 0.
        for (std::size_t i = 0; i < rare_count && length > 0; ++i) {
            out[pick(length)] = rare[pick(rare.size())];
        }
        return out;
    }

    // A copy of `text` with a few characters changed, dropped or doubled, as a misreading would.
    std::string misread(const std::string& text, const std::vector<std::string>& alphabet) {
        std::string out;
        // Works on decoded characters so that one of several bytes is dropped or doubled whole and
        // the result stays valid UTF-8.
        for (char32_t c : base::decode_utf8(text)) {
            // Of twenty equally likely rolls, 0 drops the character, 1 replaces it, 2 doubles it
            // and the other seventeen keep it.
            std::size_t roll = pick(20);
            if (roll == 0) {
                continue;
            }
            if (roll == 1) {
                out += alphabet[pick(alphabet.size())];
                continue;
            }
            std::string one = base::encode_utf8(std::u32string(1, c));
            out += one;
            if (roll == 2) {
                out += one;
            }
        }
        return out;
    }

    // Gives 0 to n - 1. n must be at least 1, since 0 - 1 wraps around to the largest size_t.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

private:
    std::mt19937 random_;
};

// Splits byte by byte, so it suits ASCII alphabets; wider characters have to be listed as whole
// strings.
std::vector<std::string> letters(std::string_view chars) {
    std::vector<std::string> out;
    for (char c : chars) {
        out.emplace_back(1, c);
    }
    return out;
}

// Yields 1500 random cases plus 7 x 5 = 35 built around one dominant character, 1535 in all.
std::vector<Case> make_cases() {
    TextMaker maker(20261215);
    const std::vector<std::vector<std::string>> alphabets{
        letters("ab"),
        letters("abc"),
        letters("aAbB I"),
        letters("il I"),
        letters(" !\"#$%&'()*+,-./"
                "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"),
        {"a", "b", "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x99\x82"}, // characters beyond ASCII in names
    };
    std::vector<Case> cases;
    for (int round = 0; round < 1500; ++round) {
        const auto& alphabet = alphabets[maker.pick(alphabets.size())];
        Case c;
        std::size_t kind = maker.pick(10);
        // Six in ten candidates have 0 to 39 characters, two in ten 150 to 449, and two in ten 190
        // to 219. The last group crowds around 200, the length from which difflib starts to ignore
        // popular characters.
        std::size_t length = kind < 6   ? maker.pick(40)
                             : kind < 8 ? 150 + maker.pick(300)
                                        : 190 + maker.pick(30);
        c.candidate = maker.text(length, alphabet);
        std::size_t name_count = 1 + maker.pick(8);
        for (std::size_t k = 0; k < name_count; ++k) {
            std::size_t style = maker.pick(4);
            // An empty candidate has no piece to cut, and pick(0) is not allowed, so such a case
            // falls through to the random text below.
            if (style == 0 && !c.candidate.empty()) {
                // A piece of the candidate, misread: names that come close to the cutoff.
                std::u32string decoded = base::decode_utf8(c.candidate);
                std::size_t from = maker.pick(decoded.size());
                // The piece may be asked to run past the end; substr then stops at the last
                // character.
                std::string piece = base::encode_utf8(decoded.substr(from, 1 + maker.pick(60)));
                c.names.push_back(maker.misread(piece, alphabet));
            } else if (style == 1) {
                c.names.push_back(maker.misread(c.candidate, alphabet));
            } else {
                c.names.push_back(maker.text(maker.pick(kind >= 6 ? 400 : 30), alphabet));
            }
        }
        cases.push_back(std::move(c));
    }
    // Long candidates around the popular threshold (n // 100 + 1 occurrences).
    for (std::size_t length : {199u, 200u, 201u, 299u, 300u, 450u, 1000u}) {
        for (std::size_t rare_count : {0u, 1u, 3u, 4u, 12u}) {
            Case c;
            c.candidate = maker.mostly(length, 'a', "bcd", rare_count);
            c.names = {maker.mostly(8, 'a', "bcd", 2), maker.mostly(length / 2, 'a', "bcd", rare_count),
                       maker.misread(c.candidate, letters("abcd")), "bbb", std::string(length, 'a')};
            cases.push_back(std::move(c));
        }
    }
    return cases;
}

TEST(DifflibAgreement, MatchingCountsAndClosestNamesAgree) {
    std::optional<std::filesystem::path> python = config::find_on_search_path("python3");
    if (!python) {
        GTEST_SKIP() << "python3 is not installed";
    }
    std::vector<Case> cases = make_cases();
    nlohmann::json input = nlohmann::json::array();
    for (const Case& c : cases) {
        input.push_back({{"names", c.names}, {"candidate", c.candidate}});
    }
    TempDir dir;
    std::filesystem::path input_file = dir.write("cases.json", input.dump());
    // All cases go through one Python run, because starting an interpreter for each would be slow.
    ocr::ProcessOutput run = ocr::run_process(
        *python, {std::string(MAP_READER_TEST_DIR) + "/difflib_reference.py", input_file.string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    nlohmann::json answers = nlohmann::json::parse(run.out);
    // Answers are matched to cases by position, so the counts must agree before any indexing.
    ASSERT_EQ(answers.size(), cases.size());

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const nlohmann::json& answer = answers[i];
        // One matcher serves all names of a candidate, so anything left over from one name would
        // show up in the next count.
        ocr::SimilarityMatcher matcher(base::decode_utf8(c.candidate));
        for (std::size_t k = 0; k < c.names.size(); ++k) {
            ASSERT_EQ(matcher.matching_characters(base::decode_utf8(c.names[k])),
                      answer["matches"][k].get<std::size_t>())
                << "name '" << c.names[k] << "' candidate '" << c.candidate << "'";
        }
        std::optional<std::string> closest = ocr::closest_name(c.candidate, c.names);
        // A null answer means Python found no name close enough, and the C++ side must then return
        // no name either.
        if (answer["closest"].is_null()) {
            EXPECT_EQ(closest, std::nullopt) << "candidate '" << c.candidate << "'";
        } else {
            EXPECT_EQ(closest, answer["closest"].get<std::string>()) << "candidate '" << c.candidate << "'";
        }
    }
}

} // namespace
