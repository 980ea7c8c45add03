#pragma once
// What every window test needs: a temporary program folder and recorded message boxes.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "widgets/ui_services.h"
#include "mainwindow/zeva.h"
#include "temp_dir.h"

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

}  // namespace zeva::test
