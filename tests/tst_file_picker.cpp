// The file name picker: the real window driven while PickFileName waits, in temporary folders that
// stand in for drives.
#include "ComPortMap.h"
#include "DriveList.h"
#include "FormBuilder.h"
#include "Form_file_select.h"
#include "MemorySettings.h"
#include "Module1.h"
#include "ScriptedPrompts.h"
#include "Twips.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <functional>

namespace {

// Runs an action from a timer tick as soon as its condition holds; the ticks come inside the
// picker's own wait, as a user's clicks would. Whatever happens, the picker is hidden afterwards (or
// after 10 s without the condition), so that a failing check never leaves the test waiting.
class WhenReady : public QObject {
public:
    // The timer starts here, so each WhenReady must be built before the PickFileName call it
    // serves; its ticks then arrive from inside that call's wait. The 10 s deadline also counts
    // from construction, not from when the picker appears.
    WhenReady(Form_file_select& picker, std::function<bool()> ready, std::function<void()> action)
        : m_picker(picker), m_ready(std::move(ready)), m_action(std::move(action)), m_deadline(10000) {
        // Each 5 ms tick checks the deadline first. A condition that never holds ends with the
        // picker hidden and done still false, so the caller's QVERIFY(done) fails instead of the
        // test hanging.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_deadline.hasExpired()) {
                m_timer.stop();
                m_picker.hide();
                return;
            }
            // Not ready yet, for instance because the file list is still filling after the window
            // was shown, so polling goes on.
            if (!m_ready())
                return;
            // The timer stops before the action runs. An action that waits in turn, such as a
            // nested PickFileName, spins the event loop, and a running timer would then re-enter
            // this handler and run the action a second time.
            m_timer.stop();
            m_action();
            // done is set even when a QCOMPARE inside the action failed and returned early from
            // it; the failure is already recorded by QtTest. The hide that follows ends the
            // picker's wait whether or not the action closed it.
            done = true;
            m_picker.hide();
        });
        m_timer.start(5);
    }
    // True only once the action has run; it stays false when the deadline expires first.
    bool done = false;

private:
    Form_file_select& m_picker;
    std::function<bool()> m_ready;
    std::function<void()> m_action;
    // A 10000 ms deadline, started when the object is constructed.
    QDeadlineTimer m_deadline;
    QTimer m_timer;
};

// Creates or truncates the file and puts one byte in it. It returns true only when both the open
// and the one-byte write succeed; the content itself does not matter.
bool WriteFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// Reads column 0 of the file list's model under its current root index and sorts the names, so
// comparisons do not depend on the model's order. Rows the model has not loaded yet are missing,
// which is why callers use QTRY_COMPARE.
QStringList ListedFiles(const Form_file_select& picker) {
    QStringList names;
    const QAbstractItemModel* model = picker.File1->model();
    const QModelIndex root = picker.File1->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row)
        names << model->index(row, 0, root).data().toString();
    names.sort();
    return names;
}

// Two folders standing in for drives: A with a.txt and a folder "sub" holding s.txt, B with b.dat
// and b.txt.
struct TwoDrives {
    // The && chain stops at the first step that fails and leaves ok false, so every test checks ok
    // before using the folders.
    TwoDrives() {
        ok = QDir(a.path()).mkdir("sub") && WriteFile(a.filePath("a.txt")) &&
             WriteFile(a.filePath("sub/s.txt")) && WriteFile(b.filePath("b.dat")) &&
             WriteFile(b.filePath("b.txt"));
    }
    // A and B always sit at indexes 0 and 1, and each extra path follows from index 2 with the
    // path itself as its text. For example, drives({gone}) gives three entries with gone at index
    // 2.
    QList<DriveEntry> drives(const QStringList& extra = {}) const {
        QList<DriveEntry> list{{a.path(), "A"}, {b.path(), "B"}};
        for (const QString& path : extra)
            list.append({path, path});
        return list;
    }
    // Each QTemporaryDir deletes its folder and contents when the struct is destroyed.
    QTemporaryDir a;
    QTemporaryDir b;
    bool ok = false;
};

} // namespace

