/*
 * Converts between image files and PixelImage, whose pixels are 0xFFRRGGBB row by row. Loading
 * reads any format QImageReader knows, rejects sides over the size limit and flattens the picture
 * onto opaque black. Saving drops the alpha byte, encodes PNG in memory and hands the bytes to
 * WriteFileAtomically.
 */
#include "gfx/image_io.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QString>

#include "common/paths.h"

namespace tessaly {

namespace {

constexpr int kSizeLimit = 0xFFFF;

QString toQString(const std::filesystem::path& path) {
    // path.string() is read as UTF-8 by QString::fromStdString.
    return QString::fromStdString(path.string());
}

}  // namespace

std::optional<PixelImage> LoadImageFile(const std::filesystem::path& path, std::string* error) {
    QImageReader reader(toQString(path));
    QImage read = reader.read();
    if (read.isNull()) {
        // The error text is written only when the caller passes somewhere to put it.
        if (error != nullptr) *error = reader.errorString().toStdString();
        return std::nullopt;
    }
    if (read.width() > kSizeLimit || read.height() > kSizeLimit) {
        if (error != nullptr) *error = "image larger than 65535 pixels";
        return std::nullopt;
    }
    QImage opaque(read.size(), QImage::Format_RGB32);
    // Painting onto black flattens transparency: a fully transparent pixel loads as black.
    opaque.fill(Qt::black);
    {
        QPainter painter(&opaque);
        painter.drawImage(0, 0, read);
    }
    PixelImage image;
    image.width = opaque.width();
    image.height = opaque.height();
    image.pixels.reserve(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(opaque.constScanLine(y));
        for (int x = 0; x < image.width; ++x) image.pixels.push_back(0xFF000000u | (line[x] & 0x00FFFFFFu));
    }
    return image;
}

bool SavePng(const PixelImage& image, const std::filesystem::path& path) {
    // An empty size, or a pixel count that is not width × height, is refused before anything is
    // encoded.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        return false;
    QImage out(image.width, image.height, QImage::Format_RGB32);
    for (int y = 0; y < image.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < image.width; ++x)
            line[x] = 0xFF000000u | (image.pixels[static_cast<std::size_t>(y) * image.width + x] & 0x00FFFFFFu);
    }
    // Encoded in memory and written as every local file is: whole or not at all.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    if (!buffer.open(QIODevice::WriteOnly) || !out.save(&buffer, "PNG")) return false;
    return WriteFileAtomically(path, encoded.constData(), static_cast<std::size_t>(encoded.size()));
}

}  // namespace tessaly
