#include "ui/compare/compare_dialog.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QUrl>
#include <filesystem>

#include "core/audio/track_formats.h"
#include "core/compare/album_compare.h"
#include "core/compare/compare_text.h"
#include "render/compare_pictures.h"

namespace zeva::ui {

CompareDialog::CompareDialog(const Settings& settings, const std::string& pageFolder, QWidget* parent)
    : QDialog(parent), settings_(settings), pageFolder_(pageFolder) {
    setWindowTitle("Confronta");
    auto* grid = new QGridLayout(this);
    PathA = new QLineEdit(this);
    PathB = new QLineEdit(this);
    int row = 0;
    for (auto [label, edit] : {std::pair{"A:", PathA}, std::pair{"B:", PathB}}) {
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(edit, row, 1);
        auto* track = new QPushButton("Traccia...", this);
        auto* folder = new QPushButton("Cartella...", this);
        grid->addWidget(track, row, 2);
        grid->addWidget(folder, row, 3);
        connect(track, &QPushButton::clicked, this, [this, e = edit] { Choose(e, false); });
        connect(folder, &QPushButton::clicked, this, [this, e = edit] { Choose(e, true); });
        ++row;
    }
    Testo = new QPlainTextEdit(this);
    Testo->setReadOnly(true);
    Testo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Testo->setFont(QFont("Monospace"));
    grid->addWidget(Testo, row++, 0, 1, 4);
    Confronta = new QPushButton("Confronta", this);
    ApriPagina = new QPushButton("Apri la pagina", this);
    ApriPagina->setEnabled(false);
    grid->addWidget(Confronta, row, 2);
    grid->addWidget(ApriPagina, row, 3);
    connect(Confronta, &QPushButton::clicked, this, &CompareDialog::Run);
    connect(ApriPagina, &QPushButton::clicked, this, [this] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(pageFolder_ + "/index.html")));
    });
    resize(760, 480);
}

CompareDialog::~CompareDialog() {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
}

namespace {

constexpr Language kLanguage = Language::Italian;  // the window's texts

// The file dialog's filter: every track extension, in lower and upper case ("*.flac *.FLAC ...").
QString TrackFilter() {
    QStringList patterns;
    for (const std::string& e : TrackExtensions()) {
        const QString lower = "*" + QString::fromStdString(e);
        patterns << lower << lower.toUpper();
    }
    return "Tracce (" + patterns.join(' ') + ")";
}

}  // namespace

void CompareDialog::Choose(QLineEdit* into, bool folder) {
    const QString start = into->text().isEmpty() ? QDir::homePath() : into->text();
    const QString chosen = folder ? QFileDialog::getExistingDirectory(this, "Cartella", start)
                                  : QFileDialog::getOpenFileName(this, "Traccia", start, TrackFilter());
    if (!chosen.isEmpty()) into->setText(chosen);
}

void CompareDialog::Append(const QString& text) {
    Testo->appendPlainText(text);
}

void CompareDialog::Run() {
    if (running_) return;
    if (worker_.joinable()) worker_.join();
    Testo->clear();
    ApriPagina->setEnabled(false);
    auto plan = std::make_shared<ComparePlan>(PlanComparison(
        PathA->text().trimmed().toStdString(), PathB->text().trimmed().toStdString(), {}, kLanguage));
    if (!plan->error.empty()) {
        Append(QString::fromStdString(plan->error));
        emit Finished();
        return;
    }
    running_ = true;
    Confronta->setEnabled(false);
    std::error_code ec;
    std::filesystem::create_directories(pageFolder_, ec);
    // The comparison runs beside the window; each pair's text comes back through the event loop.
    worker_ = std::thread([this, plan] {
        std::vector<std::string> failures;
        auto post = [this](std::string text) {
            QMetaObject::invokeMethod(this, [this, t = QString::fromStdString(text)] { Append(t); });
        };
        const AlbumSummary album = CompareAll(
            *plan, settings_,
            [&](int index, const ComparedPair& p, std::pair<CompareSide, CompareSide>& sides) {
                post(PairTable(p, kLanguage));
                if (!p.Missing())
                    render::WriteComparisonPage(pageFolder_, index, p, sides, settings_, failures, kLanguage);
            },
            &stop_);
        if (plan->albums) post(AlbumTable(album, kLanguage));
        render::WriteComparisonIndex(pageFolder_, plan->pairs, plan->albums ? &album : nullptr, failures,
                                     kLanguage);
        for (const std::string& f : failures) post("Non scritto: " + f);
        QMetaObject::invokeMethod(this, [this, ok = failures.empty()] {
            running_ = false;
            Confronta->setEnabled(true);
            ApriPagina->setEnabled(ok);
            emit Finished();
        });
    });
}

}  // namespace zeva::ui
