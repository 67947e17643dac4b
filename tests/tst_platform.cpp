/*
 * Qt Test cases for the platform layer: twip-to-pixel conversion, FormBuilder turning control
 * designs into widgets, COM port names and their assignment to serial devices through pins and
 * overrides, scripted and dialog-based prompts, a settings store, the FlexGrid table widget and
 * FormPrinter's PDF output. Slots ending in _data fill rows that the test slot of the same name
 * reads with QFETCH, once per row. Helpers in the anonymous namespace answer modal dialogs from a
 * zero-delay timer, render a PDF page with pdftoppm and find the bounding box of matching pixels,
 * so the print tests can compare positions in points. Tests that need pdftoppm, a private
 * XDG_CONFIG_HOME, no default printer or Linux device paths skip when these are absent.
 */
#include "ComNames.h"
#include "ComPortMap.h"
#include "FileModes.h"
#include "FlexGrid.h"
#include "FormBuilder.h"
#include "FormPrinter.h"
#include "MemorySettings.h"
#include "QtPrompts.h"
#include "ScriptedPrompts.h"
#include "SettingsStore.h"
#include "Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace {
// "n=path" for every port number that stands for a device.
QStringList Assignments(const ComPortMap& ports) {
    QStringList lines;
    // Runs one number past kLastPort and skips numbers whose devicePath is empty, so a device
    // placed beyond the last port would appear in the list and break the comparison; each
    // remaining number becomes one line in ascending order, e.g. "1=/dev/ttyS0".
    for (int n = 0; n <= ComPortMap::kLastPort + 1; ++n)
        if (const QString path = ports.devicePath(n); !path.isEmpty())
            lines << QStringLiteral("%1=%2").arg(n).arg(path);
    return lines;
}

// Runs `answer` on the modal dialog that the code under test opens next.
template <class Dialog> void WhenModalOpens(std::function<void(Dialog*)> answer) {
    // A zero-delay single shot fires only once an event loop runs, here the one the modal dialog
    // starts, so `answer` meets the dialog while it is open; the helper must be called before the
    // code that opens the dialog. `answer` is captured by copy because the lambda outlives this
    // call.
    QTimer::singleShot(0, [answer] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<Dialog*>(modal);
        // Closing an unexpected modal lets the blocking call under test return, and QVERIFY then
        // fails the test; QVERIFY only leaves this lambda, so `answer` is never reached with a
        // null dialog.
        if (!dialog && modal)
            modal->close(); // another box than the one expected: do not leave the test waiting on it
        QVERIFY(dialog);
        answer(dialog);
    });
}

// Where a page's printable area starts, in points from the paper's corner.
QPointF PrintableCorner() {
    // A fresh PDF printer with its default page layout; the print tests measure positions on the
    // rendered page from this corner.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    return printer.pageLayout().paintRect(QPageLayout::Point).topLeft();
}

