#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string_view>

#include <gtest/gtest.h>
#include <spng.h>

#include "ocr/png_io.h"
#include "ocr/png_runs.h"
#include "temp_dir.h"

using ocr::GrayImage;
using ocr::RgbImage;

namespace {

// A PNG of another colour type or depth, made with the encoder directly.
void write_raw_png(const std::filesystem::path& path, int w, int h, std::uint8_t color_type,
                   std::uint8_t depth, const std::vector<std::uint8_t>& data) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(w);
    ihdr.height = static_cast<std::uint32_t>(h);
    ihdr.bit_depth = depth;
    ihdr.color_type = color_type;
    spng_set_ihdr(ctx, &ihdr);
    ASSERT_EQ(spng_encode_image(ctx, data.data(), data.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
    std::size_t len = 0;
    int err = 0;
    void* buf = spng_get_png_buffer(ctx, &len, &err);
    std::ofstream(path, std::ios::binary)
        .write(static_cast<const char*>(buf), static_cast<std::streamsize>(len));
    std::free(buf);
    spng_ctx_free(ctx);
}

std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void put_u32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((v >> shift) & 0xFF);
    }
}

std::uint32_t get_u32(const std::string& in, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        v = (v << 8) | static_cast<unsigned char>(in[at + i]);
    }
    return v;
}

std::string as_text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A zlib stream that inflates to about `megabytes` MB of zeros: the image data of a black image,
// which the run encoder packs into some 11 KB per MB.
std::string zeros_stream(int megabytes) {
    std::vector<std::uint8_t> png;
    ocr::RunImage black;
    black.reset(1023);
    black.add_run(0, 1023);
    black.end_row();
    black.repeat_row(1024 * megabytes - 1);
    ocr::encode_png_runs(black, png);
    const std::string bytes = as_text(png);
    const std::size_t idat = bytes.find("IDAT");
    return bytes.substr(idat + 4, get_u32(bytes, idat - 4));
}

// A small valid PNG with one more chunk of `type` right after its header.
std::string png_with_chunk(std::string_view type, const std::string& data) {
    const std::string plain = as_text(ocr::encode_png_gray(GrayImage(60, 100, 128), 6));
    std::string chunk;
    put_u32(chunk, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type) + data;
    chunk += body;
    put_u32(chunk, crc32(body));
    const std::size_t after_header = 8 + 25;
    return plain.substr(0, after_header) + chunk + plain.substr(after_header);
}

// A PNG whose header claims `width` x `height`, with image data that is never looked at.
std::string png_claiming(std::uint32_t width, std::uint32_t height) {
    std::string ihdr;
    put_u32(ihdr, width);
    put_u32(ihdr, height);
    ihdr += std::string("\x08\x00\x00\x00\x00", 5); // 8-bit gray, not interlaced
    std::string out = "\x89PNG\r\n\x1a\n";
    for (const auto& [type, data] :
         {std::pair<std::string, std::string>{"IHDR", ihdr}, {"IDAT", "x"}, {"IEND", ""}}) {
        put_u32(out, static_cast<std::uint32_t>(data.size()));
        out += type + data;
        put_u32(out, crc32(type + data));
    }
    return out;
}

} // namespace

TEST(PngIo, GrayAndRgbRoundTrip) {
    TempDir dir;
    GrayImage gray(3, 2);
    gray.pixels = {0, 1, 127, 128, 254, 255};
    ocr::write_png_gray(gray, dir / "g.png");
    EXPECT_EQ(ocr::read_png_gray(dir / "g.png").pixels, gray.pixels);
    ocr::write_png_gray(gray, dir / "g1.png", 1);
    EXPECT_EQ(ocr::read_png_gray(dir / "g1.png").pixels, gray.pixels);

    RgbImage rgb;
    rgb.width = 2;
    rgb.height = 1;
    rgb.pixels = {255, 0, 0, 0, 0, 250};
    ocr::write_png_rgb(rgb, dir / "c.png");
    const RgbImage back = ocr::read_png_rgb(dir / "c.png");
    EXPECT_EQ(back.width, 2);
    EXPECT_EQ(back.pixels, rgb.pixels);
    // The gray form of a colour file is its luma.
    EXPECT_EQ(ocr::read_png_gray(dir / "c.png").pixels, (std::vector<std::uint8_t>{76, 29}));
}

