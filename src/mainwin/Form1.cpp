#include "Form1.h"

#include "Acquisition.h"
#include "AcquisitionStatus.h"
#include "ComPortMap.h"
#include "DisplayProgress.h"
#include "FlexGrid.h"
#include "FormBuilder.h"
#include "Form_com_select.h"
#include "Form_error_list.h"
#include "Form_traffic.h"
#include "Form_trend.h"
#include "History.h"
#include "LiveScan.h"
#include "MeterConnection.h"
#include "Module1.h"
#include "NumberText.h"
#include "ParameterList.h"
#include "Prompts.h"
#include "SerialPortControl.h"
#include "ServiceVisit.h"
#include "UnitTables.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
const QString kPleaseWait = QStringLiteral("PLEASE WAIT...");
const QString kBlankCaption = QString(15, QLatin1Char(' '));

using K = ControlKind;
const QList<ControlDesign> kControls = {
    {"Frame1", K::Frame, "KZ9 variables", 240, 240, 3975, 375},
    {"MSFlexGrid1", K::Grid, {}, 240, 720, 3975, 5655},
    // The service history of every meter, and the report of the visit under way; connected by the
    // history's own windows.
    {"Command_history", K::Button, "History", 4320, 720, 975, 495},
    {"Command_report", K::Button, "Service report…", 4320, 1320, 975, 495},
    // What a running data acquisition has done so far; under the grid that shows its values.
    {"Label_acq", K::Label, {}, 240, 6420, 3975, 375, false},
    {"Command_acq", K::Button, "Acquire data to Excel file", 4320, 1920, 975, 735},
    {"Command_stop", K::Button, "Stop acquisition", 4320, 2880, 975, 735},
    {"Command_print", K::Button, "Print", 4320, 4080, 975, 495},
    // The acquisition's live trend, usable while a run is going on.
    {"Command_trend", K::Button, "Trend", 4320, 4800, 975, 495},
    // What goes over the meter link, line by line; in the free space under "Trend".
    {"Command_traffic", K::Button, "Traffic", 4320, 5520, 975, 495},
    {"Frame2", K::Frame, "Row", 5280, 0, 1215, 255, false},
    {"Text_row", K::TextBox, {}, 5280, 240, 1215, 375, false},
    {"Frame3", K::Frame, "Col", 7080, 0, 1215, 255, false},
    {"Text_col", K::TextBox, {}, 7080, 240, 1215, 375, false},
    {"MSFlexGrid2", K::Grid, {}, 5520, 720, 3735, 5535},
    {"Command_change", K::Button, "Change", 9360, 3000, 735, 375, false},
    {"Command_error_list", K::Button, "Error Code List", 1320, 6840, 975, 495},
    {"Command1", K::Button, "Scan enable/disable", 2520, 6840, 1455, 495},
    {"Command_configure", K::Button, "Configure", 4320, 6840, 975, 495},
    {"Command_display", K::Button, "Display Parameters", 5760, 6840, 1695, 495},
    {"Command3", K::Button, "Exit", 8040, 6840, 1215, 495},
    // Last, so that the start-up notice covers the middle of the window.
    {"Text1_wait", K::BorderlessMultiLineTextBox, "Please Wait\r\nGetting KZ9 Data...\r\n", 3240, 2400, 3855,
     1215, true, 18},
};
// Both grids: lines, columns and headers as designed; at load the name column (1) and the value
// column (2) get their widths, and the value column is aligned left and top.
template <class Layout> void SizeGrid(FlexGrid& grid) {
    grid.setRows(Layout::Rows);
    grid.setCols(Layout::Cols);
    grid.setFixedRows(Layout::FixedRows);
    grid.setFixedCols(Layout::FixedCols);
}

template <class Layout> void SetColumnWidths(FlexGrid& grid) {
    grid.setColWidth(1, Layout::NameColumnWidth);
    grid.setColWidth(2, Layout::ValueColumnWidth);
    grid.setColAlignment(2, 0);
}
} // namespace