// Renders page 1 of a PDF at 72 dpi, so one pixel is one point; a null image when pdftoppm is missing.
QImage RenderPdf(const QString& pdf, const QString& folder) {
    // findExecutable searches PATH; an empty result means the tool is absent and the callers skip
    // their image checks.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (tool.isEmpty())
        return {};
    const QString prefix = folder + QStringLiteral("/page");
    // -r 72 makes one pixel one point, -f 1 starts at the first page and -singlefile writes
    // prefix.png without a page-number suffix. The exit code is not checked: a failed run leaves
    // no file, the QImage below comes back null and the callers skip as for a missing tool.
    QProcess::execute(tool, {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                             QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-singlefile"), pdf,
                             prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

// Bounding box of the pixels that match `wanted`.
QRect Find(const QImage& image, const std::function<bool(QColor)>& wanted) {
    // Starts as a null rect; uniting a null rect with another yields the other, so the first match
    // seeds the box and an empty result means no pixel matched. Example: matches at (3,5) and
    // (7,2) give the box from (3,2) to (7,5), 5 by 4 pixels.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (wanted(image.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// True only when the file opens and its first four bytes are the PDF header "%PDF"; a missing or
// shorter file gives false.
bool IsPdf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == "%PDF";
}
} // namespace

// Registers the two enums with the meta-type system so they can be QTest data columns and be read
// back with QFETCH in the message-box tests.
Q_DECLARE_METATYPE(Prompts::Buttons)
Q_DECLARE_METATYPE(Prompts::Answer)

class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    // Runs once before any test slot; the display name it sets is the window title the Qt prompt
    // tests expect when no title is given.
    void initTestCase();

    void twipsFollowTheScreensDpi();
    void formBuilderPlacesControls();
    void formBuilderSetsKindsAndFonts();
    void designSizeIncludesFrameAndCentres_data();
    void designSizeIncludesFrameAndCentres();

    void orderDevices_data();
    void orderDevices();
    void comNames_data();
    void comNames();
    void comNamesListed_data();
    void comNamesListed();
    void privateFolder_data();
    void privateFolder();
    void addOverride_data();
    void addOverride();
    void portAssignment_data();
    void portAssignment();
    void pinnedLinkToPresentDeviceTakesOneNumber();
    void describeSaysWhatAnEntryStandsFor();

    void scriptedPromptsAnswerInOrder();
    void scriptedPromptsRecordWhatWasNotExpected();
    void scriptedAnswerRunsWhilePromptIsOpen();
    void allowedMessagesComeAnyTime();
    void qtInputBox_data();
    void qtInputBox();
    void qtMsgBox_data();
    void qtMsgBox();

    void qtPromptsSurviveTheirWindowClosing();

    void settingsRoundTrip();

    void gridCurrentCellAndMatrix();
    void gridClickSelectsTheCell_data();
    void gridClickSelectsTheCell();
    void gridAlignment_data();
    void gridAlignment();
    void gridClearKeepsSizes();
    void gridPictureShowsFixedCellsGrey();

    void printFormToPdf();
    void printTextAndImagePlacesImageInPageTwips();
    void printWithoutPrinterGoesToDocuments();
};

void TestPlatform::initTestCase() {
    QGuiApplication::setApplicationDisplayName(QStringLiteral("KZ9 Test Tool"));
}

void TestPlatform::twipsFollowTheScreensDpi() {
    // The logical DPI of the primary screen decides the expected pixels: at 96 dpi, 1440 twips are
    // 96 pixels and 720 twips 48.
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
    // 1440 twips are one inch.
    QCOMPARE(Twips(1440), qRound(dpi));
    QCOMPARE(Twips(0), 0);
    // TwipsRect converts left, top, width and height each on its own, so a zero height stays zero.
    QCOMPARE(TwipsRect(1440, 720, 2880, 0), QRect(qRound(dpi), qRound(dpi / 2), qRound(2 * dpi), 0));
}

// A slice of the designs: controls on the window, inside a frame, hidden at start.
static const QList<ControlDesign> kDesign = {
    {"Frame1", ControlKind::Frame, "Temperature Calibration", 5160, 120, 3495, 1935},
    {"Text_hitmp", ControlKind::TextBox, "Hi Temp=", 120, 360, 2175, 375, true, 0, "Frame1"},
    {"Command_hiressmpl", ControlKind::Button, " <   Kz9 Sampled", 2400, 840, 975, 375, false, 0, "Frame1"},
    {"Command_acq", ControlKind::Button, "Acquire data to Excel file", 4320, 1920, 975, 735},
    {"Text1_wait", ControlKind::BorderlessMultiLineTextBox, "Please Wait\r\nGetting KZ9 Data...\r\n", 3240,
     2400, 3855, 1215, true, 18},
    {"Text_csv", ControlKind::BorderlessTextBox, "Csv=", 4080, 2520, 2055, 255},
    {"Text_error_list", ControlKind::MultiLineTextBox, "12 = Power up initialization\r\n", 480, 480, 3495,
     3375},
    {"Label1", ControlKind::Label, "Select COM Port:", 240, 240, 1695, 255},
    {"Combo_sim", ControlKind::ComboList, "Sim=Disabled", 120, 1440, 1815, 315},
    {"Check_flo_sim", ControlKind::CheckBox, "", 1680, 240, 255, 255, false},
    {"Line1", ControlKind::Line, "", 9840, 4800, 360, 0},
    {"MSFlexGrid1", ControlKind::Grid, "", 240, 720, 3975, 5655},
};

void TestPlatform::formBuilderPlacesControls() {
    QWidget window;
    FormBuilder builder(&window);
    builder.add(kDesign);
    // Each design entry must become a widget found by its object name; an empty parent means the
    // window itself, any other parent names a control such as Frame1, whose children keep
    // coordinates relative to it.
    for (const ControlDesign& design : kDesign) {
        auto* control = window.findChild<QWidget*>(design.name);
        QVERIFY2(control, qPrintable(design.name));
        QCOMPARE(control->parentWidget(),
                 design.parent.isEmpty() ? &window : window.findChild<QWidget*>(design.parent));
        // Entries designed invisible must start hidden, the rest shown.
        QCOMPARE(control->isHidden(), !design.visible);
        // Line entries are left out here because their zero design height is not kept; their
        // geometry is checked below.
        if (design.kind != ControlKind::Line)
            QCOMPARE(control->geometry(), TwipsRect(design.left, design.top, design.width, design.height));
    }
    // A line of no height in the design is still one pixel high.
    QCOMPARE(builder.control<QFrame>("Line1")->geometry(), QRect(Twips(9840), Twips(4800), Twips(360), 1));
    // A horizontal line is built as a QFrame with the HLine shape.
    QCOMPARE(builder.control<QFrame>("Line1")->frameShape(), QFrame::HLine);
}

void TestPlatform::formBuilderSetsKindsAndFonts() {
    QWidget window;
    FormBuilder builder(&window);
    builder.add(kDesign);
    QCOMPARE(builder.control<QGroupBox>("Frame1")->title(), QStringLiteral("Temperature Calibration"));
    QCOMPARE(builder.control<QLineEdit>("Text_hitmp")->text(), QStringLiteral("Hi Temp="));
    QVERIFY(builder.control<QLineEdit>("Text_hitmp")->hasFrame());
    QCOMPARE(builder.control<QPushButton>("Command_acq")->text(),
             QStringLiteral("Acquire data to Excel file"));
    QCOMPARE(builder.control<QLabel>("Label1")->text(), QStringLiteral("Select COM Port:"));
    // A ComboList shows its design text only as a placeholder with no item chosen, hence current
    // index -1.
    QCOMPARE(builder.control<QComboBox>("Combo_sim")->placeholderText(), QStringLiteral("Sim=Disabled"));
    QCOMPARE(builder.control<QComboBox>("Combo_sim")->currentIndex(), -1);
    QVERIFY(builder.control<QCheckBox>("Check_flo_sim"));
    QVERIFY(builder.control<FlexGrid>("MSFlexGrid1"));

    auto* wait = builder.control<QPlainTextEdit>("Text1_wait");
    // The design's CRLF line ends become plain newlines in the text box.
    QCOMPARE(wait->toPlainText(), QStringLiteral("Please Wait\nGetting KZ9 Data...\n"));
    // The entry's font field sets the point size, 18 here, and leaves the family at the default
    // font's.
    QCOMPARE(wait->font().pointSize(), 18);
    QCOMPARE(wait->font().family(), QFont().family());
    QCOMPARE(wait->frameShape(), QFrame::NoFrame);
    // An entry without a font size keeps the window's point size, and a multi-line box that is not
    // borderless keeps a frame.
    QCOMPARE(builder.control<QPlainTextEdit>("Text_error_list")->font().pointSize(),
             window.font().pointSize());
    QVERIFY(builder.control<QPlainTextEdit>("Text_error_list")->frameShape() != QFrame::NoFrame);

    // Borderless boxes read like labels: no frame, the window's colour behind the text.
    auto* csv = builder.control<QLineEdit>("Text_csv");
    QVERIFY(!csv->hasFrame());
    // The Base role, which fills a line edit's background, must carry the window's Window colour.
    QCOMPARE(csv->palette().color(QPalette::Base), window.palette().color(QPalette::Window));
}

void TestPlatform::designSizeIncludesFrameAndCentres_data() {
    QTest::addColumn<int>("controlTop"); // a 1215 x 495 button at 8040, controlTop; -1 for none
    QTest::addColumn<QSize>("client");
    // Client area expected for design size 11055 x 7680: the outer size less 120 twips of frame
    // width and 510 of frame height, each converted on its own so rounding matches; at 96 dpi that
    // is 737 - 8 = 729 by 512 - 34 = 478 pixels.
    const QSize design(Twips(11055) - Twips(120), Twips(7680) - Twips(510));
    QTest::newRow("empty window") << -1 << design;
    QTest::newRow("controls inside") << 6000 << design;
    // Form1's bottom row ends at 7335 twips, below the 7170 that its 7680 leave inside the frame.
    QTest::newRow("controls below the client area")
        << 6840 << QSize(design.width(), Twips(6840) + Twips(495) + Twips(FormBuilder::kOverflowMargin));
}

void TestPlatform::designSizeIncludesFrameAndCentres() {
    QFETCH(int, controlTop);
    QFETCH(QSize, client);
    QWidget window;
    FormBuilder builder(&window);
    // A controlTop of -1 adds nothing, so the empty row checks the plain design size.
    if (controlTop >= 0)
        builder.add({"Command3", ControlKind::Button, "Exit", 8040, controlTop, 1215, 495});
    // Called after the control is added, so the size may grow to take it in.
    builder.setDesignSize(11055, 7680);
    QCOMPARE(window.size(), client);
    // Rebuilds the outer frame from the window position and client size plus the frame allowance,
    // then checks that its centre lies within two pixels, summed over both axes, of the available
    // screen area's centre to allow for rounding.
    const QRect outer(window.pos(), client + QSize(Twips(120), Twips(510)));
    const QPoint offset = outer.center() - window.screen()->availableGeometry().center();
    QVERIFY2(offset.manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
}

void TestPlatform::orderDevices_data() {
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QStringList>("ordered");
    // Expected order: ttyS before ttyUSB before ttyACM, numeric order inside each family, names
    // with no number, trailing characters or another family dropped, and bare names without /dev/
    // handled the same way.
    QTest::newRow("families in order") << QStringList{"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyS0"}
                                       << QStringList{"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyACM0"};
    QTest::newRow("numbers, not letters")
        << QStringList{"/dev/ttyUSB10", "/dev/ttyUSB2", "/dev/ttyS11", "/dev/ttyS9"}
        << QStringList{"/dev/ttyS9", "/dev/ttyS11", "/dev/ttyUSB2", "/dev/ttyUSB10"};
    QTest::newRow("no pseudo-terminals or others")
        << QStringList{"/dev/pts/3", "/dev/ttyAMA0", "/dev/tty0", "/dev/ttyUSB", "/dev/ttyS1x", "/dev/ttyS1"}
        << QStringList{"/dev/ttyS1"};
    QTest::newRow("bare names") << QStringList{"ttyUSB1", "ttyS0"} << QStringList{"ttyS0", "ttyUSB1"};
    QTest::newRow("none") << QStringList{} << QStringList{};
}

void TestPlatform::orderDevices() {
    QFETCH(QStringList, found);
    QFETCH(QStringList, ordered);
    QCOMPARE(ComPortMap::OrderDevices(found), ordered);
}

void TestPlatform::comNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("device");
    QTest::newRow("COM1") << "COM1" << 1 << R"(\\.\COM1)";
    QTest::newRow("COM9") << "COM9" << 9 << R"(\\.\COM9)";
    QTest::newRow("COM10") << "COM10" << 10 << R"(\\.\COM10)";
    QTest::newRow("COM255") << "COM255" << 255 << R"(\\.\COM255)";
    QTest::newRow("lower case") << "com3" << 3 << R"(\\.\COM3)";
    QTest::newRow("blanks around") << " COM4\t" << 4 << R"(\\.\COM4)";
    QTest::newRow("device path") << R"(\\.\COM12)" << 12 << R"(\\.\COM12)";
    // Each rejected name gives number 0, and DevicePath(0) must then be empty; inner blanks,
    // leading zeros, signs and values past 255 are all rejected.
    QTest::newRow("blank inside") << "COM 4" << 0 << "";
    QTest::newRow("COM0") << "COM0" << 0 << "";
    QTest::newRow("COM256") << "COM256" << 0 << "";
    QTest::newRow("COM1000") << "COM1000" << 0 << "";
    QTest::newRow("leading zero") << "COM01" << 0 << "";
    QTest::newRow("COMx") << "COMx" << 0 << "";
    QTest::newRow("COM alone") << "COM" << 0 << "";
    QTest::newRow("sign") << "COM-1" << 0 << "";
    QTest::newRow("other device") << "LPT1" << 0 << "";
    QTest::newRow("empty") << "" << 0 << "";
}

void TestPlatform::comNames() {
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(QString, device);
    QCOMPARE(ComNames::Number(name), number);
    // Feeding Number's result to DevicePath checks both at once, including that 0 maps to no
    // device path.
    QCOMPARE(ComNames::DevicePath(ComNames::Number(name)), device);
}

void TestPlatform::comNamesListed_data() {
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("ordered");
    // Ordered sorts by port number, keeps one entry per number however it was written, writes it
    // as upper-case COMn and drops names that Number rejects.
    QTest::newRow("numbers, not letters")
        << QStringList{"COM10", "COM2", "COM1", "COM100"} << QStringList{"COM1", "COM2", "COM10", "COM100"};
    QTest::newRow("each once, written alike")
        << QStringList{"com3", "COM3", R"(\\.\COM3)", "COM1"} << QStringList{"COM1", "COM3"};
    QTest::newRow("no other names") << QStringList{"LPT1", "COM0", "COM256", "COM7", ""}
                                    << QStringList{"COM7"};
    QTest::newRow("none") << QStringList{} << QStringList{};
}

void TestPlatform::comNamesListed() {
    QFETCH(QStringList, listed);
    QFETCH(QStringList, ordered);
    QCOMPARE(ComNames::Ordered(listed), ordered);
}

// Only a folder of this user's that nobody else may write into can steer the program.
void TestPlatform::privateFolder_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("isPrivate");
    // Only the write bits of group and others decide: read and search for others are allowed, the
    // sticky bit does not make a writable folder private, and a plain file or a missing path never
    // counts.
    QTest::newRow("owner only") << "folder" << 0700 << true;
    QTest::newRow("others may read") << "folder" << 0755 << true;
    QTest::newRow("group may write") << "folder" << 0770 << false;
    QTest::newRow("anyone may write") << "folder" << 0707 << false;
    QTest::newRow("sticky, anyone may write") << "folder" << 01777 << false;
    QTest::newRow("a file") << "file" << 0700 << false;
    QTest::newRow("missing") << "missing" << 0700 << false;
}

