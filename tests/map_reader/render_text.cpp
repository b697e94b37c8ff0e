/*
 * Draws a short text over a noisy dark strip by running ImageMagick's convert as a child process.
 * The program is looked up again for each picture. Its absence gives an empty result, while a run
 * that fails throws with the program's error output, so the two cases stay apart for the caller.
 */
#include "render_text.h"

#include <stdexcept>
#include <vector>

#include "config/tesseract_lookup.h"
#include "ocr/run_process.h"

std::optional<std::filesystem::path> find_convert() {
    return config::find_on_search_path("convert");
}

std::optional<std::filesystem::path>
render_minimap_name(const std::string& name, const std::filesystem::path& file, int seed, int point_size) {
    std::optional<std::filesystem::path> convert = find_convert();
    if (!convert) {
        return std::nullopt;
    }
    // About 7 pixels per character at 12 points, plus a margin; the minimap label is a thin strip.
    int width = static_cast<int>(name.size()) * point_size * 3 / 5 + 16;
    // Twelve characters at 12 points give 12 * 12 * 3 / 5 + 16 = 102 by 20 pixels. Multiplying
    // first matters, because 3 / 5 alone is 0 in integers.
    int height = point_size + 8;
    // convert works through its arguments in order: the noise comes before the text, so the
    // letters stay free of it, and a setting has to precede the operation that uses it.
    std::vector<std::string> args{"-size",
                                  std::to_string(width) + "x" + std::to_string(height),
                                  "xc:#1c2431",
                                  "-seed",
                                  std::to_string(seed),
                                  "-attenuate",
                                  "0.25",
                                  "+noise",
                                  "Uniform",
                                  "-font",
                                  "DejaVu-Sans",
                                  "-pointsize",
                                  std::to_string(point_size),
                                  "-fill",
                                  "#f1ecd8",
                                  "-gravity",
                                  "center",
                                  "-annotate",
                                  "+0+0",
                                  name,
                                  "-type",
                                  "TrueColor",
                                  "PNG24:" + file.string()};
    ocr::ProcessOutput run = ocr::run_process(*convert, args);
    if (run.exit_code != 0) {
        throw std::runtime_error("convert failed: " + run.err);
    }
    return file;
}