class TestFilePicker : public QObject {
    Q_OBJECT
private slots:
    void driveOrder_data();
    void driveOrder();
    void driveHolding();
    void freshPicker();
    void answers_data();
    void answers();
    void secondUseKeepsItsPlace();
    void driveChangeMovesFolderAndFiles();
    void unreadableDriveKeepsPreviousPlace();
    void otherWindowsStayLive();
    void secondRequestWhileOneWaits();
    void onePickerPerModule();
    void screenshot();
};

// Each volume is "path=label" and each expected entry is "path=text". In the first row root comes
// first, then home marked "[home]", then the rest in path order, and a non-empty label is added in
// brackets: "/media/usb" with STICK becomes "/media/usb [STICK]".
void TestFilePicker::driveOrder_data() {
    QTest::addColumn<QStringList>("volumes"); // path=label
    QTest::addColumn<QString>("home");
    QTest::addColumn<QStringList>("expected"); // path=text
    QTest::newRow("root, home, then media in path order")
        << QStringList{"/media/usb=STICK", "/=", "/boot=", "/home="} << "/home/tech"
        << QStringList{"/=/", "/home/tech=/home/tech [home]", "/boot=/boot", "/home=/home",
                       "/media/usb=/media/usb [STICK]"};
    // Two root volumes collapse into one entry carrying the non-empty label. A home volume written
    // with a trailing slash ("/home/tech/") matches the home folder and is listed without the
    // slash.
    QTest::newRow("root listed once, home on its own volume")
        << QStringList{"/=rootfs", "/home/tech/=", "/="} << "/home/tech"
        << QStringList{"/=/ [rootfs]", "/home/tech=/home/tech [home]"};
    // With no volumes at all, OrderDrives still gives root and home, in that order.
    QTest::newRow("no volumes at all still has root and home")
        << QStringList{} << "/root" << QStringList{"/=/", "/root=/root [home]"};
}

void TestFilePicker::driveOrder() {
    QFETCH(QStringList, volumes);
    QFETCH(QString, home);
    QFETCH(QStringList, expected);
    QList<MountedVolume> mounted;
    for (const QString& v : volumes)
        mounted.append({v.section('=', 0, 0), v.section('=', 1)});
    QStringList got;
    for (const DriveEntry& drive : OrderDrives(mounted, "/", home))
        got << drive.path + "=" + drive.text;
    QCOMPARE(got, expected);
}

// DriveHolding gives the index of the drive whose folder contains the path, matching whole path
// components only, or -1 when no drive does. "/home/technician" therefore falls to root (0), and
// "/media/usb/../x" resolves outside the stick and also falls to root.
void TestFilePicker::driveHolding() {
    const QList<DriveEntry> drives{{"/", "/"}, {"/home/tech", "home"}, {"/media/usb", "usb"}};
    QCOMPARE(DriveHolding(drives, "/home/tech/cfg"), 1);
    QCOMPARE(DriveHolding(drives, "/home/technician"), 0); // a name that only starts like the drive
    QCOMPARE(DriveHolding(drives, "/media/usb"), 2);
    QCOMPARE(DriveHolding(drives, "/media/usb/../x"), 0);
    // An empty drive path holds no folder.
    QVERIFY(!FolderOnDrive("", "/x"));
    QCOMPARE(DriveHolding({{"/media/usb", "usb"}}, "/tmp"), -1);
}

