#include "ocr/png_io.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include <spng.h>

#include "base/system_files.h"
#include "config/paths.h"
#include "ocr/image_ops.h"

namespace ocr {
namespace {

// Guards against a small chunk that inflates hugely (a text or colour profile chunk, which the
// decoder expands whole although nothing here uses it). The limits are far above any real file's
// metadata; the image data itself is bounded by the caller's PngLimits instead.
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

// The decoder reads the file as it goes, so a file is never held whole and its header is looked at
// before anything of the image is decoded.
int read_from_stream(spng_ctx*, void* user, void* dest, std::size_t length) {
    auto& in = *static_cast<std::ifstream*>(user);
    in.read(static_cast<char*>(dest), static_cast<std::streamsize>(length));
    if (static_cast<std::size_t>(in.gcount()) == length) {
        return 0;
    }
    return in.bad() ? SPNG_IO_ERROR : SPNG_IO_EOF;
}

std::string size_text(std::uint64_t width, std::uint64_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// Opens `path` for decoding and checks its size and its header against `limits`.
struct OpenPng {
    std::ifstream in;
    Ctx ctx;
    spng_ihdr ihdr{};
};

std::runtime_error unreadable(const std::filesystem::path& path, int err) {
    return std::runtime_error("Not a readable PNG image: " + where(path) + " (" + spng_strerror(err) + ")");
}

void open_png(OpenPng& png, const std::filesystem::path& path, const PngLimits& limits) {
    png.in.open(path, std::ios::binary);
    if (!png.in) {
        throw std::runtime_error("Cannot open image file " + where(path));
    }
    // Even 16-bit RGBA without any compression stays below this; anything longer is not an image
    // within the limits.
    const std::uintmax_t max_file_bytes = limits.max_pixels * 8 + (std::uintmax_t{1} << 20);
    std::error_code ec;
    const std::uintmax_t file_bytes = std::filesystem::file_size(path, ec);
    if (!ec && file_bytes > max_file_bytes) {
        throw std::runtime_error("PNG image too large: " + where(path) + " is " + std::to_string(file_bytes) +
                                 " bytes, more than an image of at most " +
                                 std::to_string(limits.max_pixels) + " pixels can take");
    }
    png.ctx.reset(spng_ctx_new(0));
    if (!png.ctx) {
        throw std::runtime_error("Out of memory decoding " + where(path));
    }
    int err = spng_set_image_limits(png.ctx.get(), limits.max_width, limits.max_height);
    if (err == 0) {
        err = spng_set_chunk_limits(png.ctx.get(), MAX_CHUNK_BYTES, MAX_CHUNK_CACHE_BYTES);
    }
    if (err == 0) {
        err = spng_set_png_stream(png.ctx.get(), read_from_stream, &png.in);
    }
    if (err == 0) {
        err = spng_get_ihdr(png.ctx.get(), &png.ihdr);
    }
    if (err == SPNG_EUSER_WIDTH || err == SPNG_EUSER_HEIGHT) {
        throw std::runtime_error("PNG image too large: " + where(path) + " is wider or higher than " +
                                 size_text(limits.max_width, limits.max_height) + " pixels");
    }
    if (err != 0) {
        throw unreadable(path, err);
    }
    const std::uint64_t pixels = std::uint64_t{png.ihdr.width} * png.ihdr.height;
    if (pixels > limits.max_pixels) {
        throw std::runtime_error("PNG image too large: " + where(path) + " is " +
                                 size_text(png.ihdr.width, png.ihdr.height) + " pixels, more than the " +
                                 std::to_string(limits.max_pixels) + " an image here may have");
    }
}

template <typename Image>
Image decode(OpenPng& png, const std::filesystem::path& path, int format) {
    std::size_t size = 0;
    int err = spng_decoded_image_size(png.ctx.get(), format, &size);
    if (err != 0) {
        throw unreadable(path, err);
    }
    Image img;
    img.width = static_cast<int>(png.ihdr.width);
    img.height = static_cast<int>(png.ihdr.height);
    img.pixels.resize(size);
    err = spng_decode_image(png.ctx.get(), img.pixels.data(), size, format, 0);
    if (err != 0) {
        throw unreadable(path, err);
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

// "{process id}-{count}": unique among all writers that run at the same time, and it tells whose a
// file left behind is.
std::string unique_suffix() {
    static std::atomic<std::uint64_t> counter{0};
    return std::to_string(base::current_process_id()) + "-" + std::to_string(counter.fetch_add(1));
}

bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool all_hex(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The writer of a temporary file name ".{name}.{pid}-{n}.tmp": its process id; 0 for the names of
// earlier versions, ".{name}.{16 hex digits}-{n}.tmp", which say nothing of their writer; nothing for
// any other name.
std::optional<long long> temp_file_writer(std::string_view name) {
    constexpr std::string_view SUFFIX = ".tmp";
    if (!name.starts_with('.') || !name.ends_with(SUFFIX)) {
        return std::nullopt;
    }
    name.remove_suffix(SUFFIX.size());
    const std::size_t dash = name.rfind('-');
    const std::size_t dot = name.rfind('.', dash);
    if (dash == std::string_view::npos || dot == std::string_view::npos || dot == 0 ||
        !all_digits(name.substr(dash + 1))) {
        return std::nullopt;
    }
    const std::string_view writer = name.substr(dot + 1, dash - dot - 1);
    if (writer.size() == 16 && all_hex(writer)) {
        return 0;
    }
    long long pid = 0;
    if (!all_digits(writer) ||
        std::from_chars(writer.data(), writer.data() + writer.size(), pid).ec != std::errc{}) {
        return std::nullopt;
    }
    return pid;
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

int remove_left_over_temp_files(const std::filesystem::path& folder,
                                const std::function<bool(long long pid)>& writer_running) {
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::optional<long long> writer = temp_file_writer(config::path_to_utf8(it->path().filename()));
        if (!writer || (*writer != 0 && writer_running(*writer))) {
            continue;
        }
        std::error_code removing;
        if (it->is_regular_file(removing) && std::filesystem::remove(it->path(), removing)) {
            ++removed;
        }
    }
    return removed;
}

RgbImage read_png_rgb(const std::filesystem::path& path, const PngLimits& limits) {
    OpenPng png;
    open_png(png, path, limits);
    return decode<RgbImage>(png, path, SPNG_FMT_RGB8);
}

GrayImage read_png_gray(const std::filesystem::path& path, const PngLimits& limits) {
    OpenPng png;
    open_png(png, path, limits);
    // 8-bit gray, what the program writes, is decoded as it stands: a third of the memory of RGB,
    // and the same values, since the luma of equal R, G and B is that value.
    if (png.ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE && png.ihdr.bit_depth == 8) {
        return decode<GrayImage>(png, path, SPNG_FMT_G8);
    }
    return to_gray(decode<RgbImage>(png, path, SPNG_FMT_RGB8));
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