Form1::Form1(Module1& module, QWidget* parent) : QWidget(parent), m_module(module) {
    setObjectName(QStringLiteral("Form1"));
    buildControls();

    const struct {
        QTimer* timer;
        const char* name;
        int interval;
    } timers[] = {{&Timer_init, "Timer_init", 0}, {&Timer3, "Timer3", 500},  {&Timer2, "Timer2", 0},
                  {&Timer6, "Timer6", 300},       {&Timer4, "Timer4", 1000}, {&Timer5, "Timer5", 30000}};
    for (const auto& t : timers) {
        t.timer->setObjectName(QLatin1String(t.name));
        t.timer->setInterval(t.interval);
    }
    Timer_init.setSingleShot(true);
    Timer2.setSingleShot(true);
    connect(&Timer_init, &QTimer::timeout, this, [this] {
        Timer_init.stop();
        RunActivity([this] { m_parameterList->DisplayParameters(); });
    });
    connect(&Timer3, &QTimer::timeout, this, &Form1::onScanTick);
    connect(&Timer6, &QTimer::timeout, this, &Form1::onBlinkTick);

    m_scan = new LiveScan(m_module, m_variables, *MSFlexGrid1, this);
    m_parameterList = new ParameterList(m_module, m_parameters, *MSFlexGrid2, m_scanSwitch, Timer2, this);
    new DisplayProgress(*m_parameterList, this);
    m_acquisition = new Acquisition(
        m_module, m_parameters, *MSFlexGrid1, m_scanSwitch, Timer4, Timer5,
        [this](std::function<void()> activity) { RunActivity(std::move(activity)); }, this);
    connect(m_acquisition, &Acquisition::started, this, [this](const QStringList& names) {
        if (!m_trend)
            m_trend = new Form_trend;
        m_trend->begin(names);
        Command_trend->setEnabled(true);
    });
    connect(m_acquisition, &Acquisition::sampled, this, [this](const AcquisitionSample& sample) {
        if (m_trend)
            m_trend->addSample(sample.elapsed, sample.values);
    });
    connect(m_acquisition, &Acquisition::ended, this, [this] { Command_trend->setEnabled(false); });
    new AcquisitionStatus(*m_acquisition, *Label_acq, this);

    connect(Command1, &QPushButton::clicked, this, [this] { m_scanSwitch.toggle(); });
    connect(Command_display, &QPushButton::clicked, this,
            [this] { RunActivity([this] { m_parameterList->DisplayParameters(); }); });
    connect(MSFlexGrid2, &FlexGrid::Click, this, &Form1::onGridClick);
    connect(Command_change, &QPushButton::clicked, this, [this] {
        const int line = MSFlexGrid2->RowSel(), column = MSFlexGrid2->ColSel();
        RunActivity([this, line, column] { m_parameterList->ChangeFlow(line, column, Text_row, Text_col); });
    });
    connect(Command_configure, &QPushButton::clicked, this, [this] { RunActivity([this] { Login(); }); });
    connect(Command_print, &QPushButton::clicked, this, &Form1::onPrint);
    // Neither waits for the link: a run's samples are activities of their own, and a stop acts at once.
    connect(Command_acq, &QPushButton::clicked, m_acquisition, &Acquisition::Start);
    connect(Command_stop, &QPushButton::clicked, m_acquisition, &Acquisition::Stop);
    connect(Command_trend, &QPushButton::clicked, this, &Form1::onTrend);
    connect(Command_error_list, &QPushButton::clicked, this, &Form1::onErrorList);
    connect(Command_traffic, &QPushButton::clicked, this, &Form1::onTraffic);
    // Exit is never queued behind what runs: it acts inside whatever wait is under way.
    connect(Command3, &QPushButton::clicked, this, &Form1::Exit);

    // The scan runs from the moment the window exists; the blink waits for a "PLEASE WAIT..." caption;
    // the acquisition's save period runs from here on and is never stopped.
    Timer3.start();
    Timer6.start();
    Timer5.start();
}

Form1::~Form1() {
    if (m_errorList)
        delete m_errorList;
    if (m_trend)
        delete m_trend;
    if (m_traffic)
        delete m_traffic;
}

QString Form1::GetSoftwareVersion() {
    return QStringLiteral("KZ9 Service Tool %1").arg(QStringLiteral(KZ9_VERSION));
}

void Form1::buildControls() {
    FormBuilder builder(this);
    builder.add(kControls);
    builder.setDesignSize(kWidthTwips, kHeightTwips);
    Frame1 = builder.control<QGroupBox>("Frame1");
    MSFlexGrid1 = builder.control<FlexGrid>("MSFlexGrid1");
    Label_acq = builder.control<QLabel>("Label_acq");
    Command_acq = builder.control<QPushButton>("Command_acq");
    Command_stop = builder.control<QPushButton>("Command_stop");
    Command_print = builder.control<QPushButton>("Command_print");
    Command_trend = builder.control<QPushButton>("Command_trend");
    Command_trend->setEnabled(false);
    Command_traffic = builder.control<QPushButton>("Command_traffic");
    Command_history = builder.control<QPushButton>("Command_history");
    Command_report = builder.control<QPushButton>("Command_report");
    Text1_wait = builder.control<QPlainTextEdit>("Text1_wait");
    Frame2 = builder.control<QGroupBox>("Frame2");
    Text_row = builder.control<QLineEdit>("Text_row");
    Frame3 = builder.control<QGroupBox>("Frame3");
    Text_col = builder.control<QLineEdit>("Text_col");
    MSFlexGrid2 = builder.control<FlexGrid>("MSFlexGrid2");
    Command_change = builder.control<QPushButton>("Command_change");
    Command_error_list = builder.control<QPushButton>("Command_error_list");
    Command1 = builder.control<QPushButton>("Command1");
    Command_configure = builder.control<QPushButton>("Command_configure");
    Command_display = builder.control<QPushButton>("Command_display");
    Command3 = builder.control<QPushButton>("Command3");
    Text1_wait->setReadOnly(true);

    SizeGrid<VariableGridLayout>(*MSFlexGrid1);
    SizeGrid<ParameterGridLayout>(*MSFlexGrid2);
    for (int column = 0; column < ParameterGridLayout::Cols; ++column)
        MSFlexGrid2->setTextMatrix(0, column, QLatin1String(ParameterGridTitles[column]));
}

