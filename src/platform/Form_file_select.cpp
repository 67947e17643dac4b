#include "Form_file_select.h"

#include "FormBuilder.h"
#include "Module1.h"
#include "UserFolders.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>

namespace {
using K = ControlKind;

bool Readable(const QString& folder) {
    const QFileInfo info(folder);
    return info.isDir() && QDir(folder).isReadable();
}
} // namespace

Form_file_select::Form_file_select(QWidget* parent)
    : QWidget(parent), m_driveSource(MountedDrives), m_folders(new QFileSystemModel(this)),
      m_files(new QFileSystemModel(this)) {
    setWindowFlag(Qt::Window);
    // Only ever open while a caller waits for it; it must not keep the program alive on its own.
    setAttribute(Qt::WA_QuitOnClose, false);
    setObjectName(QStringLiteral("Form_file_select"));
    setWindowTitle(QStringLiteral("Enter or select filename"));
    FormBuilder builder(this);
    builder.add({{"Combo1", K::ComboText, "*.*", 120, 120, 3360, 315},
                 {"File1", K::ItemList, {}, 120, 540, 3360, 4200},
                 {"Dir1", K::TreeList, {}, 3600, 120, 3480, 3480},
                 {"Drive1", K::ComboList, {}, 3600, 3720, 3480, 315},
                 {"Command_OK", K::Button, "OK", 3600, 4200, 1680, 495},
                 {"Command_cancel", K::Button, "Cancel", 5400, 4200, 1680, 495}});
    builder.setDesignSize(kWidthTwips, kHeightTwips);
    Combo1 = builder.control<QComboBox>("Combo1");
    Drive1 = builder.control<QComboBox>("Drive1");
    Dir1 = builder.control<QTreeView>("Dir1");
    File1 = builder.control<QListView>("File1");
    Command_OK = builder.control<QPushButton>("Command_OK");
    Command_cancel = builder.control<QPushButton>("Command_cancel");

    // The folder list shows folders only, by name; the file list every file, whatever the name
    // box's wildcard says.
    m_folders->setReadOnly(true);
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    Dir1->setModel(m_folders);
    Dir1->setHeaderHidden(true);
    for (int column = 1; column < m_folders->columnCount(); ++column)
        Dir1->hideColumn(column);
    m_files->setReadOnly(true);
    m_files->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    File1->setModel(m_files);
    File1->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // The folder model reads folders in the background: the chosen folder comes into view once the
    // folders on the way to it have been read.
    connect(m_folders, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        if (FolderOnDrive(loaded, m_folder))
            Dir1->scrollTo(m_folders->index(m_folder));
    });
    connect(Drive1, &QComboBox::currentIndexChanged, this, &Form_file_select::onDriveChanged);
    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &Form_file_select::onFolderChosen);
    connect(File1, &QListView::clicked, this, &Form_file_select::onFileClicked);
    connect(Command_OK, &QPushButton::clicked, this, &QWidget::hide);
    connect(Command_cancel, &QPushButton::clicked, this, &Form_file_select::cancel);
    connect(Combo1->lineEdit(), &QLineEdit::returnPressed, this, &QWidget::hide);

    fillDrives();
    for (const QString& start : PickerStartFolders())
        if (setFolder(start))
            break;
}

Form_file_select::~Form_file_select() = default;

QString Form_file_select::PickFileName(const QString& initial, const std::function<bool()>& stop) {
    if (m_picking) {
        // Two callers must never get the same answer; the second one stops at once.
        raise();
        activateWindow();
        return {};
    }
    m_picking = true;
    fillDrives();
    show();
    raise();
    activateWindow();
    if (!initial.isEmpty())
        Combo1->setEditText(initial);
    // A name typed at once replaces the pattern, as in any file dialog.
    Combo1->setFocus(Qt::OtherFocusReason);
    Combo1->lineEdit()->selectAll();
    const QPointer<Form_file_select> self(this);
    // Sleeps in the OS between events; every window and timer stays live while the user chooses.
    const auto stopped = [&] { return stop && stop(); };
    while (self && self->isVisible() && !stopped())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!self)
        return {};
    m_picking = false;
    if (stopped()) {
        hide();
        return {};
    }
    return Combo1->currentText();
}