void TestFilePicker::freshPicker() {
    Form_file_select picker;
    QCOMPARE(picker.windowTitle(), QString("Enter or select filename"));
    // The name box shows "*.*" as edit text while its item list stays empty.
    QCOMPARE(picker.Combo1->currentText(), QString("*.*"));
    QCOMPARE(picker.Combo1->count(), 0);
    QVERIFY(picker.Combo1->isEditable());
    QVERIFY(picker.isHidden());
    // Opens where the process stands, on the drive that holds that folder.
    QCOMPARE(picker.currentFolder(), QDir::cleanPath(QDir::currentPath()));
    QVERIFY(FolderOnDrive(picker.currentDrive(), picker.currentFolder()));
    QCOMPARE(picker.Drive1->currentData().toString(), picker.currentDrive());
    // Centred on its screen; the offset is what the design's frame takes beyond this platform's.
    const QPoint offset = picker.geometry().center() - picker.screen()->availableGeometry().center();
    QVERIFY(qAbs(offset.x()) <= Twips(FormBuilder::kFrameWidth));
    QVERIFY(qAbs(offset.y()) <= Twips(FormBuilder::kFrameHeight));
}

// action is a list of steps joined by ", ", run in order inside the picker's wait. In expected,
// "A/" is replaced by drive A's native path and separator before the comparison.
void TestFilePicker::answers_data() {
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("expected"); // "A/" stands for drive A's folder and a separator
    QTest::newRow("OK untouched gives the caller's wildcard") << "*.txt"
                                                              << "ok"
                                                              << "*.txt";
    QTest::newRow("Cancel gives nothing") << "*.txt"
                                          << "cancel"
                                          << "";
    QTest::newRow("typed name keeps having no folder") << "*.txt"
                                                       << "type cfg.txt"
                                                       << "cfg.txt";
    QTest::newRow("keys typed at once replace the wildcard") << "*.txt"
                                                             << "keys cfg.txt, return"
                                                             << "cfg.txt";
    QTest::newRow("typed, then Cancel") << "*.txt"
                                        << "type cfg.txt, cancel"
                                        << "";
    QTest::newRow("click in the file list joins folder and name") << "*.txt"
                                                                  << "click a.txt"
                                                                  << "A/a.txt";
    // The initial text is "*.dat", yet a.txt is still listed and clickable, so the wildcard does
    // not filter the file list.
    QTest::newRow("the wildcard does not hide other files") << "*.dat"
                                                            << "click a.txt"
                                                            << "A/a.txt";
    QTest::newRow("window frame gives nothing") << "*.txt"
                                                << "frame"
                                                << "";
    QTest::newRow("Escape gives nothing") << "*.txt"
                                          << "escape"
                                          << "";
    QTest::newRow("Return takes the name") << "*.txt"
                                           << "type x.txt, return"
                                           << "x.txt";
}

void TestFilePicker::answers() {
    QFETCH(QString, initial);
    QFETCH(QString, action);
    QFETCH(QString, expected);
    // place is declared before picker, so the folders outlive the picker and the drive source
    // lambda that refers to them.
    TwoDrives place;
    QVERIFY(place.ok);
    Form_file_select picker;
    picker.setDriveSource([&] { return place.drives(); });
    // The picker starts in drive A's folder, so a "click a.txt" step finds the file in the list.
    QVERIFY(picker.setFolder(place.a.path()));

    // Steps are split on ", ", so no step's text can itself contain ", ".
    QStringList steps = action.split(", ");
    const auto act = [&] {
        for (const QString& step : std::as_const(steps)) {
            if (step == "ok")
                QTest::mouseClick(picker.Command_OK, Qt::LeftButton);
            else if (step == "cancel")
                QTest::mouseClick(picker.Command_cancel, Qt::LeftButton);
            else if (step.startsWith("type "))
                picker.Combo1->setEditText(step.mid(5));
            else if (step.startsWith("keys "))
                QTest::keyClicks(picker.Combo1->lineEdit(), step.mid(5));
            else if (step.startsWith("click "))
                QTest::mouseClick(picker.File1->viewport(), Qt::LeftButton, {},
                                  picker.fileEntryRect(step.mid(6)).center());
            else if (step == "frame")
                picker.close();
            else if (step == "escape")
                QTest::keyClick(&picker, Qt::Key_Escape);
            else if (step == "return")
                QTest::keyClick(picker.Combo1->lineEdit(), Qt::Key_Return);
        }
        // The file click and typing leave the picker open: OK ends those.
        if (picker.isVisible())
            QTest::mouseClick(picker.Command_OK, Qt::LeftButton);
    };
    // The file name after "click " up to the next comma, or empty when no step clicks. For
    // example, "click a.txt" gives "a.txt".
    const QString clicked =
        action.contains("click ") ? action.section("click ", 1).section(',', 0, 0) : QString();
    // Besides a visible window, a click step also waits until that file's row has a non-empty
    // rectangle, because the list fills after the window shows.
    WhenReady actor(
        picker,
        [&] { return picker.isVisible() && (clicked.isEmpty() || !picker.fileEntryRect(clicked).isEmpty()); },
        act);
    // PickFileName returns only once the picker is hidden, whether by its own buttons, by Escape,
    // by closing, or by the WhenReady fallback.
    const QString name = picker.PickFileName(initial);
    QVERIFY(actor.done);
    // For example, "A/a.txt" becomes the native form of drive A's path + "/" followed by a.txt.
    QCOMPARE(name, QString(expected).replace("A/", QDir::toNativeSeparators(place.a.path() + "/")));
    QVERIFY(picker.isHidden());
    // After returning, the picker no longer counts as waiting for an answer.
    QVERIFY(!picker.isPicking());
}