TEST(PngIo, ReadsOtherColourTypes) {
    TempDir dir;
    // RGBA: alpha is dropped.
    write_raw_png(dir / "rgba.png", 1, 1, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, {10, 20, 30, 0});
    EXPECT_EQ(ocr::read_png_rgb(dir / "rgba.png").pixels, (std::vector<std::uint8_t>{10, 20, 30}));
    // 16-bit gray, big-endian samples: 0xFFFF is white.
    write_raw_png(dir / "g16.png", 2, 1, SPNG_COLOR_TYPE_GRAYSCALE, 16, {0xFF, 0xFF, 0x00, 0x00});
    EXPECT_EQ(ocr::read_png_gray(dir / "g16.png").pixels, (std::vector<std::uint8_t>{255, 0}));
    // Gray with alpha.
    write_raw_png(dir / "ga.png", 1, 1, SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 8, {99, 255});
    EXPECT_EQ(ocr::read_png_gray(dir / "ga.png").pixels, std::vector<std::uint8_t>{99});
}

TEST(PngIo, ClearErrors) {
    TempDir dir;
    try {
        ocr::read_png_gray(dir / "missing.png");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("missing.png"), std::string::npos);
    }
    dir.write("text.png", "this is not a picture");
    EXPECT_THROW(ocr::read_png_gray(dir / "text.png"), std::runtime_error);
    // A truncated file.
    GrayImage gray(40, 40, 7);
    ocr::write_png_gray(gray, dir / "whole.png");
    const std::string bytes = TempDir::read(dir / "whole.png");
    dir.write("half.png", bytes.substr(0, bytes.size() / 2));
    EXPECT_THROW(ocr::read_png_gray(dir / "half.png"), std::runtime_error);
    // Nothing to write, and no folder to write into.
    EXPECT_THROW(ocr::write_png_gray(GrayImage(), dir / "empty.png"), std::runtime_error);
    EXPECT_THROW(ocr::write_png_gray(gray, dir / "no_such_folder" / "x.png"), std::runtime_error);
}

