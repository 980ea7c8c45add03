// The window on a high-density screen (2560 x 1600 at scale 2): every picture drawn at the device
// pixel ratio, and the figures saved at the sizes they have at scale 1.

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <cmath>
#include <filesystem>

#include "ui/settings/options_dialog.h"
#include "ui/widgets/list_controls.h"
#include "ui/widgets/picture_box.h"
#include "ui_test_support.h"

namespace zeva::test {
namespace {

using HiDpiTest = StartedWindowTest;

// A picture blown up from a bitmap of half the density is made of uniform 2 x 2 blocks; one drawn
// at the device pixel ratio has lines and text edges inside them.
int MixedBlocks(QWidget* w) {
    const QImage image = w->grab().toImage();
    int mixed = 0;
    for (int y = 0; y + 1 < image.height(); y += 2)
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb c = image.pixel(x, y);
            if (image.pixel(x + 1, y) != c || image.pixel(x, y + 1) != c || image.pixel(x + 1, y + 1) != c)
                ++mixed;
        }
    return mixed;
}

TEST_F(HiDpiTest, PicturesAreDrawnAtTheDevicePixelRatioAndFiguresKeepTheirSizes) {
    ASSERT_EQ(QApplication::primaryScreen()->devicePixelRatio(), 2.0);
    const std::string album = Album("Album1");
    WavBuilder b;
    for (int i = 0; i < 8192; ++i) {
        const auto l = static_cast<std::int32_t>(12000 * std::sin(2 * M_PI * 1000.0 * i / 44100));
        b.samples.insert(b.samples.end(), {l, l / 3});
    }
    b.Write(album + "/a.wav");
    form = std::make_unique<ui::Form1>(zeva);
    form->onOptionsShown = [](ui::Opzioni& d) {
        d.Check6->setChecked(false);  // the spectrum too
        d.Check4->setChecked(false);  // on request
        d.Check1->setChecked(true);   // and the chart's figure
        d.Command1->click();
    };
    ASSERT_TRUE(form->Load());
    form->show();
    form->Dir1->SetPath(album);
    form->File1->setCurrentRow(0);
    form->Command11->click();
    form->Command10->click();

    for (ui::PictureBox* p : {form->Picture1, form->Picture2, form->Picture8, form->ScopeFFT}) {
        SCOPED_TRACE(p == form->Picture1   ? "waveform"
                     : p == form->Picture2 ? "chart"
                     : p == form->Picture8 ? "Lissajous"
                                           : "spectrum");
        ASSERT_TRUE(p->isVisible());
        EXPECT_GT(MixedBlocks(p), 20);
    }

    // The Lissajous dots are the screen's own pixels, not the picture's blown up into 2 x 2 blocks.
    const QImage lissajous = form->Picture8->grab().toImage();
    int inked = 0, solid = 0;
    for (int y = 0; y + 1 < lissajous.height(); y += 2)
        for (int x = 0; x + 1 < lissajous.width(); x += 2) {
            int dark = 0;
            for (const QPoint p : {QPoint(x, y), QPoint(x + 1, y), QPoint(x, y + 1), QPoint(x + 1, y + 1)})
                dark += qGray(lissajous.pixel(p)) < 64;
            inked += dark > 0;
            solid += dark == 4;
        }
    EXPECT_GT(inked, 50);
    EXPECT_LT(solid * 4, inked);

    // The figures beside the track have the sizes of scale 1.
    EXPECT_EQ(QImage(QString::fromStdString(album + "/a.bmp")).size(), form->size());
    EXPECT_EQ(QImage(QString::fromStdString(album + "/a_L.bmp")).size(), QSize(500, 500));
    EXPECT_EQ(QImage(QString::fromStdString(album + "/a_B.bmp")).size(), form->Picture2->size());
}

}  // namespace
}  // namespace zeva::test
