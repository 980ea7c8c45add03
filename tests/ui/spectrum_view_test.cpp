// The spectrum as the window shows it: the image of the column-by-column drawing against every line
// in turn, "&FFT" on a short track, the read-out under the mouse and the range button.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>

#include "core/spectrum/spectrum_plot.h"
#include "ui/settings/options_dialog.h"
#include "ui/widgets/list_controls.h"
#include "ui/widgets/picture_box.h"
#include "ui_test_support.h"

namespace zeva::test {
namespace {

using SpectrumViewTest = StartedWindowTest;

// A noisy spectrum of 2^bits points with a few strong lines.
void RandomSpectrum(SpectrumState& sp, int bits) {
    std::mt19937 gen(7);
    std::exponential_distribution<float> level(1.0f);
    const std::size_t bins = std::size_t{1} << (bits - 1);
    sp.ModuloSpettro.Assign(bins);
    for (std::size_t k = 1; k + 1 < bins; ++k)
        sp.ModuloSpettro[k] = level(gen) / (1 + static_cast<float>(k) / 1000);
    sp.ModuloSpettro[bins / 7] = 50;
    sp.Risoluzione = 44100.0 / static_cast<double>(bins * 2);
}

QImage Plot(SpectrumState& sp, const Settings& o, bool lineByLine) {
    QImage image(671, 125, QImage::Format_RGB32);
    {
        render::ImageSurface surface(image, QColor(240, 240, 240), QApplication::font());
        AnalysisState s;
        EXPECT_EQ(MostraSpettro(surface, sp, o, s, "fmin=0.0421Hz", Progress{}, lineByLine),
                  PlotOutcome::Drawn);
    }
    return image;
}

TEST_F(SpectrumViewTest, DrawingOneLinePerColumnGivesTheImageOfEveryLine) {
    for (int bits : {16, 20}) {
        for (Flag music : {kFalse, kTrue}) {
            SCOPED_TRACE(std::to_string(bits) + (music ? " music" : ""));
            SpectrumState sp;
            Settings o;
            o.Flag_Musica = music;
            RandomSpectrum(sp, bits);
            const QImage fast = Plot(sp, o, false);
            const QImage every = Plot(sp, o, true);
            EXPECT_TRUE(fast == every);
            // Something was drawn: the spectrum's blue is there.
            EXPECT_NE(fast.pixelColor(300, 120), QColor(240, 240, 240));
        }
    }
}

TEST_F(SpectrumViewTest, FftOnAShortTrackDrawsTheSpectrumAndReadsTheFrequency) {
    const std::string album = Album("Album1");
    WavBuilder b;
    for (int i = 0; i < 8192; ++i) {
        const auto v = static_cast<std::int32_t>(12000 * std::sin(2 * M_PI * 1000.0 * i / 44100));
        b.samples.insert(b.samples.end(), {v, v / 2});
    }
    b.Write(album + "/sine.wav");
    b.Write(album + "/tone.wav");
    form = std::make_unique<ui::Form1>(zeva);
    form->onOptionsShown = [](ui::Opzioni& d) {
        d.Check6->setChecked(false);  // the spectrum too...
        d.Check4->setChecked(false);  // ...on request
        d.Command1->click();
    };
    ASSERT_TRUE(form->Load());
    form->show();
    form->Dir1->SetPath(album);
    form->File1->setCurrentRow(0);
    form->Command11->click();
    messages.clear();
    ASSERT_TRUE(form->Command10->isVisible());
    ASSERT_TRUE(form->Command10->isEnabled());
    const QImage blank = form->ScopeFFT->Image().copy();
    form->Command10->click();

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, " fatto...(FFT singola)");
    EXPECT_FALSE(form->ScopeFFT->Image() == blank);
    EXPECT_EQ(Text(form->Label1), "...fatto...selezionare un file");
    EXPECT_FALSE(form->Command11->isEnabled());  // the track must be read again
    EXPECT_TRUE(form->Command10->isEnabled());   // "SI" after the run
    EXPECT_TRUE(form->Command1->isEnabled());
    EXPECT_EQ(zeva.state.ChannelSX.size(), 8192u);  // kept: the memory holds them beside the spectrum
    // The provenance was taken beside the spectrum, and the window has it.
    messages.clear();
    form->MenuProvenienza->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text.rfind("sine.wav\r\n\r\n", 0), 0u) << messages[0].text;

    // The read-out follows the mouse: the left and the right edge.
    const int w = form->ScopeFFT->width();
    for (auto [x, text] : {std::pair{0, "freq = 2.00 Hz"}, std::pair{w, "freq = 20000.00 Hz"}}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 10), form->ScopeFFT->mapToGlobal(QPointF(x, 10)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(form->ScopeFFT, &move);
        EXPECT_EQ(form->windowTitle().toStdString(), text);
    }

    // Five clicks on the range button.
    for (int i = 0; i < 5; ++i) form->Command1->click();
    EXPECT_EQ(form->Command1->text().toStdString(), "150 dB");
    EXPECT_EQ(zeva.spectrum.RangeDB, 150);

    // A second "&FFT" without reading the track again draws from the channels kept.
    messages.clear();
    form->Command10->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, " fatto...(FFT singola)");

    // Where the memory cannot hold the channels beside the spectrum they go, and a second "&FFT"
    // has nothing to draw.
    form->availableMemory = [] { return std::optional<std::uint64_t>(40000); };
    form->Command10->click();
    EXPECT_EQ(zeva.state.ChannelSX.size(), 2u);
    form->availableMemory = nullptr;
    messages.clear();
    form->Command10->click();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "Sub MostraSpettro: Max=0 errore....");
    EXPECT_EQ(messages[0].icon, ui::MsgIcon::Warning);

    // Another track analysed without its spectrum: the range button has no spectrum to draw, and
    // the first track's is not drawn under its name.
    form->File1->setCurrentRow(1);
    form->Command11->click();
    form->Command10->click();
    ASSERT_TRUE(zeva.spectrum.Colonne.ready);
    form->File1->setCurrentRow(0);
    form->Command11->click();
    const QImage without = form->ScopeFFT->Image().copy();
    form->Command1->click();
    EXPECT_TRUE(form->ScopeFFT->Image() == without);
}

TEST_F(SpectrumViewTest, AutomaticModeGoesOnToTheSpectrum) {
    const std::string album = Album("Album1");
    Track(3000, 20000).Write(album + "/a.wav");
    WriteAll(programFolder.File("ZEVA.ini"), "[Options]\r\nFlagSoloZEVA=0\r\nFlag_FaiTutto=-1\r\n");
    form = std::make_unique<ui::Form1>(zeva);
    form->onOptionsShown = [](ui::Opzioni& d) { d.Command1->click(); };
    ASSERT_TRUE(form->Load());
    form->show();
    form->Dir1->SetPath(album);
    form->File1->setCurrentRow(0);
    EXPECT_EQ(zeva.state.ChannelSX.size(), 3000u);  // the spectrum ran and kept the channels
    EXPECT_NE(zeva.spectrum.RiferimentoDB, 0);
    EXPECT_TRUE(form->Command10->isEnabled());
    EXPECT_TRUE(form->Command11->isEnabled());
    EXPECT_EQ(Text(form->Label1), "...fatto...selezionare un file");
}

}  // namespace
}  // namespace zeva::test
