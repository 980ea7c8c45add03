/*
 * Implements three navigation widgets. A folder list shows the chain of folders from the root (or
 * from the top folder) down to the open one, indented two spaces per level, then the open folder's
 * sub-folders in natural order. A file list shows a folder's files filtered by wildcard patterns,
 * and a drive combo box picks a drive. Each folder entry keeps its full path under kPathRole, so a
 * double-click or SelectedPath reads it whatever the indented text shows. FolderList watches the
 * open folder and relists it when it changes, and callers hear of changes through the onChange and
 * onDoubleClick callbacks.
 */
#include "ui/widgets/list_controls.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>

#include "core/state/drives.h"
#include "core/state/text_util.h"
#include "ui/widgets/twips.h"

namespace zeva::ui {

namespace {

// Each folder entry keeps its absolute path under this role, because its text holds only
// indentation and a last name and cannot serve as a path.
constexpr int kPathRole = Qt::UserRole + 1;

// The folder and each folder above it, root first: "/a/b" gives "/", "/a", "/a/b". Empty parts are
// skipped, so "//a/" gives "/", "/a".
std::vector<std::string> Ancestors(const std::string& folder) {
    std::vector<std::string> chain{"/"};
    std::string current;
    for (const QString& part : Q(folder).split('/', Qt::SkipEmptyParts)) {
        current += "/" + part.toStdString();
        chain.push_back(current);
    }
    return chain;
}

}  // namespace

FolderList::FolderList(QWidget* parent) : QListWidget(parent) {
    // A long name wraps onto a second line rather than running past the list's edge.
    setWordWrap(true);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A double-click opens the entry's stored path. If that path cannot be listed, SetPath returns
    // false and the list is left as it was.
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { SetPath(item->data(kPathRole).toString().toStdString()); });
    // A folder added, removed or renamed in the open folder shows at once.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { Relist(); });
}

bool FolderList::SetPath(const std::string& folder) {
    QDir dir(Q(folder));
    if (folder.empty() || !dir.exists() || !dir.isReadable()) return false;
    // The path is made absolute and cleaned, so "/a/./b/.." and "/a" compare equal below and
    // onChange fires only for a real change of folder.
    const std::string clean = QDir::cleanPath(dir.absolutePath()).toStdString();
    Fill(clean);
    // Only one folder is watched at a time: the old one is dropped before the new one is added.
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    watcher_.addPath(Q(clean));
    // Reopening the same folder, as Relist and SetTop can cause, refills the list but does not
    // call onChange.
    const bool changed = clean != path_;
    path_ = clean;
    if (changed && onChange) onChange(path_);
    return true;
}

void FolderList::Relist() {
    if (path_.empty()) return;
    if (!QDir(Q(path_)).exists()) return;  // the folder itself went: it stays listed until left
    const QString current = currentItem() ? currentItem()->data(kPathRole).toString() : QString();
    // The highlighted entry is found again by its stored path, and signals stay blocked so that
    // restoring the row is not reported as a selection. If that folder has gone, no row is
    // current.
    const QSignalBlocker block(this);
    Fill(path_);
    for (int i = 0; i < count(); ++i) {
        if (item(i)->data(kPathRole).toString() == current) setCurrentRow(i);
    }
}

void FolderList::SetTop(const std::string& folder) {
    // The top folder is cleaned but not made absolute. The relist only redraws the list when the
    // open folder still exists.
    top_ = folder.empty() ? std::string() : QDir::cleanPath(Q(folder)).toStdString();
    if (!path_.empty()) Relist();
}

void FolderList::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    FitEntries();
}

void FolderList::FitEntries() {
    // The rows are fitted to the viewport. Example: a 200-pixel viewport, a 16-pixel icon and a
    // focus margin of 2 leave 200 - 16 - 4*3 = 172 pixels for the wrapped text.
    const int icon =
        iconSize().isValid() ? iconSize().width() : style()->pixelMetric(QStyle::PM_SmallIconSize);
    // The icon, the margins around it and the text as the item's style draws them.
    const int room =
        viewport()->width() - icon - 4 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    // Before the list is laid out, room can be zero or less, and the rows keep their size hints.
    if (room <= 0) return;
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem* entry = item(i);
        const QRect text =
            fontMetrics().boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap, entry->text());
        // The tall bounding rectangle only keeps the text from being clipped. The row is as high
        // as the wrapped text or the icon, whichever is taller, plus 2.
        entry->setSizeHint(QSize(viewport()->width(), std::max(text.height(), icon) + 2));
    }
}

