#pragma once

#include <vector>

#include "glyph_renderings.h"

// How the two witnesses of learning while tracking fail on every rendering: the templates' nearest
// character and the independent reader (Tesseract, both of its reads), on the segments the
// program's rule leaves unclear after one builder run; what learning takes from them (with every
// template, and with one character's templates left out), and the values read after it.
namespace glyphs {

// Prints the table; says so and prints nothing else when Tesseract is not installed.
void print_witnesses(const std::vector<Rendering>& renderings);

} // namespace glyphs