void TestPlatform::privateFolder() {
    QFETCH(QString, entry);
    QFETCH(int, mode);
    QFETCH(bool, isPrivate);
    // The temporary root and everything made in it are removed when the test returns.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString path = root.filePath(entry);
    if (entry == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(path));
    else if (entry == QLatin1String("file"))
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
    // chmod returns 0 on success and sets the exact mode, so the process umask cannot change the
    // bits under test; the missing entry has nothing to change.
    if (entry != QLatin1String("missing"))
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    QCOMPARE(FileModes::PrivateFolder(path), isPrivate);
}

void TestPlatform::addOverride_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("path");
    // Options read "COMn=path"; the split is at the first '=', so the path may hold blanks or
    // further '=' signs. The number column is the port looked up afterwards, with an empty path
    // expected for rejected options, e.g. COM16 is refused and port 16 stays empty.
    QTest::newRow("COM1") << "COM1=/dev/pts/4" << true << 1 << "/dev/pts/4";
    QTest::newRow("COM15") << "COM15=/tmp/kz9 meter" << true << 15 << "/tmp/kz9 meter";
    QTest::newRow("lower case") << "com3=/dev/ttyUSB0" << true << 3 << "/dev/ttyUSB0";
    QTest::newRow("= in path") << "COM2=/tmp/a=b" << true << 2 << "/tmp/a=b";
    QTest::newRow("COM0") << "COM0=/dev/pts/4" << false << 0 << "";
    QTest::newRow("COM16") << "COM16=x" << false << 16 << "";
    QTest::newRow("not a number") << "COMx=/dev/pts/4" << false << 0 << "";
    QTest::newRow("no =") << "COM3" << false << 3 << "";
    QTest::newRow("empty path") << "COM3=" << false << 3 << "";
    QTest::newRow("leading zero") << "COM03=/dev/pts/4" << false << 3 << "";
    QTest::newRow("no COM") << "3=/dev/pts/4" << false << 3 << "";
    QTest::newRow("empty") << "" << false << 0 << "";
}

