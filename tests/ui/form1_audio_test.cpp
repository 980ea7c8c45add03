#include <QLabel>
#include <QPushButton>

#include "ui/mainwindow/form1.h"
#include "ui/widgets/list_controls.h"
#include "ui/widgets/picture_box.h"
#include "ui_test_support.h"
#include "wav_builder.h"

namespace zeva::test {
namespace {

// A bare Form1 built without Load, so the options dialog and start-up never run; each test calls
// LoadTrack and then ExtractChannels itself.
class Form1AudioTest : public UiTest {
  protected:
    Form1AudioTest() : form(zeva) {
        form.show();
        form.Picture8->hide();  // as start-up leaves it
    }
    // Writes the track and fills zeva.state with the header facts that the browser's selection
    // would otherwise have set.
    void Prepare(const WavBuilder& b) {
        const std::string path = programFolder.File("t.wav");
        const std::size_t offset = b.Write(path);
        zeva.state.TrackPath = path;
        zeva.state.BitsPerSample = static_cast<std::int16_t>(b.bits);
        // Any channel count other than 2 is stored as mono.
        zeva.state.Channels = b.channels == 2 ? 2 : 1;
        zeva.state.DataStart = static_cast<std::int32_t>(offset + 1);
        zeva.state.DataBytes = static_cast<std::int32_t>(b.DataBytes());
    }
    ui::Form1 form;
};

TEST_F(Form1AudioTest, AStereoTrackBringsItsThumbnailOverTheList) {
    WavBuilder b;
    // 64 stereo frames, left at 16384 (half of full scale) and right at 0, all on one point of the
    // figure.
    for (int i = 0; i < 64; ++i) b.samples.insert(b.samples.end(), {16384, 0});
    Prepare(b);
    form.LoadTrack(zeva.state.TrackPath);
    // A 181 x 181 thumbnail is drawn into Picture8; for stereo it replaces the file list in view.
    form.ExtractChannels(181, 181, form.Picture8);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(zeva.state.SampleCount, 64);
    // The progress text reaches 100% once the maximum has been computed.
    EXPECT_EQ(form.Label4->text().toStdString(), "Calcolo il massimo ...100% ");
    EXPECT_TRUE(form.Picture8->isVisible());
    EXPECT_TRUE(form.Label2->isVisible());
    EXPECT_FALSE(form.File1->isVisible());
    const QImage& image = form.Picture8->Image();
    EXPECT_EQ(image.size(), QSize(181, 181));
    EXPECT_EQ(image.pixelColor(49, 90), QColor(0, 0, 0));   // the point of left = half scale
    EXPECT_EQ(image.pixelColor(90, 9), QColor(255, 0, 0));  // the red square at 0.05 W
    EXPECT_EQ(image.pixelColor(120, 120), QColor(Qt::white));
}

TEST_F(Form1AudioTest, TheLoadersMessagesReachTheUser) {
    WavBuilder b;
    // Without a data chunk the loader refuses the file and reports why.
    b.withData = false;
    Prepare(b);
    // The buttons are disabled first, so the check below shows that a failed load enables them
    // again.
    form.SetCommandState("NO");
    form.LoadTrack(zeva.state.TrackPath);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Impossibile trovare il chunc data");
    EXPECT_EQ(messages[0].icon, ui::MsgIcon::Warning);
    EXPECT_TRUE(form.Command1->isEnabled());  // the buttons come back

    // Extraction after a failed load aborts with its own message and leaves the thumbnail hidden.
    form.ExtractChannels(181, 181, form.Picture8);
    EXPECT_EQ(form.Label4->text().toStdString(), "file non caricato ...statistica abortita....");
    EXPECT_FALSE(form.Picture8->isVisible());
}

TEST_F(Form1AudioTest, A24BitMonoTrackLeavesTheListInView) {
    WavBuilder b;
    b.bits = 24;
    b.channels = 1;
    b.samples = {1, -2, 3};
    Prepare(b);
    form.LoadTrack(zeva.state.TrackPath);
    form.ExtractChannels(181, 181, form.Picture8);
    EXPECT_EQ(zeva.state.SampleCount, 3);
    // ChannelSX holds the sign-extended 24-bit values in order, so index 1 is -2.
    EXPECT_EQ(zeva.state.ChannelSX[1], -2);
    EXPECT_FALSE(form.Picture8->isVisible());
}

}  // namespace
}  // namespace zeva::test
