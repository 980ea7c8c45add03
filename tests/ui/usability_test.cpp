// What a new user meets: the window's size, texts that fit, message boxes, an unwritable program
// folder, new albums, and results identical to the core's.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <functional>

#include "core/road/track_road.h"
#include "core/stats/distribution_chart.h"
#include "ui/settings/options_dialog.h"
#include "ui/widgets/controls.h"
#include "ui/widgets/list_controls.h"
#include "ui/widgets/picture_box.h"
#include "ui_test_support.h"

namespace zeva::test {
namespace {

namespace fs = std::filesystem;
using UsabilityTest = StartedWindowTest;

// Runs one track through the window, then repeats the analysis on a separate Zeva object that
// shares the window's settings and root folder. Each label is then compared with what the core
// road returns, not with fixed strings.
TEST_F(UsabilityTest, TheWindowShowsWhatTheCoreRoadComputes) {
    const std::string album = Album("Album1");
    Track(3000, 30000).Write(album + "/01 Uno.wav");
    Start();
    form->Dir1->SetPath(album);
    form->File1->setCurrentRow(0);
    form->Command11->click();

    Zeva core;
    // The separate state gets its constants first. Settings and root folder are copied afterwards,
    // so both runs start from the same inputs.
    InitialiseConstants(core.state);
    core.settings = zeva.settings;
    core.state.RootFolder = zeva.state.RootFolder;
    core.state.TrackPath = album + "/01 Uno.wav";
    // AcceptTrack has to accept the file before RunTrackRoad runs. The assertion stops the test
    // here, because the comparisons below would mean nothing otherwise.
    ASSERT_TRUE(AcceptTrack(core.state, core.spectrum, core.state.TrackPath, ui::UserSeparators()).accepted);
    std::vector<std::string> statuses;
    TrackHooks hooks;
    // Every status text the road reports is collected. Only the last one is compared with Label1,
    // since that is the one the window should leave on screen.
    hooks.status = [&](std::string_view t) { statuses.emplace_back(t); };
    const TrackResult r = RunTrackRoad(core, "01 Uno.wav", hooks, ui::UserSeparators());

    EXPECT_EQ(Text(form->Label4), r.label4);
    EXPECT_EQ(Text(form->Label2), r.label2);
    // Label3 is checked against ReadHeaderSummary, computed on the core's own state for the same
    // path.
    EXPECT_EQ(Text(form->Label3),
              ReadHeaderSummary(core.state.TrackPath, core.state, core.spectrum, ui::UserSeparators()).text);
    ASSERT_EQ(form->ListaBuffa->count(), 1);
    EXPECT_EQ(form->ListaBuffa->item(0)->text().toStdString(), r.reportLine);
    // The report line must appear exactly once, both in the visible list and in zeva.ListaBuffa.
    EXPECT_EQ(zeva.ListaBuffa, std::vector<std::string>{r.reportLine});
    EXPECT_EQ(Text(form->Label1), statuses.back());
}

// Start(true) is the only difference from the test above. After it, selecting a file is enough to
// run the analysis, with no click on Command11, and the run must end with the finished status and
// all three buttons enabled.
TEST_F(UsabilityTest, AnAutomaticAnalysisEndsWithEveryButtonEnabled) {
    const std::string album = Album("Album1");
    Track(500, 1000).Write(album + "/a.wav");
    Start(true);
    form->Dir1->SetPath(album);
    form->File1->setCurrentRow(0);  // the selection starts the analysis
    EXPECT_EQ(Text(form->Label1), "...fatto...selezionare un file");
    EXPECT_TRUE(form->Command1->isEnabled());  // "90 dB"
    EXPECT_TRUE(form->Command10->isEnabled());
    EXPECT_TRUE(form->Command11->isEnabled());
}

TEST_F(UsabilityTest, NoCaptionIsClippedAndResultLinesStayWhole) {
    Start();
    // ClippedCaptions returns every caption that does not fit, so an empty vector means none. The
    // check is repeated with FlagSoloZEVA off and the layout reapplied, so both layouts are
    // covered.
    EXPECT_EQ(ClippedCaptions(form.get()), std::vector<std::string>{});
    zeva.settings.FlagSoloZEVA = kFalse;
    form->ApplyOptionsLayout();
    EXPECT_EQ(ClippedCaptions(form.get()), std::vector<std::string>{});

    // The options dialog gets the same check and is then closed through Command1. Its callback
    // ignores any text it is given.
    ui::Opzioni dialog(
        zeva.state, zeva.settings, zeva.programFolder, [](std::string_view) {}, form.get());
    dialog.Open();
    EXPECT_EQ(ClippedCaptions(&dialog), std::vector<std::string>{});
    dialog.Command1->click();

    // The results of a loud five-minute stereo track.
    form->Label4->setText(
        "MediaSX=-0,41  MediaDX=-0,38\r\npk__left=100,00% (32767)  pk_right=100,00% (32767)\r\n"
        "SX Supera il 70% per 601530 volte: pari a 13639,9 milli sec\r\n"
        "DX Supera il 70% per 598112 volte: pari a 13562,6 milli sec\r\n"
        "Slew_Rate minimo per ampli da 100 Watt/8ohm = 12,3 V/us\r\nRMS sx = 7,52 Vrms (100 Watt)\r\n"
        "RMS dx = 7,49 Vrms (100 Watt)\r\n");
    // A long multi-line result must still get a positive fitted pixel size. The cast assumes
    // Label4 is a ui::FitLabel.
    EXPECT_GT(static_cast<ui::FitLabel*>(form->Label4)->FittedPixelSize(), 0);
}

// Records where each text lands, in pixels, drawing it for real.
class MeasuringSurface : public render::ImageSurface {
  public:
    using ImageSurface::ImageSurface;
    // Keeps the scale so that Text can size each box's height. The base class still applies the
    // scale itself.
    void SetTextScale(double scale) override {
        scale_ = scale;
        ImageSurface::SetTextScale(scale);
    }
    void Text(double x, double y, std::string_view text) override {
        // Box height is the line height of the application font, multiplied by the scale set last.
        const double height = QFontMetricsF(QApplication::font()).height() * scale_;
        // Position and width are divided by 15 to give pixels. For example, a text at x=1500 with
        // width 300 gives a box from 100 that is 20 wide. The base then draws the text, so the
        // image is real.
        boxes.push_back({QRectF(x / 15, y / 15, TextWidth(text) / 15, height), std::string(text)});
        ImageSurface::Text(x, y, text);
    }
    struct Box {
        QRectF rect;
        std::string text;
    };
    // Every text drawn, in drawing order, with its box in pixels.
    std::vector<Box> boxes;