void TestPlatform::addOverride() {
    QFETCH(QString, option);
    QFETCH(bool, accepted);
    QFETCH(int, number);
    QFETCH(QString, path);
    ComPortMap ports;
    // An empty device list leaves no found device to fill a number, so only an accepted override
    // can make devicePath non-empty.
    ports.setDevices({});
    QCOMPARE(ports.addOverride(option), accepted);
    QCOMPARE(ports.overrides().size(), accepted ? 1 : 0);
    QCOMPARE(ports.devicePath(number), path);
}

void TestPlatform::portAssignment_data() {
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QStringList>("pins"); // "n=path" in "Comm Setting"/"COM<n>"
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("expected");
    // Found devices take numbers from 1 in OrderDevices order: ttyS0, ttyS1 and ttyUSB0 become 1,
    // 2 and 3.
    QTest::newRow("devices in turn") << QStringList{"/dev/ttyUSB0", "/dev/ttyS1", "/dev/ttyS0"}
                                     << QStringList{} << QStringList{}
                                     << QStringList{"1=/dev/ttyS0", "2=/dev/ttyS1", "3=/dev/ttyUSB0"};
    // A pin takes its number and removes the device from the fill, so ttyS0 moves to the first
    // free number, 2.
    QTest::newRow("pinned device moves, others fill in")
        << QStringList{"/dev/ttyS0", "/dev/ttyUSB0"} << QStringList{"1=/dev/ttyUSB0"} << QStringList{}
        << QStringList{"1=/dev/ttyUSB0", "2=/dev/ttyS0"};
    // A pin to a device not found still holds its number: ttyS0 gets 1, the absent pin 2, and
    // ttyS1 skips to 3.
    QTest::newRow("pin to an absent device keeps its number")
        << QStringList{"/dev/ttyS0", "/dev/ttyS1"} << QStringList{"2=/dev/serial/by-id/usb-absent"}
        << QStringList{} << QStringList{"1=/dev/ttyS0", "2=/dev/serial/by-id/usb-absent", "3=/dev/ttyS1"};
    // The override takes COM1 from the pin, and the pinned device falls back to the next free
    // number, 2.
    QTest::newRow("override beats pin")
        << QStringList{"/dev/ttyS0"} << QStringList{"1=/dev/ttyS0"} << QStringList{"COM1=/dev/pts/5"}
        << QStringList{"1=/dev/pts/5", "2=/dev/ttyS0"};
    QTest::newRow("override of a high number")
        << QStringList{} << QStringList{} << QStringList{"COM7=/dev/pts/2"} << QStringList{"7=/dev/pts/2"};
    // Seventeen devices for fifteen numbers: 1 to 15 take ttyUSB0 to ttyUSB14 and number 16, which
    // Assignments also queries, must stay empty.
    QStringList many;
    for (int n = 0; n < 17; ++n)
        many << QStringLiteral("/dev/ttyUSB%1").arg(n);
    QStringList firstFifteen;
    for (int n = 1; n <= 15; ++n)
        firstFifteen << QStringLiteral("%1=/dev/ttyUSB%2").arg(n).arg(n - 1);
    QTest::newRow("only fifteen numbers") << many << QStringList{} << QStringList{} << firstFifteen;
}

void TestPlatform::portAssignment() {
#ifdef Q_OS_WIN
    QSKIP("device paths are Linux only");
#endif
    QFETCH(QStringList, devices);
    QFETCH(QStringList, pins);
    QFETCH(QStringList, options);
    QFETCH(QStringList, expected);
    MemorySettings settings;
    // A pin "1=/dev/ttyUSB0" becomes key COM1 with value /dev/ttyUSB0 in the "Comm Setting"
    // section; section from field 1 to the end keeps any '=' inside the path.
    for (const QString& pin : pins)
        settings.SaveSetting("Comm Setting", "COM" + pin.section('=', 0, 0), pin.section('=', 1));
    // The pins are stored before the map is built and before setDevices numbers the found devices.
    ComPortMap ports(&settings);
    ports.setDevices(devices);
    // Every option in the table must be accepted, or the assignment check would test the wrong
    // thing.
    for (const QString& option : options)
        QVERIFY(ports.addOverride(option));
    QCOMPARE(Assignments(ports), expected);
}

void TestPlatform::pinnedLinkToPresentDeviceTakesOneNumber() {
#ifdef Q_OS_WIN
    QSKIP("device paths are Linux only");
#endif
    // A pin names the device by a stable link; the device itself is also listed as present.
    QTemporaryDir dir;
    // Two empty files named like USB serial devices, and below a symbolic link to the second one.
    for (const char* name : {"ttyUSB0", "ttyUSB1"}) {
        QFile device(dir.filePath(name));
        QVERIFY(device.open(QIODevice::WriteOnly));
    }
    const QString link = dir.filePath("usb-KZ9_adapter-if00");
    // QFile::link makes a symbolic link on Linux; the pin names the link while the found list
    // names ttyUSB1 directly.
    QVERIFY(QFile::link(dir.filePath("ttyUSB1"), link));
    MemorySettings settings;
    settings.SaveSetting("Comm Setting", "COM4", link);
    ComPortMap ports(&settings);
    // Given in reverse order; the expected list shows ttyUSB0 at number 1 and ttyUSB1 only through
    // its link at COM4, not under a second number.
    ports.setDevices({dir.filePath("ttyUSB1"), dir.filePath("ttyUSB0")});
    QCOMPARE(Assignments(ports), (QStringList{"1=" + dir.filePath("ttyUSB0"), "4=" + link}));
}

void TestPlatform::describeSaysWhatAnEntryStandsFor() {
    ComPortMap ports;
    ports.setDevices({});
    QTemporaryDir dir;
    QFile device(dir.filePath("ttyUSB0"));
    QVERIFY(device.open(QIODevice::WriteOnly));
    ports.setOverride(2, device.fileName());
    ports.setOverride(3, dir.filePath("gone"));
    // Port 0 means running without a meter; a number with no path says so; a path that exists is
    // named as is, and one that does not is marked not present, which is why device is a real
    // file.
    QCOMPARE(ports.describe(0), QStringLiteral("No port: the tool runs without a meter."));
    QCOMPARE(ports.describe(1), QStringLiteral("COM1 stands for no device on this computer."));
    QCOMPARE(ports.describe(2), "COM2 is " + device.fileName());
    QCOMPARE(ports.describe(3), "COM3 is " + dir.filePath("gone") + " (not present)");
    // An empty path takes the override away again.
    ports.setOverride(2, QString());
    QCOMPARE(ports.describe(2), QStringLiteral("COM2 stands for no device on this computer."));
}