TEST(PngIo, ReplacesFilesWholeAndLeavesNoTemporaryFiles) {
    TempDir dir;
    ocr::write_png_gray(GrayImage(5, 5, 0), dir / "a.png");
    ocr::write_png_gray(GrayImage(2, 3, 255), dir / "a.png");
    const GrayImage back = ocr::read_png_gray(dir / "a.png");
    EXPECT_EQ(back.width, 2);
    EXPECT_EQ(back.height, 3);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST(PngIo, RunEncoderRoundTrip) {
    // Runs, rows repeated once or many times (matches a row back), rows too wide for the deflate
    // window, a single column, black at either edge; the decoder checks the CRCs, and the Adler-32
    // at the end of the data is checked here against the filtered bytes.
    TempDir dir;
    std::mt19937 rng(3);
    const int sizes[][2] = {{1, 5},    {2, 4},    {3, 3},     {6, 6},     {260, 9},  {700, 8},
                            {3000, 5}, {517, 40}, {8264, 30}, {32767, 3}, {32768, 4}};
    for (const auto& size : sizes) {
        GrayImage img(size[0], size[1], 255);
        for (int y = 0; y < img.height; ++y) {
            if (y > 0 && rng() % 2 == 0) {
                std::copy_n(img.row(y - 1), img.width, img.row(y));
                continue;
            }
            for (int x = 0; x < img.width;) {
                const int n = 1 + static_cast<int>(rng() % 300);
                const std::uint8_t v = (rng() % 2) * 255;
                for (int k = 0; k < n && x < img.width; ++k, ++x) {
                    img.at(x, y) = v;
                }
            }
        }
        std::vector<std::uint8_t> bytes;
        ocr::encode_png_runs(ocr::RunImage::from_gray(img), bytes);
        const auto file = dir.path() / "runs.png";
        ocr::write_file_atomically(bytes, file);
        EXPECT_EQ(ocr::read_png_gray(file, ocr::PREPARED_IMAGE_LIMITS).pixels, img.pixels)
            << size[0] << " x " << size[1];

        std::uint32_t s1 = 1;
        std::uint32_t s2 = 0;
        for (int y = 0; y < img.height; ++y) {
            s2 = (s2 + s1) % 65521; // filter byte 0
            for (int x = 0; x < img.width; ++x) {
                s1 = (s1 + img.at(x, y)) % 65521;
                s2 = (s2 + s1) % 65521;
            }
        }
        // IDAT ends 4 bytes of CRC and 12 bytes of IEND after the Adler-32.
        const std::size_t at = bytes.size() - 12 - 4 - 4;
        const std::uint32_t stored = (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                                     (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
        EXPECT_EQ(stored, (s2 << 16) | s1) << size[0] << " x " << size[1];
    }
}

TEST(PngIo, RefusesChunksThatInflateHugely) {
    // A text or colour profile chunk of a few hundred KB can inflate to hundreds of MB; the file
    // is refused instead of costing that memory and time at each load. Modest metadata still reads.
    TempDir dir;
    const std::string small = zeros_stream(1);
    const std::string bomb = zeros_stream(24);
    const std::string text = std::string("Comment") + '\0' + '\0';
    const std::string profile = std::string("icc") + '\0' + '\0';
    struct Case {
        std::string name;
        std::string bytes;
        bool refused;
    };
    const Case cases[] = {
        {"text.png", png_with_chunk("zTXt", text + small), false},
        {"text_bomb.png", png_with_chunk("zTXt", text + bomb), true},
        {"itext_bomb.png",
         png_with_chunk("iTXt", std::string("Comment") + '\0' + '\1' + '\0' + '\0' + '\0' + bomb), true},
        {"profile_bomb.png", png_with_chunk("iCCP", profile + bomb), true},
    };
    for (const Case& c : cases) {
        dir.write(c.name, c.bytes);
        if (c.refused) {
            try {
                ocr::read_png_gray(dir / c.name);
                ADD_FAILURE() << c.name << " was read";
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
            }
        } else {
            EXPECT_EQ(ocr::read_png_gray(dir / c.name).pixels, GrayImage(60, 100, 128).pixels) << c.name;
        }
    }
}

// Images beyond the read's limits are refused from their header or their file size, before any
// pixel is decoded; a black image as large as the limits allow still reads.
TEST(PngIo, RefusesImagesBeyondTheLimitsBeforeDecoding) {
    TempDir dir;
    struct Case {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
        const char* said;
    };
    const Case cases[] = {
        {"square.png", 9000, 9000, "is 9000x9000 pixels, more than the 8388608 an image here may have"},
        {"wide.png", 20000, 10, "is wider or higher than 16384x16384 pixels"},
        {"high.png", 10, 20000, "is wider or higher than 16384x16384 pixels"},
    };
    for (const Case& c : cases) {
        dir.write(c.name, png_claiming(c.width, c.height));
        try {
            ocr::read_png_gray(dir / c.name);
            ADD_FAILURE() << c.name << " was read";
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            EXPECT_TRUE(what.starts_with("PNG image too large: '")) << what;
            EXPECT_NE(what.find(c.name), std::string::npos) << what;
            EXPECT_NE(what.find(c.said), std::string::npos) << what;
        }
    }
    // A prepared image may be wider; its data here is not an image, which the decoder then says.
    try {
        ocr::read_png_gray(dir / "wide.png", ocr::PREPARED_IMAGE_LIMITS);
        ADD_FAILURE() << "wide.png was read";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("Not a readable PNG image")) << e.what();
    }
    // A file far longer than any image within the limits is refused by its size alone.
    std::filesystem::resize_file(dir.write("long.png", png_claiming(60, 100)), std::uintmax_t{100} << 20);
    EXPECT_THROW(ocr::read_png_gray(dir / "long.png"), std::runtime_error);

    ocr::RunImage black;
    black.reset(16384);
    black.add_run(0, 16384);
    black.end_row();
    black.repeat_row(511);
    std::vector<std::uint8_t> bytes;
    ocr::encode_png_runs(black, bytes);
    ocr::write_file_atomically(bytes, dir / "largest.png");
    const GrayImage largest = ocr::read_png_gray(dir / "largest.png");
    EXPECT_EQ(largest.width, 16384);
    EXPECT_EQ(largest.height, 512);
}

// A write cut short leaves ".{name}.{pid}-{n}.tmp"; only those of writers that have ended, and those
// of earlier versions (16 hex digits, no process id), are cleared.
TEST(PngIo, LeftOverTemporaryFilesOfEndedWritersAreRemoved) {
    TempDir dir;
    const char* const removed[] = {".0.png.4242-0.tmp", ".exp_preprocessed.png.4242-17.tmp",
                                   ".5.png.0123456789abcdef-3.tmp"};
    const char* const kept[] = {
        ".0.png.77-1.tmp",  "0.png",    ".0.png.tmp", "x.png.4242-0.tmp", ".0.png.42x-0.tmp",
        ".0.png.4242-.tmp", "notes.txt"};
    for (const char* name : removed) {
        dir.write(name, "partial");
    }
    for (const char* name : kept) {
        dir.write(name, "keep");
    }
    const auto running = [](long long pid) { return pid == 77; };
    EXPECT_EQ(ocr::remove_left_over_temp_files(dir.path(), running), 3);
    for (const char* name : removed) {
        EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    }
    for (const char* name : kept) {
        EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
    }
    EXPECT_EQ(ocr::remove_left_over_temp_files(dir / "missing", running), 0);
}