void FolderList::Fill(const std::string& clean) {
    clear();
    int depth = 0;
    // Inside the top folder the chain starts there.
    const bool inside = !top_.empty() && (clean == top_ || clean.rfind(top_ + "/", 0) == 0);
    for (const std::string& a : Ancestors(clean)) {
        // Ancestors are prefixes of the open path, so a shorter one lies above the top. Example:
        // top "/home/u" and open "/home/u/music" skip "/" and "/home", show "/home/u" at depth 0
        // and "/home/u/music" at depth 1, and put the children at depth 2.
        if (inside && a.size() < top_.size()) continue;
        const QString name = a == "/" ? QStringLiteral("/") : Q(a).section('/', -1);
        auto* item = new QListWidgetItem(QString(depth * 2, ' ') + name, this);
        item->setData(kPathRole, Q(a));
        item->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
        ++depth;
    }
    // QDir returns the sub-folders unsorted, and NaturalLess then orders them.
    QStringList children = QDir(Q(clean)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    std::sort(children.begin(), children.end(), [](const QString& a, const QString& b) {
        return NaturalLess(a.toStdString(), b.toStdString());
    });
    for (const QString& child : children) {
        auto* item = new QListWidgetItem(QString(depth * 2, ' ') + child, this);
        item->setData(kPathRole, QDir(Q(clean)).filePath(child));
        item->setIcon(style()->standardIcon(QStyle::SP_DirClosedIcon));
    }
    FitEntries();
}

std::string FolderList::SelectedPath() const {
    const QListWidgetItem* item = currentItem();
    // With no row current, the open folder is returned.
    return item ? item->data(kPathRole).toString().toStdString() : path_;
}

FileList::FileList(QWidget* parent) : QListWidget(parent) {
    connect(this, &QListWidget::itemDoubleClicked, this, [this] {
        if (onDoubleClick) onDoubleClick();
    });
}

void FileList::SetPath(const std::string& folder) {
    path_ = folder;
    Refresh();
}

void FileList::SetPattern(const std::string& pattern) {
    pattern_ = pattern;
    Refresh();
}

// Rebuilding the list is not a selection: no signal goes out while it happens.
void FileList::Refresh() {
    const QSignalBlocker block(this);
    clear();
    if (path_.empty()) return;
    // Several patterns are separated by semicolons ("*.wav;*.flac").
    std::vector<QRegularExpression> patterns;
    // A name is listed when any pattern matches it, ignoring case. An empty pattern string yields
    // no patterns, so no file is listed.
    for (const QString& p : Q(pattern_).split(';', Qt::SkipEmptyParts))
        patterns.emplace_back(QRegularExpression::wildcardToRegularExpression(p),
                              QRegularExpression::CaseInsensitiveOption);
    // Hidden files are left out, and names come in natural order ("2" before "10"), as the albums'
    // tracks are taken by the batch run and the runner.
    QStringList files = QDir(Q(path_)).entryList(QDir::Files, QDir::NoSort);
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        return NaturalLess(a.toStdString(), b.toStdString());
    });
    for (const QString& f : files)
        if (std::any_of(patterns.begin(), patterns.end(),
                        [&](const QRegularExpression& re) { return re.match(f).hasMatch(); }))
            addItem(f);
}

// QListWidget may make a row current on focus-in. When no row was current before, that is undone,
// with signals blocked so no selection is reported.
void FileList::focusInEvent(QFocusEvent* event) {
    const int before = currentRow();
    const QSignalBlocker block(this);
    QListWidget::focusInEvent(event);
    if (before < 0 && currentRow() >= 0) setCurrentRow(-1);
}

std::string FileList::SelectedName() const {
    const QListWidgetItem* item = currentItem();
    return item ? item->text().toStdString() : std::string();
}

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    drives_ = ListDrives(QDir::homePath().toStdString());
    // The combo's rows match drives_ index for index, and the index handler relies on that.
    for (const std::string& d : drives_) addItem(Q(d));
    drive_ = drives_.front();
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index outside drives_, such as -1 when the combo empties, is ignored.
        if (index < 0 || static_cast<std::size_t>(index) >= drives_.size()) return;
        drive_ = drives_[static_cast<std::size_t>(index)];
        if (onChange) onChange(drive_);
    });
}

// The row is selected with signals blocked, so onChange is not called. When no entry equals the
// drive DriveOf gives, nothing changes.
void DriveList::SetDriveOf(const std::string& path) {
    const std::string d = DriveOf(drives_, path);
    for (std::size_t i = 0; i < drives_.size(); ++i) {
        if (drives_[i] != d) continue;
        QSignalBlocker block(this);
        setCurrentIndex(static_cast<int>(i));
        drive_ = d;
    }
}

}  // namespace zeva::ui