void TestPlatform::scriptedPromptsAnswerInOrder() {
    // ScriptedPrompts answers prompts from a queue of expectations, each matched in turn by text
    // and kind, and by title when one is given; it also records every prompt, its details and the
    // beeps.
    ScriptedPrompts prompts;
    prompts.expectInput("Please Enter Phone Number", "5551234", QString("Enter Phone Number to dial"));
    prompts.expectInput("Enter Password", "secret");
    prompts.expectMessage("Invalid Password");
    prompts.expectMessage("Do you want to disable Nan Detect ?", Prompts::Answer::Yes);
    QVERIFY(!prompts.done());

    // The title matches the expectation; the offered default is only recorded in history, and the
    // scripted answer is returned instead.
    QCOMPARE(prompts.InputBox("Please Enter Phone Number", "Enter Phone Number to dial", "5550000"),
             QStringLiteral("5551234"));
    // An expectation without a title accepts any title; the fourth argument asks for masked input,
    // which history records.
    QCOMPARE(prompts.InputBox("Enter Password", "Any title", {}, true), QStringLiteral("secret"));
    // Beeps are counted but are not prompts, so they appear neither in seen nor in history, whose
    // index 3 is the second message.
    prompts.Beep();
    // expectMessage without an answer scripts Ok, which fits MsgBox's default Ok button.
    QCOMPARE(prompts.MsgBox("Invalid Password"), Prompts::Answer::Ok);
    QCOMPARE(prompts.MsgBox("Do you want to disable Nan Detect ?", Prompts::Buttons::YesNo),
             Prompts::Answer::Yes);
    prompts.Beep();

    // done() needs every expectation used and, as the next test shows, no recorded failure.
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QCOMPARE(prompts.seen(), (QStringList{"Please Enter Phone Number", "Enter Password", "Invalid Password",
                                          "Do you want to disable Nan Detect ?"}));
    QCOMPARE(prompts.beeps(), 2);
    QCOMPARE(prompts.history().at(0).defaultText, QStringLiteral("5550000"));
    QVERIFY(!prompts.history().at(0).masked);
    QVERIFY(prompts.history().at(1).masked);
    QCOMPARE(prompts.history().at(3).buttons, Prompts::Buttons::YesNo);
}

void TestPlatform::scriptedPromptsRecordWhatWasNotExpected() {
    {
        ScriptedPrompts prompts; // nothing expected: a declining answer
        // Unexpected prompts get the declining answer of their box: No for YesNo, Cancel for
        // OkCancel, an empty string for input; each adds one failure and done() stays false.
        QCOMPARE(prompts.MsgBox("Surprise", Prompts::Buttons::YesNo), Prompts::Answer::No);
        QCOMPARE(prompts.MsgBox("Surprise", Prompts::Buttons::OkCancel), Prompts::Answer::Cancel);
        QCOMPARE(prompts.InputBox("Surprise"), QString());
        QCOMPARE(prompts.failures().size(), 3);
        QVERIFY(!prompts.done());
    }
    {
        ScriptedPrompts prompts; // another text than the next one expected: that one stays expected
        prompts.expectInput("Enter Value", "7");
        // Matching is case-sensitive: "Enter value" is a failure, and a wrong text leaves the
        // expectation in place, so the correct prompt after it still gets 7.
        QCOMPARE(prompts.InputBox("Enter value"), QString());
        QCOMPARE(prompts.pending(), 1);
        QCOMPARE(prompts.InputBox("Enter Value"), QStringLiteral("7"));
        QCOMPARE(prompts.failures().size(), 1);
        // The failure message quotes the text that arrived.
        QVERIFY(prompts.failures().first().contains("\"Enter value\""));
    }
    {
        ScriptedPrompts prompts; // right text, wrong kind of prompt
        prompts.expectInput("Invalid Password", "x");
        // An input expectation does not answer a message box; the box gets its declining answer,
        // Cancel.
        QCOMPARE(prompts.MsgBox("Invalid Password", Prompts::Buttons::OkCancel), Prompts::Answer::Cancel);
        QCOMPARE(prompts.failures().size(), 1);
    }
    {
        ScriptedPrompts prompts; // wrong title
        prompts.expectInput("Enter flow value:", "1.5", QString("Enter flow cal value"));
        QCOMPARE(prompts.InputBox("Enter flow value:", "Enter volt cal value"), QString());
        QCOMPARE(prompts.failures().size(), 1);
        // Unlike a wrong text, a wrong title uses the expectation up: nothing is pending, and the
        // box got the empty string.
        QCOMPARE(prompts.pending(), 0);
    }
    {
        ScriptedPrompts prompts; // an answer the box does not offer
        prompts.expectMessage("No response detected", Prompts::Answer::Yes);
        // Yes is not among the buttons of an Ok box, so the box's Ok comes back and a failure is
        // recorded.
        QCOMPARE(prompts.MsgBox("No response detected"), Prompts::Answer::Ok);
        QCOMPARE(prompts.failures().size(), 1);
    }
    {
        ScriptedPrompts prompts; // a prompt that never came
        prompts.expectMessage("Invalid Password");
        // An expectation never met is not a failure; it keeps done() false and shows up in
        // report().
        QVERIFY(prompts.failures().isEmpty());
        QVERIFY(!prompts.done());
        QVERIFY(prompts.report().contains("Invalid Password"));
    }
}

void TestPlatform::allowedMessagesComeAnyTime() {
    ScriptedPrompts prompts;
    // The allowed text also matches the longer message with Index = 12, which gets the allowed No
    // without using up any expectation.
    prompts.allowMessage("Invalid value detected (NaN)", Prompts::Answer::No);
    prompts.expectInput("Enter Value", "7");
    prompts.expectMessage("Invalid value detected (NaN), Index = 29", Prompts::Answer::Yes);
    // Before, between and after the expected prompts, as often as they come, without using them up.
    QCOMPARE(prompts.MsgBox("Invalid value detected (NaN), Index = 12", Prompts::Buttons::YesNo),
             Prompts::Answer::No);
    QCOMPARE(prompts.InputBox("Enter Value"), QStringLiteral("7"));
    // The expected message itself takes its own answer.
    QCOMPARE(prompts.MsgBox("Invalid value detected (NaN), Index = 29", Prompts::Buttons::YesNo),
             Prompts::Answer::Yes);
    // While an expectation for this exact text was next, it won over the allowance and gave Yes;
    // once used, the same message falls back to the allowed No.
    QCOMPARE(prompts.MsgBox("Invalid value detected (NaN), Index = 29", Prompts::Buttons::YesNo),
             Prompts::Answer::No);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    // Allowed messages are recorded too: two allowed, one input and one expected message.
    QCOMPARE(prompts.seen().size(), 4);
    // Only messages: an input box of that text is still unexpected.
    QCOMPARE(prompts.InputBox("Invalid value detected (NaN)"), QString());
    // The input box is the one failure; done() was checked before it arrived.
    QCOMPARE(prompts.failures().size(), 1);
}

