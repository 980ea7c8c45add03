/*
 * Writes the comparison's files into a folder. For each analysed side it draws a distribution
 * chart, then spectra and residual pictures when the match is valid, then the HTML page. The index
 * writer produces index.html. Every failed write is added to `failures` as "path: reason" and the
 * work goes on, so later files are still written.
 */
#include "render/compare_pictures.h"

#include <QGuiApplication>
#include <QImage>

#include "core/compare/compare_page.h"
#include "core/state/file_write.h"
#include "core/stats/distribution_chart.h"
#include "render/image_file.h"
#include "render/image_surface.h"

namespace zeva::render {

namespace {

void Save(const QImage& image, const std::string& path, std::vector<std::string>& failures) {
    std::string why;
    if (!SavePng(image, path, &why)) failures.push_back(path + ": " + why);
}

// A picture drawn by `draw` on a white image of w × h pixels.
template <class Draw>
QImage Drawn(int w, int h, Draw draw) {
    // Every picture starts as a white RGB32 image of w × h pixels. ImageSurface draws on it in
    // twips, using the application font for texts.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    ImageSurface surface(image, Qt::white, QGuiApplication::font());
    draw(surface);
    return image;
}

}  // namespace

void WriteComparisonPage(const std::string& dir, int index, const ComparedPair& p,
                         std::pair<CompareSide, CompareSide>& sides, const Settings& settings,
                         std::vector<std::string>& failures, Language language) {
    // PageFilesOf(index) gives the names of this pair's files.
    const PageFiles files = PageFilesOf(index);
    for (auto [side, name] :
         {std::pair{&sides.first, files.chartA}, std::pair{&sides.second, files.chartB}}) {
        // A side that was not analysed gets no chart, but the page is still written.
        if (!side->analysed) continue;
        int height = 0;
        const QImage chart = Drawn(Px(kChartWidthTwips), Px(kChartHeightTwips), [&](Surface& s) {
            height = DisegnaDistribuzione(s, side->state, settings, {}, WordsOf(language).separators);
        });
        // The chart is drawn at full height and cropped to the height that DisegnaDistribuzione
        // returns, in twips. For example, 3000 twips keeps 200 rows. A height of 0 saves nothing.
        if (height > 0) Save(chart.copy(0, 0, chart.width(), Px(height)), dir + "/" + name, failures);
    }
    const Match& m = p.comparison.match;
    // Both the spectra and the residual pictures depend on a valid match. Without one, the page is
    // written alone.
    if (m.valid) {
        Save(Drawn(kSpectraWidth, kSpectraHeight, [&](Surface& s) { DrawSpectra(s, m, language); }),
             dir + "/" + files.spectra, failures);
        Save(Drawn(kResidualWidth, kResidualHeight, [&](Surface& s) { DrawResidual(s, m, language); }),
             dir + "/" + files.residual, failures);
    }
    // The page is written even when some pictures failed. Its own failure is recorded like theirs.
    std::string why;
    if (!ReplaceFileContents(dir + "/" + files.page, ComparisonPage(p, files, language), &why))
        failures.push_back(dir + "/" + files.page + ": " + why);
}

void WriteComparisonIndex(const std::string& dir, const std::vector<ComparedPair>& pairs,
                          const AlbumSummary* album, std::vector<std::string>& failures, Language language) {
    std::string why;
    if (!ReplaceFileContents(dir + "/index.html", IndexPage(pairs, album, language), &why))
        failures.push_back(dir + "/index.html: " + why);
}

}  // namespace zeva::render
