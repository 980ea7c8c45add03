#include "ui_test_support.h"

namespace zeva::test {

UiTest::UiTest() {
    ui::SetProgramFolder(programFolder.Str());
    ui::SetMessageHandler([this](const ui::MessageRequest& r) {
        messages.push_back(r);
        return answer;
    });
}

UiTest::~UiTest() {
    ui::SetMessageHandler({});
    ui::SetProgramFolder("");
}

}  // namespace zeva::test
