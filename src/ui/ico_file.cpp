/*
 * Builds a complete icon file in memory and then saves it in one step. All images are encoded
 * first, because the directory at the front states the size and offset of each PNG, and those are
 * known only after encoding. Saving starts once the bytes are complete, so an image that is
 * refused or cannot be encoded leaves the disk untouched.
 */
#include "ui/ico_file.h"

#include <stdexcept>

#include <QBuffer>
#include <QSaveFile>
#include <QString>

#include "config/paths.h"

namespace ui {

namespace {

// Low byte first, as the icon format requires: 258 (0x0102) is written as 02 01. Higher bits are
// dropped.
void put_u16(QByteArray& out, int value) {
    out.append(static_cast<char>(value & 0xff));
    out.append(static_cast<char>((value >> 8) & 0xff));
}

void put_u32(QByteArray& out, qint64 value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.append(static_cast<char>((value >> shift) & 0xff));
    }
}

QByteArray png_bytes(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Converting to ARGB32 makes the pixels agree with the 32 bits per pixel that each directory
    // entry states.
    if (!image.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG")) {
        throw std::runtime_error("could not encode an icon image as PNG");
    }
    return png;
}

} // namespace

QByteArray ico_bytes(const std::vector<QImage>& images) {
    constexpr int HEADER_SIZE = 6;
    constexpr int ENTRY_SIZE = 16;
    std::vector<QByteArray> pngs;
    for (const QImage& image : images) {
        if (image.isNull() || image.width() > 256 || image.height() > 256) {
            throw std::runtime_error("icon images must be between 1 x 1 and 256 x 256 pixels");
        }
        pngs.push_back(png_bytes(image));
    }
    QByteArray out;
    put_u16(out, 0);                               // reserved
    put_u16(out, 1);                               // type: icon
    put_u16(out, static_cast<int>(images.size())); // number of images
    // The image data starts right after the directory. With two images that is 6 + 16 * 2 = 38; if
    // the first PNG has 1000 bytes, the second starts at 1038.
    qint64 offset = HEADER_SIZE + ENTRY_SIZE * static_cast<qint64>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const QImage& image = images[i];
        out.append(static_cast<char>(image.width() == 256 ? 0 : image.width())); // 0 stands for 256
        out.append(static_cast<char>(image.height() == 256 ? 0 : image.height()));
        out.append(char(0)); // no colour table
        out.append(char(0)); // reserved
        put_u16(out, 1);     // colour planes
        put_u16(out, 32);    // bits per pixel
        put_u32(out, pngs[i].size());
        put_u32(out, offset);
        offset += pngs[i].size();
    }
    // The order must match the entries and nothing may come between the images, or the offsets
    // written above would point to the wrong bytes.
    for (const QByteArray& png : pngs) {
        out.append(png);
    }
    return out;
}

void write_ico(const std::filesystem::path& path, const std::vector<QImage>& images) {
    const QByteArray bytes = ico_bytes(images);
    QSaveFile file(QString::fromStdU16String(path.u16string()));
    if (!file.open(QIODevice::WriteOnly)) {
        throw std::runtime_error("could not open " + config::path_to_utf8(path) +
                                 " for writing: " + file.errorString().toStdString());
    }
    // A short write skips commit(), and the QSaveFile then discards its temporary file when it is
    // destroyed, so an existing icon stays as it was.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error("could not write " + config::path_to_utf8(path) + ": " +
                                 file.errorString().toStdString());
    }
}

} // namespace ui
