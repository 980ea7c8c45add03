#include "render/image_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "core/state/file_write.h"

namespace zeva::render {

namespace {

bool SaveAs(const QImage& image, const std::string& path, const char* format, std::string* error) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, format)) {
        if (error) *error = "the picture could not be encoded";
        return false;
    }
    return ReplaceFileContents(
        path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), error);
}

}  // namespace

bool SaveBmp(const QImage& image, const std::string& path, std::string* error) {
    return SaveAs(image, path, "BMP", error);
}

bool SavePng(const QImage& image, const std::string& path, std::string* error) {
    return SaveAs(image, path, "PNG", error);
}

}  // namespace zeva::render