void TestPlatform::scriptedAnswerRunsWhilePromptIsOpen() {
    ScriptedPrompts prompts;
    // Owned by nobody; it is deleted inside the scripted reply, and the QPointer turns null when
    // that happens.
    auto* window = new QWidget;
    QPointer<QWidget> watch(window);
    // An InputReply runs while the input box is open; its MsgBox call takes the next expectation,
    // and the outer prompt is recorded before the inner one, as seen shows.
    prompts.expectInput("Enter Value", ScriptedPrompts::InputReply([&] {
                            // The user's other window closes while the box is open, and a second prompt
                            // follows.
                            delete window;
                            prompts.MsgBox("Inner question");
                            return QStringLiteral("12.5");
                        }));
    // Queued after the input expectation, so the nested message consumes it in order.
    prompts.expectMessage("Inner question");
    QCOMPARE(prompts.InputBox("Enter Value"), QStringLiteral("12.5"));
    QVERIFY(watch.isNull());
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QCOMPARE(prompts.seen(), (QStringList{"Enter Value", "Inner question"}));
}

void TestPlatform::qtInputBox_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("masked");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<QString>("result");
    QTest::newRow("own title") << "Enter Phone Number to dial" << false << true
                               << "Enter Phone Number to dial"
                               << "typed";
    QTest::newRow("application title, masked") << "" << true << true << "KZ9 Test Tool"
                                               << "typed";
    QTest::newRow("cancel") << "" << false << false << "KZ9 Test Tool"
                            << "";
}

void TestPlatform::qtInputBox() {
    QFETCH(QString, title);
    QFETCH(bool, masked);
    QFETCH(bool, accept);
    QFETCH(QString, shownTitle);
    QFETCH(QString, result);
    QString label, offered;
    QString windowTitle;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    // Queued before InputBox blocks in the dialog's event loop; it reads what the dialog shows,
    // types "typed" and accepts or rejects.
    WhenModalOpens<QInputDialog>([&](QInputDialog* dialog) {
        windowTitle = dialog->windowTitle();
        label = dialog->labelText();
        offered = dialog->textValue();
        echo = dialog->textEchoMode();
        dialog->setTextValue("typed");
        // Rejecting discards the typed text, so the cancel row expects an empty result.
        accept ? dialog->accept() : dialog->reject();
    });
    QtPrompts prompts;
    // An empty title falls back to the display name set in initTestCase, and masked input uses
    // Password echo.
    QCOMPARE(prompts.InputBox("Please Enter Phone Number", title, "5550000", masked), result);
    QCOMPARE(windowTitle, shownTitle);
    QCOMPARE(label, QStringLiteral("Please Enter Phone Number"));
    QCOMPARE(offered, QStringLiteral("5550000"));
    QCOMPARE(echo, masked ? QLineEdit::Password : QLineEdit::Normal);
}

void TestPlatform::qtMsgBox_data() {
    QTest::addColumn<Prompts::Buttons>("buttons");
    QTest::addColumn<int>("press"); // a QMessageBox::StandardButton, or 0 for the Escape key
    QTest::addColumn<Prompts::Answer>("answer");
    QTest::newRow("ok") << Prompts::Buttons::Ok << int(QMessageBox::Ok) << Prompts::Answer::Ok;
    QTest::newRow("ok/cancel: cancel")
        << Prompts::Buttons::OkCancel << int(QMessageBox::Cancel) << Prompts::Answer::Cancel;
    // Escape gives the box's declining answer: Cancel for OkCancel, No for YesNo.
    QTest::newRow("ok/cancel: escape") << Prompts::Buttons::OkCancel << 0 << Prompts::Answer::Cancel;
    QTest::newRow("yes/no: yes") << Prompts::Buttons::YesNo << int(QMessageBox::Yes) << Prompts::Answer::Yes;
    QTest::newRow("yes/no: escape") << Prompts::Buttons::YesNo << 0 << Prompts::Answer::No;
}

void TestPlatform::qtMsgBox() {
    QFETCH(Prompts::Buttons, buttons);
    QFETCH(int, press);
    QFETCH(Prompts::Answer, answer);
    QString text, windowTitle;
    WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        windowTitle = box->windowTitle();
        // A non-zero press clicks that standard button; 0 sends Escape to the box instead.
        if (press)
            box->button(QMessageBox::StandardButton(press))->click();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
    QtPrompts prompts;
    QCOMPARE(prompts.MsgBox("Invalid Password", buttons), answer);
    QCOMPARE(text, QStringLiteral("Invalid Password"));
    // The box's title is the application display name.
    QCOMPARE(windowTitle, QStringLiteral("KZ9 Test Tool"));
}

void TestPlatform::qtPromptsSurviveTheirWindowClosing() {
    // A timer closes the window while its box is open; the box goes with it and counts as cancelled.
    for (const bool message : {false, true}) {
        auto* window = new QWidget;
        window->show();
        // Shown and activated so the prompt opens over this window; the timer checks that the
        // modal dialog's parent is this window.
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        QPointer<QWidget> watch(window);
        // With window as context the lambda runs only while window exists; deleteLater takes
        // effect in the dialog's nested event loop, which also destroys the dialog as its child.
        QTimer::singleShot(0, window, [window] {
            QVERIFY(QApplication::activeModalWidget());
            QCOMPARE(QApplication::activeModalWidget()->parentWidget(), window);
            window->deleteLater();
        });
        QtPrompts prompts;
        // A message box closed this way answers No for YesNo, and an input box returns an empty
        // string despite its default.
        if (message)
            QCOMPARE(prompts.MsgBox("Question", Prompts::Buttons::YesNo), Prompts::Answer::No);
        else
            QCOMPARE(prompts.InputBox("Enter Value", {}, "default"), QString());
        // The window is gone by the time the prompt returned.
        QVERIFY(watch.isNull());
    }
}

void TestPlatform::settingsRoundTrip() {
    // Runs only with a private configuration folder so the user's real settings are not touched;
    // the file path follows the application name.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        QSKIP("needs a private XDG_CONFIG_HOME (run through ctest)");
    const QString path = config + '/' + QCoreApplication::applicationName() + ".conf";
    QFile::remove(path); // left by an earlier run
    {
        // The first store is destroyed at the end of this block, so the values are read back
        // through a second, fresh instance.
        QtSettingsStore store;
        // With no stored value the given default comes back.
        QCOMPARE(store.GetSetting("Comm Setting", "Port", "1"), QStringLiteral("1"));
        store.SaveSetting("Comm Setting", "Port", "7");
        store.SaveSetting("Comm Setting", "COM2", "/dev/serial/by-id/usb-x");
    }
    const QtSettingsStore store;
    QCOMPARE(store.GetSetting("Comm Setting", "Port", "1"), QStringLiteral("7"));
    QCOMPARE(store.GetSetting("Comm Setting", "COM2"), QStringLiteral("/dev/serial/by-id/usb-x"));
    // Keys are kept per section: Port under another section is absent, so its default x is
    // returned.
    QCOMPARE(store.GetSetting("Other", "Port", "x"), QStringLiteral("x"));
    // Stored in a file named after the application.
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    // The raw file holds the key as Port=7.
    QVERIFY(file.readAll().contains("Port=7"));
}

