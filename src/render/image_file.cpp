#include "render/image_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "core/state/file_write.h"

namespace zeva::render {

bool SaveBmp(const QImage& image, const std::string& path) {
    if (image.isNull()) return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP")) return false;
    return ReplaceFileContents(path,
                               std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace zeva::render
