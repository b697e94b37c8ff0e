#pragma once

#include <filesystem>
#include <string_view>

#include "ocr/image.h"
#include "ocr/templates.h"

// Pieces of the HUD that the player marked in the template builder as no character at all (a
// block, a piece of the bar, half a digit that segmentation cut in two, two characters cut as
// one): kept beside the templates, one file per shape, so that they are not offered again.
namespace ocr {

// What a remembered piece reads as, in a set that holds the pieces beside the templates.
inline constexpr std::string_view NOT_A_CHARACTER = "not a character";
// Pieces kept of one kind, at most; a new one beyond it takes the place of the oldest.
inline constexpr int NOT_CHARACTERS_CAP = 24;

// "templates/not_characters" of the writable directory.
std::filesystem::path not_characters_dir();

// Adds the pieces of `kind` kept in `dir` ("exp_{n}.png" or "level_{n}.png") to `set` as
// NOT_A_CHARACTER. A segment that matches `set` (match_segment) as NOT_A_CHARACTER is then a
// remembered piece: nearer one of them than any template, and clearly so. Files that cannot be
// read are left out; nothing is added when the folder does not exist.
void add_not_characters(TemplateSet& set, TemplateKind kind, const std::filesystem::path& dir);

// Keeps `segment` in `dir` as the piece "{exp|level}_{n}.png", n one above the highest in use,
// written atomically; with NOT_CHARACTERS_CAP pieces of the kind kept, the oldest goes first.
// Returns the file. Throws std::runtime_error when it cannot be written.
std::filesystem::path remember_not_character(TemplateKind kind, const GrayImage& segment,
                                             const std::filesystem::path& dir);

// Removes every piece of `kind` from `dir` and returns how many went.
int forget_not_characters(TemplateKind kind, const std::filesystem::path& dir);

// While tracking: whether `segment` is a piece kept in not_characters_dir(), against the current
// template set of `kind`. The pieces are read again only when the folder or the templates
// changed. Never throws: false when anything fails.
bool is_remembered_not_character(TemplateKind kind, const GrayImage& segment);

} // namespace ocr
