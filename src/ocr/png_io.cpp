#include "ocr/png_io.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

// Guards against a small chunk that inflates hugely (a text or colour profile chunk, which the
// decoder expands whole although nothing here uses it). The limits are far above any real file's
// metadata; the image data itself is bounded by the caller's PngLimits instead.
constexpr std::size_t MAX_CHUNK_BYTES = std::size_t{16} << 20;
constexpr std::size_t MAX_CHUNK_CACHE_BYTES = std::size_t{16} << 20;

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

std::vector<std::uint8_t> encode(const std::uint8_t* pixels, std::size_t size, int width, int height,
                                 std::uint8_t color_type, int level) {
    if (width < 1 || height < 1) {
        throw std::runtime_error("Cannot write an empty image");
    }
    Ctx ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) {
        throw std::runtime_error("Out of memory encoding a PNG image");
    }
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
    std::unique_ptr<std::uint8_t, decltype(&std::free)> owned(static_cast<std::uint8_t*>(buffer), &std::free);
    return std::vector<std::uint8_t>(owned.get(), owned.get() + len);
}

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
    const std::filesystem::path tmp = path.parent_path() / config::path_from_utf8(tmp_name);
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            throw std::runtime_error("Cannot create " + where(tmp));
        }
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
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
