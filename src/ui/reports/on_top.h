#pragma once

#include <string_view>

class QWidget;

namespace zeva::ui {

// Mode "TOP" puts the window into the topmost band; any other mode takes it out of the band and
// to the bottom of the z-order. The window keeps its place and size and is not activated.
void OnTop(QWidget* window, std::string_view mode);

}  // namespace zeva::ui
