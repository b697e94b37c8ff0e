/*
 * Writes the bytes to a sibling file with ".tmp" added to its name, closes it and renames it over
 * the target; a failure at any of these steps removes the sibling and throws.
 */
#include "report/file_output.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "report/report_error.h"
#include "report/text_format.h"

namespace report {

void write_file_replacing(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::path temp = file;
    temp += ".tmp";
    auto fail = [&](const std::string& reason) {
        // An error from the removal is dropped, so the caller gets the original reason.
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        throw ReportError("Could not write " + path_text(file) + ": " + reason);
    };
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            fail(std::generic_category().message(errno));
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes buffered data, so a full disk may show up only in the test after it.
        out.close();
        if (!out) {
            fail("the disk refused the data");
        }
    }
    std::error_code ec;
    // Replaces an existing file in one step, on Windows as well.
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        fail(ec.message());
    }
}

} // namespace report
