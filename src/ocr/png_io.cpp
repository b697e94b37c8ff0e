/*
 * Reads PNG files into RGB or gray images and writes such images back through libspng. Reading
 * loads the whole file into memory, checks its header against size limits, and only then allocates
 * and decodes the pixels. Writing encodes into a memory buffer first and hands the finished bytes
 * to write_file_atomically, so an encoding failure never touches the target file. Failures of the
 * library or of the file streams surface as std::runtime_error.
 */
#include "ocr/png_io.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include <spng.h>

#include "config/paths.h"
#include "ocr/image_ops.h"

namespace ocr {
namespace {

// Guards against a small file that claims an enormous image.
constexpr std::uint32_t MAX_SIDE = 1u << 15;
// The side limit alone is not enough: 32768 x 32768 pixels at 3 bytes each would be 3 GiB, so the
// decoded size is capped at 256 MiB as well.
constexpr std::size_t MAX_DECODED_BYTES = std::size_t{256} << 20;
// Guards against a small chunk that inflates hugely (a text or colour profile chunk, which the
// decoder expands whole although nothing here uses it). The limits are far above any real file's
// metadata; the image data itself is bounded by the two limits above instead.
constexpr std::size_t MAX_CHUNK_BYTES = std::size_t{16} << 20;
constexpr std::size_t MAX_CHUNK_CACHE_BYTES = std::size_t{16} << 20;

// Lets unique_ptr release the decoder or encoder context on every path, including the throwing
// ones.
struct CtxFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Ctx = std::unique_ptr<spng_ctx, CtxFree>;

std::string where(const std::filesystem::path& path) {
    std::string text(1, '\'');
    text += config::path_to_utf8(path);
    text += '\'';
    return text;
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("Cannot open image file " + where(path));
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw std::runtime_error("Cannot read image file " + where(path));
    }
    return bytes;
}

// `path` serves only the error messages; the data comes from `bytes`, which must outlive the
// context because the decoder reads from that buffer.
RgbImage decode_rgb(const std::vector<std::uint8_t>& bytes, const std::filesystem::path& path) {
    Ctx ctx(spng_ctx_new(0));
    if (!ctx) {
        throw std::runtime_error("Out of memory decoding " + where(path));
    }
    auto fail = [&](int err) {
        return std::runtime_error("Not a readable PNG image: " + where(path) + " (" + spng_strerror(err) +
                                  ")");
    };
    // The limits go in before the buffer and the header are looked at, so they already apply when
    // the header is parsed. Each later step runs only while err is 0, so the first failure is the
    // one reported.
    int err = spng_set_image_limits(ctx.get(), MAX_SIDE, MAX_SIDE);
    if (err == 0) {
        err = spng_set_chunk_limits(ctx.get(), MAX_CHUNK_BYTES, MAX_CHUNK_CACHE_BYTES);
    }
    if (err == 0) {
        err = spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size());
    }
    spng_ihdr ihdr{};
    if (err == 0) {
        err = spng_get_ihdr(ctx.get(), &ihdr);
    }
    std::size_t size = 0;
    if (err == 0) {
        err = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGB8, &size);
    }
    if (err != 0) {
        throw fail(err);
    }
    // This must come before the resize below, since the size derives from dimensions the file
    // merely claims.
    if (size > MAX_DECODED_BYTES) {
        throw std::runtime_error("PNG image too large: " + where(path));
    }
    RgbImage img;
    // The casts cannot overflow, because the side limit keeps both dimensions at 32768 or less.
    img.width = static_cast<int>(ihdr.width);
    img.height = static_cast<int>(ihdr.height);
    img.pixels.resize(size);
    err = spng_decode_image(ctx.get(), img.pixels.data(), size, SPNG_FMT_RGB8, 0);
    if (err != 0) {
        throw fail(err);
    }
    return img;
}

