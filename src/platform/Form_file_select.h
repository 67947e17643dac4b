#pragma once

#include "DriveList.h"
#include "FilePicker.h"

#include <QWidget>

#include <functional>

class Module1;
class QComboBox;
class QFileSystemModel;
class QListView;
class QModelIndex;
class QPushButton;
class QTreeView;

// The file name picker: a name box, the drive, folder and file lists, OK and Cancel. It is made once
// and afterwards only hidden and shown, so the drive, the folder and the name box keep what they
// held. It neither opens nor checks the file; each caller does that.
class Form_file_select : public QWidget, public FilePicker {
    Q_OBJECT
public:
    using DriveSource = std::function<QList<DriveEntry>()>;

    explicit Form_file_select(QWidget* parent = nullptr);
    ~Form_file_select() override;

    // Shows the picker without a modal lock (other windows and their timers stay live), puts initial
    // into the name box unless it is empty, waits until the picker is hidden and returns the name
    // box's text as it stands: a typed name without a folder comes back without one. Cancel or the
    // window frame give the empty text. A second request while one is waiting gets the empty text
    // at once. When stop() turns true (the program is ending) the picker closes and gives nothing.
    QString PickFileName(const QString& initial, const std::function<bool()>& stop = {}) override;
    bool isPicking() const { return m_picking; }

    // Where the drive list comes from; the mounted file systems unless a test says otherwise. The
    // list is read again each time the picker is shown.
    void setDriveSource(DriveSource source);
    QString currentDrive() const { return m_drive; }
    QString currentFolder() const { return m_folder; }

    // Moves the folder list (and with it the file list) to folder; false, and nothing moves, when
    // it cannot be read.
    bool setFolder(const QString& folder);
    // Where the file list's entry of that name is drawn, for a click on it; an empty rectangle while
    // the list does not show it.
    QRect fileEntryRect(const QString& name) const;

    QComboBox* Combo1;
    QComboBox* Drive1;
    QTreeView* Dir1;
    QListView* File1;
    QPushButton* Command_OK;
    QPushButton* Command_cancel;

    static constexpr int kWidthTwips = 7320;
    static constexpr int kHeightTwips = 5400;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillDrives();
    void onDriveChanged(int position);
    void onFolderChosen(const QModelIndex& index);
    void onFileClicked(const QModelIndex& index);
    void cancel();

    DriveSource m_driveSource;
    QFileSystemModel* m_folders;
    QFileSystemModel* m_files;
    QString m_drive;
    QString m_folder;
    bool m_picking = false;
};

// Gives the module this picker window as its file picker, made on first use.
void UseFileSelectWindow(Module1& module);
// The module's picker window; made now if it was not yet.
Form_file_select& FileSelectWindow(Module1& module);