void Form1::layOutGrids() {
    SetColumnWidths<VariableGridLayout>(*MSFlexGrid1);
    SetColumnWidths<ParameterGridLayout>(*MSFlexGrid2);
}

void Form1::fillParameterGrid() {
    for (const ParameterGridEntry& entry : ParameterGridEntries(m_parameters)) {
        MSFlexGrid2->setTextMatrix(entry.line, ParameterGridLayout::IndexColumn, entry.indexText);
        MSFlexGrid2->setTextMatrix(entry.line, ParameterGridLayout::NameColumn, entry.name);
    }
}

void Form1::Load(Form_com_select* select) {
    QPointer<Form_com_select> window(select);
    Command_configure->setVisible(false);
    m_title = QStringLiteral("Form Entry, ") + GetSoftwareVersion();
    setWindowTitle(m_title);
    layOutGrids();
    BuildUnitTables(m_module.units);
    m_variables = BuildVariableTable();
    m_parameters = BuildParameterTable();

    // The history's file opens now, so that a history that is off is said at once.
    if (History* history = m_module.history()) {
        connect(history, &History::noticeRaised, this, &Form1::onHistoryNotice);
        history->open();
    }

    SerialPortControl& port = m_module.MSComm1();
    if (!MeterConnection::OpenMeterPort(m_module)) {
        // The port choice window closes in a moment; the main window is where the user looks.
        setLinkStatus(m_module.ComPort == 0
                          ? tr("No port chosen: working without a meter")
                          : tr("Could not open COM%1: %2").arg(m_module.ComPort).arg(port.lastError()));
        // While dialling the port choice window stays up; it says what the entry stands for.
        if (window)
            window->Label_device->setText(m_module.ports().describe(m_module.ComPort));
    }
    connect(&port, &SerialPortControl::portLost, this, [this] {
        setLinkStatus(m_module.UseModem
                          ? tr("Port COM%1 lost: the modem call has ended").arg(m_module.ComPort)
                          : tr("Port COM%1 lost, reconnecting\u2026").arg(m_module.ComPort));
    });
    connect(&port, &SerialPortControl::reopenFailed, this, [this](const QString& reason) {
        setLinkStatus(tr("Port COM%1 lost, reconnecting\u2026 %2").arg(m_module.ComPort).arg(reason));
    });
    connect(&port, &SerialPortControl::portRestored, this, [this] {
        setLinkStatus({});
        // The meter on the line may be another one now: its own visit of the service history.
        RunActivity([this] { ServiceVisit::Reconnected(m_module); });
    });
    if (m_module.UseModem) {
        // The window closed by its frame cancels the dialling as well.
        MeterConnection::DialModem(m_module, {[window](const QString& text) {
                                                  if (window) {
                                                      window->Text_info->setText(text);
                                                      window->Text_info->setVisible(true);
                                                  }
                                              },
                                              [window] { return !window || window->CmdCancel; }});
    }
    show();
    port.setRThreshold(1);
    m_receptionOn = true;
    if (window)
        window->close();

    // The rest of the load owns the link: a scan tick or the first parameter read that falls in its
    // waits runs after it instead of cutting into its exchanges.
    m_activityRunning = true;
    MeterConnection::ReadFirmwareVersion(m_module);
    ApplyModelRows(m_parameters, m_module.FirmwareVersion);
    m_module.audit().setNames([form = QPointer<Form1>(this)](int index) {
        return form ? ParameterNameOf(form->m_parameters, index) : QString();
    });
    ServiceVisit::Begin(m_module);
    fillParameterGrid();
    Timer_init.setInterval(100);
    Timer_init.start();
    ReadUnitCodes(m_module);
    m_activityRunning = false;
    QTimer::singleShot(0, this, &Form1::runQueuedActivities);
}

void Form1::RunActivity(std::function<void()> activity) {
    if (m_exiting)
        return;
    if (m_activityRunning || m_scan->running()) {
        m_queued.append(std::move(activity));
        return;
    }
    m_activityRunning = true;
    activity();
    m_activityRunning = false;
    runQueuedActivities();
}