// `pixels` must hold tightly packed 8-bit samples in the layout `color_type` names: SPNG_FMT_PNG
// makes the encoder take them as they are, without conversion. A `size` that does not fit the
// dimensions is an encoder error.
std::vector<std::uint8_t> encode(const std::uint8_t* pixels, std::size_t size, int width, int height,
                                 std::uint8_t color_type, int level) {
    if (width < 1 || height < 1) {
        throw std::runtime_error("Cannot write an empty image");
    }
    Ctx ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) {
        throw std::runtime_error("Out of memory encoding a PNG image");
    }
    // Zero initialisation also selects the standard compression and filter methods and no
    // interlacing.
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(width);
    ihdr.height = static_cast<std::uint32_t>(height);
    ihdr.bit_depth = 8;
    ihdr.color_type = color_type;
    int err = spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    if (err == 0) {
        err = spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, level);
    }
    if (err == 0 && level <= 3) {
        // Fast settings: two-valued images are long runs that run-length matching finds alone.
        err = spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING);
        if (err == 0) {
            err = spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_STRATEGY, 3 /* Z_RLE */);
        }
    }
    if (err == 0) {
        err = spng_set_ihdr(ctx.get(), &ihdr);
    }
    if (err == 0) {
        // Finalising writes the closing chunk; without it the buffer fetched below would not be a
        // complete PNG.
        err = spng_encode_image(ctx.get(), pixels, size, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    }
    if (err != 0) {
        throw std::runtime_error(std::string("Cannot encode PNG image: ") + spng_strerror(err));
    }
    std::size_t len = 0;
    void* buffer = spng_get_png_buffer(ctx.get(), &len, &err);
    if (buffer == nullptr || err != 0) {
        throw std::runtime_error(std::string("Cannot encode PNG image: ") + spng_strerror(err));
    }
    // The library hands over ownership of this malloc'ed buffer. Holding it here frees it even
    // when copying into the vector throws.
    std::unique_ptr<std::uint8_t, decltype(&std::free)> owned(static_cast<std::uint8_t*>(buffer), &std::free);
    return std::vector<std::uint8_t>(owned.get(), owned.get() + len);
}

// The random seed is drawn once per process and separates processes; the atomic counter separates
// calls and threads within one. The longest result is 16 hex digits, a dash and 20 decimal digits,
// 37 characters plus the terminator, which fits the 40 bytes.
std::string unique_suffix() {
    static const std::uint64_t seed = [] {
        std::random_device device;
        return (std::uint64_t{device()} << 32) ^ device();
    }();
    static std::atomic<std::uint64_t> counter{0};
    char text[40];
    std::snprintf(text, sizeof text, "%016llx-%llu", static_cast<unsigned long long>(seed),
                  static_cast<unsigned long long>(counter.fetch_add(1)));
    return text;
}

} // namespace

void write_file_atomically(const std::vector<std::uint8_t>& bytes, const std::filesystem::path& path) {
    // Built by appending: GCC 12 warns falsely (-Wrestrict) about "." + a temporary string.
    std::string tmp_name = ".";
    tmp_name += config::path_to_utf8(path.filename());
    tmp_name += ".";
    tmp_name += unique_suffix();
    tmp_name += ".tmp";
    // Staying in the target's folder keeps both names on one file system, which a rename needs.
    // For "a.png" the name is ".a.png.", the suffix, then ".tmp".
    const std::filesystem::path tmp = path.parent_path() / config::path_from_utf8(tmp_name);
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            throw std::runtime_error("Cannot create " + where(tmp));
        }
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the remaining bytes, so a failure such as a full disk shows in the check
        // below. It also releases the file before the rename.
        out.close();
        if (!out) {
            // A failed removal is ignored so that it cannot replace the write error being
            // reported.
            std::error_code ignored;
            std::filesystem::remove(tmp, ignored);
            throw std::runtime_error("Cannot write " + where(tmp));
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(tmp, ignored);
        throw std::runtime_error("Cannot replace " + where(path) + ": " + ec.message());
    }
}

RgbImage read_png_rgb(const std::filesystem::path& path) {
    return decode_rgb(read_file(path), path);
}

// Gray is derived from the decoded RGB pixels, so every file type takes the same decoding path.
GrayImage read_png_gray(const std::filesystem::path& path) {
    return to_gray(read_png_rgb(path));
}

std::vector<std::uint8_t> encode_png_gray(const GrayImage& img, int compression_level) {
    return encode(img.pixels.data(), img.pixels.size(), img.width, img.height, SPNG_COLOR_TYPE_GRAYSCALE,
                  compression_level);
}

void write_png_gray(const GrayImage& img, const std::filesystem::path& path, int compression_level) {
    write_file_atomically(encode_png_gray(img, compression_level), path);
}

void write_png_rgb(const RgbImage& img, const std::filesystem::path& path, int compression_level) {
    write_file_atomically(encode(img.pixels.data(), img.pixels.size(), img.width, img.height,
                                 SPNG_COLOR_TYPE_TRUECOLOR, compression_level),
                          path);
}

} // namespace ocr
