#include "ocr/png_runs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <span>
#include <stdexcept>

namespace ocr {
namespace {

constexpr std::uint32_t ADLER_MOD = 65521;

// The chunk CRC, a byte at a time: the run-coded data is some tens of kilobytes a poll.
std::uint32_t crc32(const std::uint8_t* data, std::size_t n) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t b = 0; b < 256; ++b) {
            std::uint32_t c = b;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[b] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

std::uint32_t reverse_bits(std::uint32_t code, int length) {
    std::uint32_t r = 0;
    for (int i = 0; i < length; ++i) {
        r = (r << 1) | ((code >> i) & 1);
    }
    return r;
}

// The fixed literal/length code of deflate, bit-reversed for LSB-first output.
struct FixedCode {
    std::array<std::uint16_t, 288> code{};
    std::array<std::uint8_t, 288> bits{};
    // For match lengths 3..258: symbol, extra bits and their value.
    std::array<std::uint16_t, 259> length_symbol{};
    std::array<std::uint8_t, 259> length_extra_bits{};
    std::array<std::uint8_t, 259> length_extra{};

    FixedCode() {
        for (int s = 0; s < 288; ++s) {
            int len;
            std::uint32_t c;
            if (s < 144) {
                len = 8;
                c = 0x30 + s;
            } else if (s < 256) {
                len = 9;
                c = 0x190 + (s - 144);
            } else if (s < 280) {
                len = 7;
                c = s - 256;
            } else {
                len = 8;
                c = 0xC0 + (s - 280);
            }
            code[s] = static_cast<std::uint16_t>(reverse_bits(c, len));
            bits[s] = static_cast<std::uint8_t>(len);
        }
        static constexpr int base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                         31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr int extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                          2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        for (int i = 0; i < 29; ++i) {
            const int last = i == 28 ? 258 : base[i + 1] - 1;
            for (int length = base[i]; length <= last && length <= 258; ++length) {
                length_symbol[length] = static_cast<std::uint16_t>(257 + i);
                length_extra_bits[length] = static_cast<std::uint8_t>(extra[i]);
                length_extra[length] = static_cast<std::uint8_t>(length - base[i]);
            }
        }
    }
};

// Bits LSB first, appended to `out` eight bytes at a time; finish() trims `out` to what was
// written. Nothing else may append to `out` in between.
class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out), pos_(out.size()) {}
    void put(std::uint32_t value, int bits) { // bits <= 32
        acc_ |= static_cast<std::uint64_t>(value) << count_;
        count_ += bits;
        if (count_ >= 32) {
            if (pos_ + 8 > out_.size()) {
                out_.resize(2 * out_.size() + 4096);
            }
            std::memcpy(out_.data() + pos_, &acc_, 8);
            pos_ += 4;
            acc_ >>= 32;
            count_ -= 32;
        }
    }
    // Pads to a whole byte and trims `out`.
    void finish() {
        out_.resize(pos_ + 8);
        std::memcpy(out_.data() + pos_, &acc_, 8);
        out_.resize(pos_ + (count_ + 7) / 8);
        acc_ = 0;
        count_ = 0;
    }

private:
    std::vector<std::uint8_t>& out_;
    std::size_t pos_;
    std::uint64_t acc_ = 0;
    int count_ = 0;
};

// Deflate and Adler-32 of the PNG data stream, fed run by run.
class RunDeflater {
public:
    explicit RunDeflater(std::vector<std::uint8_t>& out) : bits_(out) {
        static const FixedCode fixed;
        code_ = &fixed;
        bits_.put(1, 1); // final block
        bits_.put(1, 2); // fixed codes
    }

    void run(std::uint8_t value, std::size_t n) {
        // Adler-32 over n copies of value.
        const std::uint64_t nn = n;
        s2_ = static_cast<std::uint32_t>((s2_ + nn * s1_ + value * (nn * (nn + 1) / 2)) % ADLER_MOD);
        s1_ = static_cast<std::uint32_t>((s1_ + nn * value) % ADLER_MOD);

        // A run continues the previous byte when it has the same value.
        std::size_t left = n;
        if (!have_last_ || last_ != value) {
            literal(value);
            --left;
        }
        while (left >= 3) {
            const std::size_t length = left > 258 ? 258 : left;
            match(static_cast<int>(length));
            left -= length;
        }
        while (left > 0) {
            literal(value);
            --left;
        }
        last_ = value;
        have_last_ = true;
    }

    std::uint32_t finish() {
        symbol(256);
        bits_.finish();
        return (s2_ << 16) | s1_;
    }

private:
    void symbol(int s) { bits_.put(code_->code[s], code_->bits[s]); }
    void literal(std::uint8_t v) { symbol(v); }
    // A match of `length` (3..258) at distance 1: the byte before, repeated.
    void match(int length) {
        symbol(code_->length_symbol[length]);
        if (code_->length_extra_bits[length] > 0) {
            bits_.put(code_->length_extra[length], code_->length_extra_bits[length]);
        }
        bits_.put(0, 5); // distance code 0
    }

    BitWriter bits_;
    const FixedCode* code_;
    std::uint32_t s1_ = 1;
    std::uint32_t s2_ = 0;
    std::uint8_t last_ = 0;
    bool have_last_ = false;
};

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// Finishes the chunk whose length field starts at `start`.
void close_chunk(std::vector<std::uint8_t>& out, std::size_t start) {
    const std::uint32_t length = static_cast<std::uint32_t>(out.size() - start - 8);
    for (int i = 0; i < 4; ++i) {
        out[start + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    }
    put_u32(out, crc32(out.data() + start + 4, length + 4));
}

std::size_t open_chunk(std::vector<std::uint8_t>& out, const char* type) {
    const std::size_t start = out.size();
    put_u32(out, 0);
    out.insert(out.end(), type, type + 4);
    return start;
}

// Feeds the pixels of one row: white before each black run, the run, white after the last.
void row_runs(std::span<const BlackRun> runs, int width, RunDeflater& deflater) {
    int x = 0;
    for (const BlackRun& run : runs) {
        if (run.begin > x) {
            deflater.run(255, static_cast<std::size_t>(run.begin - x));
        }
        deflater.run(0, static_cast<std::size_t>(run.end - run.begin));
        x = run.end;
    }
    if (x < width) {
        deflater.run(255, static_cast<std::size_t>(width - x));
    }
}

} // namespace

void encode_png_runs(const RunImage& img, std::vector<std::uint8_t>& out) {
    const int width = img.width();
    const int height = img.height();
    if (width < 1 || height < 1) {
        throw std::invalid_argument("Cannot write an empty image");
    }
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.assign(std::begin(signature), std::end(signature));

    std::size_t chunk = open_chunk(out, "IHDR");
    put_u32(out, static_cast<std::uint32_t>(width));
    put_u32(out, static_cast<std::uint32_t>(height));
    out.insert(out.end(), {8, 0, 0, 0, 0}); // 8-bit gray, deflate, no interlace
    close_chunk(out, chunk);

    chunk = open_chunk(out, "IDAT");
    out.push_back(0x78); // zlib header: deflate, 32 KiB window
    out.push_back(0x01);
    RunDeflater deflater(out);
    for (int y = 0; y < height; ++y) {
        deflater.run(0, 1); // filter type: none
        row_runs(img.row(y), width, deflater);
    }
    put_u32(out, deflater.finish());
    close_chunk(out, chunk);

    chunk = open_chunk(out, "IEND");
    close_chunk(out, chunk);
}

} // namespace ocr