void TestFilePicker::secondUseKeepsItsPlace() {
    TwoDrives place;
    QVERIFY(place.ok);
    Form_file_select picker;
    picker.setDriveSource([&] { return place.drives(); });
    QVERIFY(picker.setFolder(place.a.filePath("sub")));

    // First use: OK on a typed name. The next call without a text shows that name again.
    WhenReady first(
        picker, [&] { return picker.isVisible(); },
        [&] {
            picker.Combo1->setEditText("kept.txt");
            QTest::mouseClick(picker.Command_OK, Qt::LeftButton);
        });
    // OK on a typed name returns that name as typed, without a folder.
    QCOMPARE(picker.PickFileName("*.txt"), QString("kept.txt"));
    WhenReady second(
        picker, [&] { return picker.isVisible(); },
        [&] {
            QCOMPARE(picker.Combo1->currentText(), QString("kept.txt"));
            QCOMPARE(picker.currentDrive(), place.a.path());
            QCOMPARE(picker.currentFolder(), place.a.filePath("sub"));
            QCOMPARE(picker.Drive1->currentText(), QString("A"));
            QTest::mouseClick(picker.Command_cancel, Qt::LeftButton);
        });
    // An empty initial text shows the name accepted last time; Cancel then returns an empty
    // string.
    QCOMPARE(picker.PickFileName(""), QString());
    QVERIFY(second.done);
    // After a Cancel an empty initial text shows an empty name box.
    WhenReady third(
        picker, [&] { return picker.isVisible(); },
        [&] {
            // After the Cancel, the name box is empty but the folder is still drive A's "sub". OK
            // on the empty box returns an empty string.
            QCOMPARE(picker.Combo1->currentText(), QString());
            QCOMPARE(picker.currentFolder(), place.a.filePath("sub"));
            QTest::mouseClick(picker.Command_OK, Qt::LeftButton);
        });
    QCOMPARE(picker.PickFileName(""), QString());
    QVERIFY(third.done);
}