  private:
    double scale_ = 1;
};

// Builds an analysis state by hand, with no file, and draws the distribution chart into a small
// image. Every text box must end inside the image width and must not overlap any other.
TEST_F(UsabilityTest, TheChartOfALoudStereoTrackHasNoOverlappingTexts) {
    AnalysisState s;
    Settings o;
    s.Channels = 2;
    s.BitsPerSample = 16;
    s.SampleCount = 13230000;  // five minutes, every sample at full scale
    s.ChannelSX.Assign(static_cast<std::size_t>(s.SampleCount));
    s.ChannelDX.Assign(static_cast<std::size_t>(s.SampleCount));
    // The samples alternate between +32767 and -32767, so both channels are at full scale on every
    // sample.
    for (std::size_t i = 0; i < s.ChannelSX.size(); ++i)
        s.ChannelSX[i] = s.ChannelDX[i] = i % 2 ? 32767 : -32767;
    s.PeakSX = s.PeakDX = s.PeakMax = 32767;
    // All samples are put in slot 7 of both CountSX and CountDX.
    s.CountSX[7] = s.CountDX[7] = s.SampleCount;
    QImage image(197, 257, QImage::Format_RGB32);
    MeasuringSurface chart(image, Qt::white, QApplication::font());
    ASSERT_GT(DisegnaDistribuzione(chart, s, o, Progress{}, kItalian), 0);
    // At least 18 texts are required, so the overlap check below has something to compare.
    ASSERT_GE(chart.boxes.size(), 18u);
    for (std::size_t i = 0; i < chart.boxes.size(); ++i) {
        const auto& a = chart.boxes[i];
        EXPECT_LE(a.rect.right(), image.width()) << a.text;
        for (std::size_t j = i + 1; j < chart.boxes.size(); ++j) {
            const auto& b = chart.boxes[j];
            // Empty texts draw nothing, so pairs that include one are skipped.
            if (a.text.empty() || b.text.empty()) continue;
            // j starts at i+1, so each pair of boxes is tested once.
            EXPECT_FALSE(a.rect.intersects(b.rect)) << "'" << a.text << "' and '" << b.text << "'";
        }
    }
}

TEST_F(UsabilityTest, AMessageBoxOpensCentredOnItsWindow) {
    Start();
    // The window is moved away from the origin first. A box left at a default position would then
    // fail the check.
    form->move(200, 150);
    const auto box = ui::MakeMessageBox(
        {"Formato sconosciuto", "ZEVA", ui::MsgIcon::Warning, ui::MsgButtons::Ok}, form.get());
    const QPoint centre = box->frameGeometry().center();
    const QPoint wanted = form->frameGeometry().center();
    // The two centres may differ by at most 2 pixels of Manhattan distance, to allow for rounding
    // with odd sizes.
    EXPECT_LE((centre - wanted).manhattanLength(), 2);
}

TEST_F(UsabilityTest, AProgramFolderThatCannotBeMadeIsNamedAndTheProgramGoesOn) {
    // A plain file named "file" makes "file/ZEVA" impossible to create, because no directory can
    // exist below a regular file.
    WriteAll(programFolder.File("file"), "x");
    const std::string nowhere = programFolder.File("file/ZEVA");  // under a file: nobody can create it
    ui::SetProgramFolder(nowhere);
    Start();
    ASSERT_FALSE(messages.empty());
    // rfind(..., 0) == 0 checks that the message starts with the cd_da_analizzare path under the
    // folder that could not be made.
    EXPECT_EQ(
        messages[0].text.rfind("Impossibile creare la cartella " + nowhere + "/cd_da_analizzare\r\n", 0), 0u)
        << messages[0].text;
    EXPECT_EQ(messages[0].icon, ui::MsgIcon::Warning);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(UsabilityTest, AnAlbumCopiedInWhileTheProgramRunsAppears) {
    Start();
    // The folder list must open on the root folder, because the new album is created there.
    ASSERT_EQ(form->Dir1->Path(), zeva.state.RootFolder);
    auto listed = [&](const QString& name) {
        for (int i = 0; i < form->Dir1->count(); ++i)
            if (form->Dir1->item(i)->text().trimmed() == name) return true;
        return false;
    };
    EXPECT_FALSE(listed("Nuovo album"));
    fs::create_directory(fs::path(zeva.state.RootFolder) / "Nuovo album");
    // The test never asks for a refresh. QTRY_VERIFY_WITH_TIMEOUT processes events for up to 5000
    // ms until the entry appears, and after the removal until it is gone.
    QTRY_VERIFY_WITH_TIMEOUT(listed("Nuovo album"), 5000);
    fs::remove(fs::path(zeva.state.RootFolder) / "Nuovo album");
    QTRY_VERIFY_WITH_TIMEOUT(!listed("Nuovo album"), 5000);
}

}  // namespace
}  // namespace zeva::test