void Form1::runQueuedActivities() {
    while (!m_exiting && !m_queued.isEmpty() && !m_activityRunning && !m_scan->running())
        RunActivity(m_queued.takeFirst());
}

void Form1::PauseTimer2(int ms) {
    m_module.PauseOn(Timer2, ms);
}

void Form1::setLinkStatus(const QString& status) {
    m_linkStatus = status;
    QString title = m_title;
    for (const QString& part : {m_historyOff ? QStringLiteral("history off") : QString(), status}) {
        if (!part.isEmpty())
            title += QStringLiteral(" - ") + part;
    }
    setWindowTitle(title);
}

void Form1::onHistoryNotice(const QString& text) {
    // Said in a box that holds nothing: the meter work goes on whatever the history does.
    m_module.prompts().Notice(text);
    const History* history = m_module.history();
    m_historyOff = history && history->isOff();
    setLinkStatus(m_linkStatus);
}

void Form1::onScanTick() {
    // Dialling reads the port itself; a pass before reception is on would eat the modem's answer.
    if (!m_receptionOn || m_activityRunning || m_scan->running() || m_exiting || m_scanSwitch.heldByScreen())
        return;
    m_scan->RunPass();
    onPassEnded();
    runQueuedActivities();
}

void Form1::onPassEnded() {
    Command_configure->setVisible(true);
    Text1_wait->setVisible(false);
}

void Form1::onBlinkTick() {
    if (Command_configure->text() == kPleaseWait)
        Command_configure->setText(kBlankCaption);
    else if (Command_configure->text() == kBlankCaption)
        Command_configure->setText(kPleaseWait);
}

void Form1::onGridClick() {
    const int line = MSFlexGrid2->RowSel(), column = MSFlexGrid2->ColSel();
    // A click during a display only notes the cell; the display re-reads the units itself.
    if (m_parameterList->DisplayInProgress()) {
        m_parameterList->ChangeFlow(line, column, Text_row, Text_col);
        return;
    }
    RunActivity([this, line, column] {
        m_parameterList->ChangeFlow(line, column, Text_row, Text_col);
        ReadUnitCodes(m_module);
    });
}

void Form1::onPrint() {
    const FormPrinter::Result result = m_printer.PrintForm(this);
    if (!result.ok)
        m_module.prompts().MsgBox(tr("The window could not be printed: %1").arg(result.error));
    else if (!result.pdfPath.isEmpty())
        m_module.prompts().MsgBox(
            tr("No printer is available. The window was saved as %1").arg(result.pdfPath));
}

void Form1::onErrorList() {
    if (!m_errorList)
        m_errorList = new Form_error_list;
    m_errorList->show();
    m_errorList->raise();
}

void Form1::onTrend() {
    if (!m_trend)
        return;
    m_trend->show();
    m_trend->raise();
    m_trend->activateWindow();
}

void Form1::onTraffic() {
    if (!m_traffic)
        m_traffic = new Form_traffic(m_module);
    m_traffic->show();
    m_traffic->raise();
    m_traffic->activateWindow();
}

void Form1::Login() {
    const ScanSwitch::Pause scanOff(m_scanSwitch);
    const HistoryOrigin origin(m_module, SetOrigin::Login);
    QString password = m_module.prompts().InputBox(QStringLiteral("Please Enter password"), {}, {}, true);
    if (!MeterConnection::LogIn(m_module, password)) {
        m_module.prompts().MsgBox(QStringLiteral("No response detected"), Prompts::Buttons::OkCancel);
        return;
    }
    if (m_module.AccessLevel != 0) {
        Command_configure->setText(kPleaseWait);
        // The screen keeps the scan off while it is open and gives back what this login found.
        m_scanSwitch.screenOpened(scanOff.foundOn());
        if (m_openConfigScreen)
            m_openConfigScreen();
        return;
    }
    m_module.prompts().MsgBox(QStringLiteral("Invalid Password"));
}

void Form1::Exit() {
    if (m_exiting)
        return;
    m_exiting = true;
    // Nothing else may use the link once the farewell is under way: the running activity or pass
    // ends at its next wait, queued ones never start, and no window takes another click.
    m_queued.clear();
    m_scanSwitch.stopForGood();
    for (QTimer* timer : {&Timer_init, &Timer2, &Timer4, &Timer5, &Timer6})
        timer->stop();
    m_module.StopActivities();
    // A run's rows are written before the program ends.
    m_acquisition->EndForExit();
    emit exitStarted();
    setEnabled(false);
    MeterConnection::SendFarewell(m_module);
    if (m_endProgram)
        m_endProgram();
    else
        QCoreApplication::quit();
}

void Form1::closeEvent(QCloseEvent* event) {
    // Closing the window is leaving the program: the meter must get its farewell.
    event->ignore();
    Exit();
}