// The picker is never shown here: changing the drive and folder controls works on the hidden
// window.
void TestFilePicker::driveChangeMovesFolderAndFiles() {
    TwoDrives place;
    QVERIFY(place.ok);
    Form_file_select picker;
    picker.setDriveSource([&] { return place.drives(); });
    QVERIFY(picker.setFolder(place.a.filePath("sub")));
    picker.Combo1->setEditText("*.txt");

    // Choosing B (index 1) moves both the drive and the folder to B's root.
    picker.Drive1->setCurrentIndex(1);
    QCOMPARE(picker.currentDrive(), place.b.path());
    QCOMPARE(picker.currentFolder(), place.b.path());
    // Every file of the new folder, whatever the name box's wildcard.
    QTRY_COMPARE(ListedFiles(picker), (QStringList{"b.dat", "b.txt"}));

    // A folder chosen in the folder list moves the file list there.
    picker.Drive1->setCurrentIndex(0);
    // Back on drive A, this waits until the folder list shows its single child, "sub".
    QTRY_VERIFY(picker.Dir1->model()->rowCount(picker.Dir1->rootIndex()) == 1);
    const QModelIndex sub = picker.Dir1->model()->index(0, 0, picker.Dir1->rootIndex());
    QCOMPARE(sub.data().toString(), QString("sub"));
    QTest::mouseClick(picker.Dir1->viewport(), Qt::LeftButton, {}, picker.Dir1->visualRect(sub).center());
    QCOMPARE(picker.currentFolder(), place.a.filePath("sub"));
    QTRY_COMPARE(ListedFiles(picker), QStringList{"s.txt"});
    // Moving the folder leaves the name box's text as it was.
    QCOMPARE(picker.Combo1->currentText(), QString("*.txt"));
}

void TestFilePicker::unreadableDriveKeepsPreviousPlace() {
    TwoDrives place;
    QVERIFY(place.ok);
    // This folder is never created; it is offered as a third drive that cannot be read.
    const QString gone = place.b.filePath("no-medium");
    Form_file_select picker;
    picker.setDriveSource([&] { return place.drives({gone}); });
    QVERIFY(picker.setFolder(place.a.filePath("sub")));

    // Choosing the unreadable drive puts the combo back to index 0 and keeps both the drive and
    // the folder unchanged.
    picker.Drive1->setCurrentIndex(2);
    QCOMPARE(picker.Drive1->currentIndex(), 0);
    QCOMPARE(picker.currentDrive(), place.a.path());
    QCOMPARE(picker.currentFolder(), place.a.filePath("sub"));
    // setFolder returns false for a missing folder and stays where it was.
    QVERIFY(!picker.setFolder(gone));
    QCOMPARE(picker.currentFolder(), place.a.filePath("sub"));

    // A drive that disappears between two uses leaves its folder for the first drive there is.
    QTemporaryDir stick;
    const QString stickPath = stick.path();
    // The new source lists the stick's path, and goes on listing it after the folder has been
    // removed.
    picker.setDriveSource([&] { return place.drives({stickPath}); });
    QVERIFY(picker.setFolder(stickPath));
    // The folder is removed while the picker is hidden, so the next PickFileName finds its folder
    // gone and moves to the first listed drive, A.
    stick.remove();
    WhenReady answer(
        picker, [&] { return picker.isVisible(); },
        [&] { QTest::mouseClick(picker.Command_OK, Qt::LeftButton); });
    picker.PickFileName("*.txt");
    QCOMPARE(picker.currentFolder(), place.a.path());
    QCOMPARE(picker.Drive1->currentText(), QString("A"));
}

// The condition counts ticks of an unrelated timer. Five ticks at 10 ms can only arrive if the
// picker's wait keeps other timers running, so the checks run at least 50 ms into the wait.
void TestFilePicker::otherWindowsStayLive() {
    Form_file_select picker;
    QWidget other;
    other.show();
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    WhenReady answer(
        picker, [&] { return ticks >= 5; },
        [&] {
            // While the picker waits there is no modal widget, the picker is non-modal, and the
            // other window stays enabled.
            QVERIFY(!QApplication::activeModalWidget());
            QCOMPARE(picker.windowModality(), Qt::NonModal);
            QVERIFY(other.isEnabled());
            QTest::mouseClick(picker.Command_OK, Qt::LeftButton);
        });
    // OK with the name box untouched returns the caller's wildcard.
    QCOMPARE(picker.PickFileName("*.xls"), QString("*.xls"));
    QVERIFY(answer.done);
}