void TestPlatform::gridCurrentCellAndMatrix() {
    FlexGrid grid;
    // Text is reached two ways: through the current cell set by setRow and setCol with Text and
    // setText, or directly with TextMatrix and setTextMatrix.
    grid.setRows(150);
    grid.setCols(3);
    QCOMPARE(grid.Rows(), 150);
    QCOMPARE(grid.Cols(), 3);
    grid.setRow(5);
    grid.setCol(2);
    grid.setText("12.5 m/s");
    QCOMPARE(grid.TextMatrix(5, 2), QStringLiteral("12.5 m/s"));
    grid.setTextMatrix(0, 1, "Title");
    grid.setRow(0);
    grid.setCol(1);
    QCOMPARE(grid.Text(), QStringLiteral("Title"));
    // Outside the grid nothing is written and the empty text is read.
    grid.setTextMatrix(150, 0, "x");
    // Row -1 puts the current cell outside the grid, so setText writes nothing; with the write to
    // row 150, one past the last of 150 rows, neither changes Rows.
    grid.setRow(-1);
    grid.setText("x");
    QCOMPARE(grid.Text(), QString());
    // Column 3 is past the last of three columns, so the read is empty.
    QCOMPARE(grid.TextMatrix(0, 3), QString());
    QCOMPARE(grid.Rows(), 150);
    // Cells are never edited in place.
    QCOMPARE(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
}

void TestPlatform::gridClickSelectsTheCell_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<bool>("fixed");
    // Row 0 and column 0 are fixed here; a click on them still moves the current cell and the
    // selection marks but selects no item.
    QTest::newRow("value cell") << 7 << 2 << false;
    QTest::newRow("fixed column") << 4 << 0 << true;
    QTest::newRow("fixed line") << 0 << 1 << true;
}

void TestPlatform::gridClickSelectsTheCell() {
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(bool, fixed);
    FlexGrid grid;
    grid.setRows(20);
    grid.setCols(3);
    // Sized and exposed so visualItemRect gives real on-screen rectangles to click.
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // A different current cell before the click, so each check below shows the click moved it.
    grid.setRow(3);
    grid.setCol(1);

    QSignalSpy clicks(&grid, &FlexGrid::Click);
    int selAtClick = -1;
    // Reads RowSel inside the Click handler to show it is already updated when the signal is
    // emitted.
    connect(&grid, &FlexGrid::Click, this, [&] { selAtClick = grid.RowSel(); });
    // visualItemRect is in viewport coordinates, so the click goes to the viewport at the cell's
    // centre.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualItemRect(grid.item(row, col)).center());
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(selAtClick, row);
    QCOMPARE(grid.RowSel(), row);
    QCOMPARE(grid.ColSel(), col);
    QCOMPARE(grid.Row(), row);
    QCOMPARE(grid.Col(), col);
    QCOMPARE(grid.selectedItems().size(), fixed ? 0 : 1);
    // The clicked cell stays read-only.
    QCOMPARE(grid.item(row, col)->flags() & Qt::ItemIsEditable, Qt::ItemFlags());

    // Code that addresses other cells afterwards leaves the clicked cell as it was.
    grid.setRow(10);
    grid.setCol(1);
    // setRow and setCol move only the current cell; RowSel and ColSel keep the clicked cell.
    QCOMPARE(grid.RowSel(), row);
    QCOMPARE(grid.ColSel(), col);
}

void TestPlatform::gridAlignment_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alignment");
    // Codes 0, 4 and 8 fix the corners and the centre; 9 chooses by content: text left, a number
    // right even with a leading blank, both centred vertically.
    QTest::newRow("0 left top") << 0 << "12.5" << int(Qt::AlignLeft | Qt::AlignTop);
    QTest::newRow("4 centre") << 4 << "Flow" << int(Qt::AlignHCenter | Qt::AlignVCenter);
    QTest::newRow("8 right bottom") << 8 << "Flow" << int(Qt::AlignRight | Qt::AlignBottom);
    QTest::newRow("general text") << 9 << "Flow" << int(Qt::AlignLeft | Qt::AlignVCenter);
    QTest::newRow("general number") << 9 << " 12.5" << int(Qt::AlignRight | Qt::AlignVCenter);
}

void TestPlatform::gridAlignment() {
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(int, alignment);
    FlexGrid grid;
    grid.setRows(4);
    grid.setCols(3);
    // One cell is written before the code is set and one after; both must end with the same
    // alignment, so setting the code realigns text already there.
    grid.setTextMatrix(2, 2, text); // written before the alignment is set
    grid.setColAlignment(2, code);
    grid.setTextMatrix(3, 2, text);
    QCOMPARE(grid.ColAlignment(2), code);
    QCOMPARE(grid.item(2, 2)->textAlignment(), alignment);
    QCOMPARE(grid.item(3, 2)->textAlignment(), alignment);
}

void TestPlatform::gridClearKeepsSizes() {
    FlexGrid grid;
    grid.setRows(121);
    grid.setCols(10);
    // ColWidth and setColWidth work in twips, columnWidth in pixels; 1200 twips are 80 pixels at
    // 96 dpi.
    grid.setColWidth(1, 1200);
    grid.setColWidth(2, 2000);
    grid.setColAlignment(2, 0);
    for (int row = 0; row < grid.Rows(); ++row)
        for (int col = 0; col < grid.Cols(); ++col)
            grid.setTextMatrix(row, col, QStringLiteral("%1/%2").arg(row).arg(col));
    // Clear empties every cell but leaves rows, columns, widths, the row height of 240 twips and
    // the alignment code as they were.
    grid.Clear();
    for (int row = 0; row < grid.Rows(); ++row)
        for (int col = 0; col < grid.Cols(); ++col)
            QVERIFY(grid.TextMatrix(row, col).isEmpty());
    QCOMPARE(grid.Rows(), 121);
    QCOMPARE(grid.Cols(), 10);
    QCOMPARE(grid.ColWidth(1), 1200);
    QCOMPARE(grid.columnWidth(1), Twips(1200));
    QCOMPARE(grid.columnWidth(2), Twips(2000));
    QCOMPARE(grid.rowHeight(5), Twips(240));
    QCOMPARE(grid.ColAlignment(2), 0);
    // Fixed row 0 stays unselectable after Clear while body cells stay selectable.
    QCOMPARE(grid.item(0, 3)->flags() & Qt::ItemIsSelectable, Qt::ItemFlags());
    QVERIFY(grid.item(3, 3)->flags() & Qt::ItemIsSelectable);

    // Growing the grid keeps the widths already set.
    grid.setCols(12);
    // Widening from 10 to 12 columns keeps column 2 at 2000 twips, and new column 11 starts at
    // kDefaultColWidth.
    QCOMPARE(grid.columnWidth(2), Twips(2000));
    QCOMPARE(grid.ColWidth(11), FlexGrid::kDefaultColWidth);
}

