#pragma once
// The folder, file and drive lists of the windows.

#include <QComboBox>
#include <QFileSystemWatcher>
#include <QListWidget>
#include <functional>
#include <string>
#include <vector>

namespace zeva::ui {

// A folder list: the folders from the root down to the open one, then the open one's sub-folders.
// A double-click opens the entry; opening a folder (by the user or by SetPath) calls onChange.
class FolderList : public QListWidget {
  public:
    explicit FolderList(QWidget* parent = nullptr);
    const std::string& Path() const { return path_; }
    // Opens a folder; false (and nothing changes) when it cannot be listed.
    bool SetPath(const std::string& folder);
    // The folder of the highlighted entry, or the open folder when none is.
    std::string SelectedPath() const;
    // The highest folder listed while the open one is inside it (the folders above are left out);
    // empty: from the file system's root.
    void SetTop(const std::string& folder);

    std::function<void(const std::string&)> onChange;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Fill(const std::string& folder);
    void Relist();
    // Each entry as tall as its name needs, wrapped at the list's width.
    void FitEntries();

    std::string path_;
    std::string top_;
    QFileSystemWatcher watcher_;
};

// A file list: the files of a folder whose names match a pattern such as "*.wav", or one of several
// separated by semicolons ("*.wav;*.flac"), whatever the case.
class FileList : public QListWidget {
  public:
    explicit FileList(QWidget* parent = nullptr);
    const std::string& Path() const { return path_; }
    void SetPath(const std::string& folder);
    void SetPattern(const std::string& pattern);
    void Refresh();
    // The name of the selected (current) entry, empty when there is none.
    std::string SelectedName() const;

    std::function<void()> onDoubleClick;

  protected:
    // Taking the focus selects nothing: only the user or the program selects a track.
    void focusInEvent(QFocusEvent* event) override;

  private:
    std::string path_;
    std::string pattern_ = "*.*";
};

// A drive list: the file system root, the home folder and the mount points.
class DriveList : public QComboBox {
  public:
    explicit DriveList(QWidget* parent = nullptr);
    const std::string& Drive() const { return drive_; }
    // Selects the drive that holds a path.
    void SetDriveOf(const std::string& path);

    std::function<void(const std::string&)> onChange;

  private:
    std::vector<std::string> drives_;
    std::string drive_;
};

}  // namespace zeva::ui
