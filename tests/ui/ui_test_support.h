#pragma once
// What every window test needs: a temporary program folder and recorded message boxes.

#include <gtest/gtest.h>

#include <QLabel>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/road/zeva.h"
#include "temp_dir.h"
#include "ui/mainwindow/form1.h"
#include "ui/widgets/ui_services.h"
#include "wav_builder.h"

namespace zeva::test {

class UiTest : public ::testing::Test {
  protected:
    UiTest();
    ~UiTest() override;

    // Every message box shown, by its text; answered with `answer`.
    std::vector<ui::MessageRequest> messages;
    ui::MsgAnswer answer = ui::MsgAnswer::Ok;

    TempDir programFolder;
    Zeva zeva;
};

// The captions of a window's visible controls that do not fit them.
std::vector<std::string> ClippedCaptions(QWidget* window);

// The program started as a user starts it, with album folders made by the test and a trash of
// its own.
class StartedWindowTest : public UiTest {
  protected:
    StartedWindowTest();
    ~StartedWindowTest() override;

    // Starts the window, leaving the options dialog with "Continua"; in automatic mode a selection
    // starts the analysis.
    void Start(bool automatic = false);
    std::string Album(const std::string& name);
    // A track whose samples go 0, peak, 0, -peak/2 in turn.
    static WavBuilder Track(std::uint32_t frames, std::int32_t peak, std::uint16_t channels = 2);
    std::string Report();
    static std::string Text(QLabel* l);

    std::optional<TempDir> trash;
    std::unique_ptr<ui::Form1> form;
};

}  // namespace zeva::test