void TestPlatform::gridPictureShowsFixedCellsGrey() {
    // A curve grid: one fixed line, no fixed column.
    FlexGrid grid;
    grid.setRows(21);
    grid.setCols(2);
    // No fixed column, so only row 0 is fixed; two 2500-twip columns fill a 5175-twip square.
    grid.setFixedCols(0);
    grid.setColWidth(0, 2500);
    grid.setColWidth(1, 2500);
    grid.resize(Twips(5175), Twips(5175));
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // Picture renders the widget; on a high-DPI screen its pixel size is scaled by
    // devicePixelRatio.
    const QImage picture = grid.Picture().toImage();
    QCOMPARE(picture.size(), grid.size() * picture.devicePixelRatio());
    // visualItemRect is relative to the viewport, so the viewport's offset inside the grid is
    // added before sampling the picture.
    const QPoint origin = grid.viewport()->mapTo(&grid, QPoint());
    const QColor header = picture.pixelColor(grid.visualItemRect(grid.item(0, 0)).center() + origin);
    const QColor cell = picture.pixelColor(grid.visualItemRect(grid.item(5, 1)).center() + origin);
    // Fixed cells are painted in the Button colour and body cells in Base, and the two must differ
    // for the check to mean anything.
    QCOMPARE(header, grid.palette().color(QPalette::Button));
    QCOMPARE(cell, grid.palette().color(QPalette::Base));
    QVERIFY(header != cell);
}

void TestPlatform::printFormToPdf() {
    QTemporaryDir dir;
    QWidget window;
    window.setObjectName("Form1");
    window.resize(300, 200);
    auto* block = new QLabel(&window);
    block->setGeometry(50, 50, 100, 60);
    // A solid black block is the only dark area, so Find returns just its extent.
    block->setStyleSheet("background: black");

    FormPrinter printer;
    // An explicit output file sends the print to that PDF, and the result reports the same path.
    printer.setOutputFile(dir.filePath("form1.pdf"));
    const FormPrinter::Result result = printer.PrintForm(&window);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.pdfPath, dir.filePath("form1.pdf"));
    QVERIFY(IsPdf(result.pdfPath));

    const QImage page = RenderPdf(result.pdfPath, dir.path());
    if (page.isNull())
        QSKIP("pdftoppm is not installed");
    // Dark means lightness below 64 of 255, which keeps most grey anti-aliased edges out.
    const QRect dark = Find(page, [](QColor c) { return c.lightness() < 64; });
    QVERIFY2(!dark.isEmpty(), "the printed page is blank");
    // The window at its screen size (96 dpi) from the printable area's corner: the 100 x 60 px block
    // at 50, 50 prints 75 x 45 pt at 37.5, 37.5 pt.
    const QPointF corner = PrintableCorner();
    const QString found =
        QStringLiteral("%1,%2 %3x%4").arg(dark.left()).arg(dark.top()).arg(dark.width()).arg(dark.height());
    // Size and position may each be off by 2 points for rounding and anti-aliasing; the found box
    // goes into the failure message.
    QVERIFY2(qAbs(dark.width() - 75) <= 2 && qAbs(dark.height() - 45) <= 2, qPrintable(found));
    QVERIFY2(qAbs(dark.left() - (corner.x() + 37.5)) <= 2 && qAbs(dark.top() - (corner.y() + 37.5)) <= 2,
             qPrintable(found));
}

void TestPlatform::printTextAndImagePlacesImageInPageTwips() {
    QTemporaryDir dir;
    QPixmap grid(96, 48); // one inch by half an inch on a 96 dpi screen
    grid.fill(Qt::red);
    FormPrinter printer;
    printer.setOutputFile(dir.filePath("curve.pdf"));
    // Ten blank lines push the title to the eleventh line, indented by 20 spaces.
    QStringList lines(10, " ");
    lines << QString(20, ' ') + "Calibration Data Curve #1";
    // The point is in page twips from the printable corner, 20 twips to a point.
    const FormPrinter::Result result = printer.PrintTextAndImage(lines, grid, QPoint(1000, 5000), "Form_cal");
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(IsPdf(result.pdfPath));

    const QImage page = RenderPdf(result.pdfPath, dir.path());
    if (page.isNull())
        QSKIP("pdftoppm is not installed");
    // Red picks the image; text is dark and not red, so the image never counts as text.
    const QRect red = Find(page, [](QColor c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; });
    const QRect text = Find(page, [](QColor c) { return c.lightness() < 100 && c.red() < 100; });
    QVERIFY2(!red.isEmpty() && !text.isEmpty(), "image or text missing");
    const QString found =
        QStringLiteral("%1,%2 %3x%4").arg(red.left()).arg(red.top()).arg(red.width()).arg(red.height());
    // Twips of the page: 1000 and 5000 from the printable area's corner are 50 and 250 pt; the image
    // keeps its size on the screen, one inch by half an inch.
    const QPointF corner = PrintableCorner();
    // The image corner must lie within 2 points of 1000 / 20 = 50 and 5000 / 20 = 250 points from
    // the printable corner.
    QVERIFY2(qAbs(red.left() - (corner.x() + 50)) <= 2 && qAbs(red.top() - (corner.y() + 250)) <= 2,
             qPrintable(found));
    // 96 x 48 pixels at 96 dpi are 1 x 0.5 inch, 72 x 36 points.
    QVERIFY2(qAbs(red.width() - 72) <= 2 && qAbs(red.height() - 36) <= 2, qPrintable(found));
    // The title stands on the eleventh line, indented, above the image.
    QVERIFY(text.top() > corner.y() + 10 * 8);
    QVERIFY(text.left() > corner.x() + 20);
    QVERIFY(text.bottom() < red.top());
}

void TestPlatform::printWithoutPrinterGoesToDocuments() {
    // Only meaningful without a default printer, where PrintForm with no output file writes a PDF
    // into the Documents folder.
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("a default printer exists here");
    // Documents folder of a private configuration.
    QTemporaryDir config, documents;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // QStandardPaths reads XDG_CONFIG_HOME/user-dirs.dirs for the Documents folder, so a private
    // config with its own entry redirects it; the guard puts the variable back on every exit,
    // failures included.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", oldConfig); });
    QFile dirs(config.filePath("user-dirs.dirs"));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"" + documents.path().toLocal8Bit() + "\"\n");
    dirs.close();
    // Confirms the redirection took effect before printing.
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), documents.path());

    QWidget window;
    window.setObjectName("Form_unit_select");
    window.resize(100, 100);
    FormPrinter printer;
    const FormPrinter::Result first = printer.PrintForm(&window);
    // Two prints in a row must both succeed and land in different files.
    const FormPrinter::Result second = printer.PrintForm(&window);
    QVERIFY2(first.ok && second.ok, qPrintable(first.error + second.error));
    QCOMPARE(QFileInfo(first.pdfPath).absolutePath(), documents.path());
    // The file name is the window's object name, a dash, eight digits, a dash, six digits and
    // .pdf.
    QVERIFY2(QRegularExpression("^Form_unit_select-\\d{8}-\\d{6}\\.pdf$")
                 .match(QFileInfo(first.pdfPath).fileName())
                 .hasMatch(),
             qPrintable(first.pdfPath));
    QVERIFY(IsPdf(first.pdfPath));
    QVERIFY(IsPdf(second.pdfPath));
    QVERIFY(first.pdfPath != second.pdfPath);
}

// QTEST_MAIN builds the application object and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