void TestFilePicker::secondRequestWhileOneWaits() {
    Form_file_select picker;
    QString nested = "not asked";
    WhenReady answer(
        picker, [&] { return picker.isVisible(); },
        [&] {
            // A second caller (another window's button) while the first waits: no name for it, and the
            // first keeps its own.
            nested = picker.PickFileName("*.xls");
            // The nested PickFileName has already returned empty, and the window stays open for
            // the first caller.
            QVERIFY(picker.isVisible());
            picker.Combo1->setEditText("first.txt");
            QTest::mouseClick(picker.Command_OK, Qt::LeftButton);
        });
    // The first caller gets the name typed after the nested call, not anything from it.
    QCOMPARE(picker.PickFileName("*.txt"), QString("first.txt"));
    QCOMPARE(nested, QString());
}

void TestFilePicker::onePickerPerModule() {
    MemorySettings settings;
    ComPortMap ports(&settings);
    ScriptedPrompts prompts;
    Module1 module(&prompts, &settings, &ports);
    // FileSelectWindow returns a reference; its address is kept so later calls can be checked for
    // the same object.
    Form_file_select* picker = &FileSelectWindow(module);
    WhenReady answer(
        *picker, [&] { return picker->isVisible(); },
        [&] { QTest::mouseClick(picker->Command_OK, Qt::LeftButton); });
    QCOMPARE(module.PickFileName("*.xls"), QString("*.xls"));
    // A second call for the same module gives the same picker object.
    QCOMPARE(&FileSelectWindow(module), picker);
    // count(picker) counts how often this pointer appears among the top-level widgets; exactly
    // once means no second picker window was created.
    QCOMPARE(QApplication::topLevelWidgets().count(picker), 1);
    // The program's Exit while the user chooses: the picker closes and gives no name.
    WhenReady exit(
        *picker, [&] { return picker->isVisible(); }, [&] { module.StopActivities(); });
    // StopActivities, called during the wait, hides the picker, so PickFileName returns an empty
    // string.
    QCOMPARE(module.PickFileName("*.xls"), QString());
    QVERIFY(exit.done);
    QVERIFY(picker->isHidden());
    QVERIFY(!picker->isPicking());
}

void TestFilePicker::screenshot() {
    // Without this folder variable the test is skipped, so ordinary runs write no image.
    const QString folder = qEnvironmentVariable("KZ9_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("KZ9_SCREENSHOT_DIR is not set");
    QTemporaryDir drive;
    const QString configs = drive.filePath("configurations");
    QVERIFY(QDir().mkpath(configs + "/site-north") && QDir().mkpath(configs + "/site-south"));
    for (const char* name : {"meter-004711.txt", "meter-004712.txt", "meter-004713-before-repair.txt"})
        QVERIFY(WriteFile(QDir(configs).filePath(name)));
    Form_file_select picker;
    // Two drives: root, and the temporary folder labelled as home.
    picker.setDriveSource([&] {
        return QList<DriveEntry>{{"/", "/"},
                                 {drive.path(), QDir::toNativeSeparators(drive.path()) + " [home]"}};
    });
    // The temporary drive is chosen before setFolder moves into its "configurations" folder.
    picker.Drive1->setCurrentIndex(1);
    QVERIFY(picker.setFolder(configs));
    WhenReady shoot(
        picker, [&] { return picker.isVisible() && !picker.fileEntryRect("meter-004712.txt").isEmpty(); },
        [&] {
            QTest::mouseClick(picker.File1->viewport(), Qt::LeftButton, {},
                              picker.fileEntryRect("meter-004712.txt").center());
            // Processes events for 300 ms, so the selection made by the click is shown in the
            // grabbed image.
            QTest::qWait(300);
            QVERIFY(QDir().mkpath(folder));
            // grab() renders the picker into a pixmap, saved as PNG in the folder, which is
            // created first if needed.
            QVERIFY(picker.grab().save(QDir(folder).filePath("file-picker.png")));
            QTest::mouseClick(picker.Command_cancel, Qt::LeftButton);
        });
    // The returned name is not checked; the action ends with Cancel.
    picker.PickFileName("*.txt");
    QVERIFY(shoot.done);
}

QTEST_MAIN(TestFilePicker)
#include "tst_file_picker.moc"
