#pragma once
// Pictures saved as BMP files, whole or not at all.

#include <string>

class QImage;

namespace zeva::render {

// Writes the image as a BMP file at path, replacing an earlier file whole (through a temporary file
// in the same folder): a failed save leaves the earlier file as it was. False on failure, with the
// reason in `error` when given.
bool SaveBmp(const QImage& image, const std::string& path, std::string* error = nullptr);

}  // namespace zeva::render