void Form_file_select::setDriveSource(DriveSource source) {
    m_driveSource = std::move(source);
    fillDrives();
}

void Form_file_select::fillDrives() {
    const QList<DriveEntry> drives = m_driveSource ? m_driveSource() : QList<DriveEntry>();
    {
        const QSignalBlocker quiet(Drive1);
        Drive1->clear();
        for (const DriveEntry& drive : drives)
            Drive1->addItem(drive.text, drive.path);
        Drive1->setCurrentIndex(Drive1->findData(m_drive));
    }
    // A drive that went away (a medium taken out) leaves its folder for one that is there.
    if (!m_folder.isEmpty() && (Drive1->currentIndex() < 0 || !Readable(m_folder))) {
        for (const DriveEntry& drive : drives)
            if (setFolder(drive.path))
                break;
    }
}

bool Form_file_select::setFolder(const QString& folder) {
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (!Readable(clean))
        return false;
    // The drive stays while it holds the folder; otherwise the drive that holds it comes up.
    if (Drive1->findData(m_drive) < 0 || !FolderOnDrive(m_drive, clean)) {
        QList<DriveEntry> drives;
        for (int i = 0; i < Drive1->count(); ++i)
            drives.append({Drive1->itemData(i).toString(), Drive1->itemText(i)});
        const int drive = DriveHolding(drives, clean);
        m_drive = drive >= 0 ? drives.at(drive).path : QDir::rootPath();
        const QSignalBlocker quiet(Drive1);
        Drive1->setCurrentIndex(drive);
        Dir1->setRootIndex(m_folders->setRootPath(m_drive));
    }
    m_folder = clean;
    const QModelIndex index = m_folders->index(clean);
    if (index != Dir1->currentIndex())
        Dir1->setCurrentIndex(index);
    // The way down from the drive stays open, and so do the folders inside the chosen one.
    for (QModelIndex up = index; up.isValid() && up != Dir1->rootIndex(); up = up.parent())
        Dir1->expand(up);
    Dir1->scrollTo(index);
    File1->setRootIndex(m_files->setRootPath(clean));
    return true;
}

QRect Form_file_select::fileEntryRect(const QString& name) const {
    const QModelIndex index = m_files->index(QDir(m_folder).filePath(name));
    if (!index.isValid() || index.parent() != File1->rootIndex())
        return {};
    return File1->visualRect(index);
}

void Form_file_select::onDriveChanged(int position) {
    const QString drive = Drive1->itemData(position).toString();
    if (drive == m_drive)
        return;
    if (!Readable(drive)) {
        // No medium, or gone: the previous drive and folder stay.
        const QSignalBlocker quiet(Drive1);
        Drive1->setCurrentIndex(Drive1->findData(m_drive));
        return;
    }
    // The folder list moves to the drive's top, and the file list with it.
    m_drive = drive;
    Dir1->setRootIndex(m_folders->setRootPath(drive));
    setFolder(drive);
}

void Form_file_select::onFolderChosen(const QModelIndex& index) {
    const QString folder = m_folders->filePath(index);
    if (index.isValid() && folder != m_folder)
        setFolder(folder);
}

void Form_file_select::onFileClicked(const QModelIndex& index) {
    Combo1->setEditText(QDir::toNativeSeparators(QDir(m_folder).filePath(m_files->fileName(index))));
}

void Form_file_select::cancel() {
    Combo1->setEditText(QString());
    hide();
}

void Form_file_select::closeEvent(QCloseEvent* event) {
    // Leaving by the window frame gives no name, as Cancel does.
    Combo1->setEditText(QString());
    event->accept();
}

void Form_file_select::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        cancel();
    else
        QWidget::keyPressEvent(event);
}

void UseFileSelectWindow(Module1& module) {
    module.setFilePickerMaker([] { return std::make_unique<Form_file_select>(); });
}

Form_file_select& FileSelectWindow(Module1& module) {
    if (!module.filePicker())
        UseFileSelectWindow(module);
    return static_cast<Form_file_select&>(*module.filePicker());
}
