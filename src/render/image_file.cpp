#include "render/image_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "core/state/file_write.h"

namespace zeva::render {

namespace {

bool SaveAs(const QImage& image, const std::string& path, const char* format) {
    if (image.isNull()) return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format)) return false;
    return ReplaceFileContents(path,
                               std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace

bool SaveBmp(const QImage& image, const std::string& path) {
    return SaveAs(image, path, "BMP");
}

bool SavePng(const QImage& image, const std::string& path) {
    return SaveAs(image, path, "PNG");
}

}  // namespace zeva::render
