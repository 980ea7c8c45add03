/*
 * A dialog that compares two paths, each chosen as a track or a folder, on a worker thread. Run
 * asks PlanComparison for a plan and stops early if it holds an error. Otherwise the worker runs
 * CompareAll, sends each pair's text back to the window's thread, and writes a page per present
 * pair plus an index into pageFolder_. running_ is touched only on the window's thread, while
 * stop_ is shared with the worker. The closing queued call re-enables the controls and emits
 * Finished.
 */
#include "ui/compare/compare_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <filesystem>

#include "core/audio/track_formats.h"
#include "core/compare/album_compare.h"
#include "core/compare/compare_text.h"
#include "render/compare_pictures.h"
#include "ui/widgets/ui_services.h"

namespace zeva::ui {

CompareDialog::CompareDialog(const Settings& settings, const std::string& pageFolder, QWidget* parent)
    : QDialog(parent), settings_(settings), pageFolder_(pageFolder) {
    setWindowTitle("Confronta");
    auto* grid = new QGridLayout(this);
    PathA = new QLineEdit(this);
    PathB = new QLineEdit(this);
    int row = 0;
    // Each pair is copied, so each button's lambda captures its own row's line edit and fills only
    // that field.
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
    Stato = new QLabel(this);
    Stato->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Stato->setWordWrap(true);
    grid->addWidget(Stato, row++, 0, 1, 4);
    InCorso = new QProgressBar(this);
    InCorso->setRange(0, 0);  // no end known: the bar moves to and fro
    InCorso->setTextVisible(false);
    InCorso->hide();
    grid->addWidget(InCorso, row, 0, 1, 2);
    Confronta = new QPushButton("Confronta", this);
    ApriPagina = new QPushButton("Apri la pagina", this);
    ApriPagina->setEnabled(false);
    // pageFolder_ is set once in the constructor, so the tooltip's path stays valid for the
    // dialog's life.
    ApriPagina->setToolTip(QString::fromStdString(PagePath()));
    grid->addWidget(Confronta, row, 2);
    grid->addWidget(ApriPagina, row, 3);
    connect(Confronta, &QPushButton::clicked, this, &CompareDialog::Run);
    connect(ApriPagina, &QPushButton::clicked, this, &CompareDialog::OpenPage);
    resize(760, 480);
}

// stop_ is the flag handed to CompareAll. The join keeps the worker from outliving the members it
// reads.
CompareDialog::~CompareDialog() {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
}

namespace {

constexpr Language kLanguage = Language::Italian;  // the window's texts (its pages keep the Italian comma)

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

// The chooser starts at the field's trimmed text, else startFolder_, else the home folder.
// Cancelling returns an empty string and leaves the field as it was.
void CompareDialog::Choose(QLineEdit* into, bool folder) {
    const QString music = startFolder_.empty() ? QDir::homePath() : QString::fromStdString(startFolder_);
    const QString start = into->text().trimmed().isEmpty() ? music : into->text().trimmed();
    const QString chosen = folder ? QFileDialog::getExistingDirectory(this, "Cartella", start)
                                  : QFileDialog::getOpenFileName(this, "Traccia", start, TrackFilter());
    if (!chosen.isEmpty()) into->setText(chosen);
}

void CompareDialog::Append(const QString& text) {
    Testo->appendPlainText(text);
}

// running_ is what makes Run ignore clicks while a comparison is under way. The finishing call
// sets its own status text.
void CompareDialog::ShowRunning(bool running) {
    running_ = running;
    Confronta->setEnabled(!running);
    InCorso->setVisible(running);
    if (running) {
        Stato->setText("Confronto in corso...");
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
}

void CompareDialog::OpenPage() {
    const std::string page = PagePath();
    Stato->setText(QString::fromStdString("Apertura della pagina " + page));
    // A test's pageOpener takes precedence over the desktop. On success the "Apertura" status
    // stays.
    const Opened opened = pageOpener ? pageOpener(page) : OpenWithDesktop(page);
    if (opened == Opened::No) {
        Stato->setText(QString::fromStdString("Pagina non aperta: " + page));
        ShowMessage("Nessun programma per aprire la pagina del confronto:\n" + page, "ZEVA",
                    MsgIcon::Warning);
    }
}

void CompareDialog::Run() {
    // The previous worker has already posted its end by this point, so the join is short. It is
    // needed because assigning to a joinable std::thread calls std::terminate.
    if (running_) return;
    if (worker_.joinable()) worker_.join();
    Testo->clear();
    Stato->clear();
    ApriPagina->setEnabled(false);
    // The shared pointer keeps the plan alive for the worker after Run returns.
    auto plan = std::make_shared<ComparePlan>(PlanComparison(
        PathA->text().trimmed().toStdString(), PathB->text().trimmed().toStdString(), {}, kLanguage));
    // A planning error is shown and Finished is still emitted, so a caller waiting on the signal
    // sees an end either way.
    if (!plan->error.empty()) {
        Append(QString::fromStdString(plan->error));
        emit Finished();
        return;
    }
    ShowRunning(true);
    std::error_code ec;
    // The error_code overload keeps a folder that cannot be made from throwing here.
    std::filesystem::create_directories(pageFolder_, ec);
    // The comparison runs beside the window; each pair's text comes back through the event loop.
    // The window's table: its names of the figures, and numbers with the window's separators.
    const auto words = std::make_shared<const CompareWords>(WordsOf(kLanguage, UserSeparators()));
    worker_ = std::thread([this, plan, words] {
        std::vector<std::string> failures;
        // The text is converted on the worker. invokeMethod queues Append to the dialog's thread,
        // so widgets are touched only there.
        auto post = [this](std::string text) {
            QMetaObject::invokeMethod(this, [this, t = QString::fromStdString(text)] { Append(t); });
        };
        const AlbumSummary album = CompareAll(
            *plan, settings_,
            [&](int index, const ComparedPair& p, std::pair<CompareSide, CompareSide>& sides) {
                post(PairTable(p, *words));
                // A missing pair still gets its text in the window, but no page.
                if (!p.Missing())
                    render::WriteComparisonPage(pageFolder_, index, p, sides, settings_, failures, kLanguage);
            },
            &stop_);
        if (plan->albums) post(AlbumTable(album, *words));
        // The index is always written. It receives the album summary only when the plan compares
        // albums, and otherwise null.
        render::WriteComparisonIndex(pageFolder_, plan->pairs, plan->albums ? &album : nullptr, failures,
                                     kLanguage);
        for (const std::string& f : failures) post("Non scritto: " + f);
        // The ok flag is captured by value: "Apri la pagina" is enabled only when every page was
        // written.
        QMetaObject::invokeMethod(this, [this, ok = failures.empty()] {
            ShowRunning(false);
            ApriPagina->setEnabled(ok);
            Stato->setText(QString::fromStdString(
                (ok ? "Pagine del confronto scritte in " : "Pagine incomplete in ") + pageFolder_));
            emit Finished();
        });
    });
}

}  // namespace zeva::ui
