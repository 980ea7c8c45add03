/*
 * Encodes the image as BMP into memory first. A null image or an encoding failure therefore
 * returns false before any file is touched. Only then are the bytes handed to ReplaceFileContents.
 */
#include "render/image_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "core/state/file_write.h"

namespace zeva::render {

bool SaveBmp(const QImage& image, const std::string& path, std::string* error) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "BMP")) {
        if (error) *error = "the picture could not be encoded";
        return false;
    }
    return ReplaceFileContents(
        path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), error);
}

}  // namespace zeva::render
