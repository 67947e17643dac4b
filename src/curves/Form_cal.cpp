/*
 * Drives one curve window from entry to exit. Enter checks the access level and asks for
 * confirmation. Open reuses or creates the window and defers Load until the link is free. Load
 * reads each point's voltage and flow, then the temperature, by meter index, and fills both the
 * grid and m_values. Edits write through SetAndReadBack and show only the value read back.
 * m_values feeds the plot. After every wait on the meter the code checks isOpen again, because the
 * window may have closed during that wait.
 */
#include "Form_cal.h"

#include "CurvePlot.h"
#include "FlexGrid.h"
#include "FormPrinter.h"
#include "Module1.h"
#include "NumberText.h"
#include "Prompts.h"
#include "SetAndReadBack.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
using CurveTexts::Column;
using CurveTexts::Moment;

const QString kConfirm =
    QStringLiteral("You are entering menu for critical calibration data.  Are you sure you want to proceed?");
const QString kRefusal = QStringLiteral("This critical data Need Access level 2 to change");
const QString kNoCurves = QStringLiteral("This KZ9 Firmware does not seems to support 3curves");
// Pauses in milliseconds, passed to WaitMs or SetAndReadBack.
constexpr int kLoadPauseMs = 10;
constexpr int kTemperaturePauseMs = 100;
constexpr int kPrintPauseMs = 500;
// The print starts with ten blank lines and the title indented by 20 blanks; the grid's image goes
// at kPrintGridAt.
constexpr int kPrintBlankLines = 10;
constexpr int kPrintTitleIndent = 20;
const QPoint kPrintGridAt(1000, 5000); // twips

// The value's place in the window's list: point 1's voltage, its flow, point 2's voltage ...
int Slot(int point, Column column) {
    // Point 3's flow: 2 * (3 - 1) + 1 = 5, the sixth slot; Load adds the same offset to
    // firstVoltIndex to get the index it reads.
    return 2 * (point - 1) + int(column);
}
} // namespace

// Only curve 1 gets the buttons for curves 2 and 3 and the info note, so those pointers stay null
// in the other windows.
Form_cal::Form_cal(int curve, Module1& module, FormPrinter& printer, QWidget* owner)
    : LoadedWindow(owner), m_design(CurveDesign::Window(curve)), m_module(module), m_printer(printer) {
    setObjectName(QLatin1String(m_design.name));
    setWindowTitle(QLatin1String(m_design.title));
    FormBuilder builder(this);
    builder.add(CurveDesign::Controls(m_design));
    builder.setDesignSize(m_design.widthTwips, m_design.heightTwips);
    MSFlexGrid1 = builder.control<FlexGrid>(QStringLiteral("MSFlexGrid1"));
    Frame1 = builder.control<QGroupBox>(QStringLiteral("Frame1"));
    temperatureBox = builder.control<QLineEdit>(QLatin1String(m_design.temperatureBoxName));
    Command_print = builder.control<QPushButton>(QStringLiteral("Command_print"));
    Command_exit = builder.control<QPushButton>(QStringLiteral("Command_exit"));
    Command_plot = builder.control<QPushButton>(QStringLiteral("Command_plot"));
    if (m_design.curve == 1) {
        Command_cal2 = builder.control<QPushButton>(QStringLiteral("Command_cal2"));
        Command_cal3 = builder.control<QPushButton>(QStringLiteral("Command_cal3"));
        Text_info = builder.control<QPlainTextEdit>(QStringLiteral("Text_info"));
        // A note, not an editor: one line, nothing to scroll.
        Text_info->setReadOnly(true);
        Text_info->setLineWrapMode(QPlainTextEdit::NoWrap);
        Text_info->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        Text_info->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        connect(
            Command_cal2, &QPushButton::clicked, this, [this] { openCurve(2); }, Qt::QueuedConnection);
        connect(
            Command_cal3, &QPushButton::clicked, this, [this] { openCurve(3); }, Qt::QueuedConnection);
    }

    // One header line plus one line per point, so grid row L shows point L in both showValue and
    // editPoint.
    MSFlexGrid1->setRows(CurveDesign::kPoints + 1);
    MSFlexGrid1->setCols(2);
    MSFlexGrid1->setFixedRows(1);
    MSFlexGrid1->setFixedCols(0);
    for (int col = 0; col < 2; ++col)
        MSFlexGrid1->setColWidth(col, CurveDesign::kColumnWidthTwips);
    MSFlexGrid1->setTextMatrix(0, 0, QStringLiteral("    CSV VOLT"));
    MSFlexGrid1->setTextMatrix(0, 1, QStringLiteral("  FLOW in [m/hr]"));
    temperatureBox->setReadOnly(true);
    temperatureBox->setAlignment(Qt::AlignCenter);
    actOnPress(temperatureBox, [this] { editTemperature(); });

    // The handlers wait for the meter: they run from the event loop rather than inside the click's
    // delivery, so that nothing of the clicked control is on the stack if the window goes meanwhile.
    connect(MSFlexGrid1, &FlexGrid::Click, this, &Form_cal::editPoint, Qt::QueuedConnection);
    connect(Command_print, &QPushButton::clicked, this, &Form_cal::print, Qt::QueuedConnection);
    connect(Command_plot, &QPushButton::clicked, this, &Form_cal::showPlot);
    connect(Command_exit, &QPushButton::clicked, this, &Form_cal::Exit);
}

Form_cal::~Form_cal() = default;

void Form_cal::Enter(Module1& module, FormPrinter& printer, QWidget* screen) {
    Prompts& prompts = module.prompts();
    // The access check comes first: below level 2 nothing opens, not even an existing window.
    if (module.AccessLevel < 2) {
        prompts.MsgBox(kRefusal, Prompts::Buttons::Ok);
        return;
    }
    if (Form_cal* open = FindOpen(module, 1)) {
        open->bringForward();
        return;
    }
    // Taken before the modal question, so a null pointer afterwards means the screen was destroyed
    // while the question was open.
    const QPointer<QWidget> watched(screen);
    if (prompts.MsgBox(kConfirm, Prompts::Buttons::OkCancel) == Prompts::Answer::Cancel)
        return;
    // The screen may have closed while the question was open; the editor closes with it.
    if (screen && (!watched || watched->isHidden()))
        return;
    Open(1, module, printer, watched);
}

QPointer<Form_cal> Form_cal::Open(int curve, Module1& module, FormPrinter& printer, QWidget* screen) {
    if (Form_cal* open = FindOpen(module, curve)) {
        open->bringForward();
        return open;
    }
    QPointer<Form_cal> window(
        new Form_cal(curve, module, printer, screen ? screen->parentWidget() : nullptr));
    window->m_screen = screen;
    window->closeWith(screen);
    window->QWidget::show();
    // Opened from a click inside another exchange's wait, the load would take that exchange's
    // reply: it waits for the link instead.
    module.WhenLinkFree(window, [window] { window->Load(); });
    return window;
}

// Matching on the module as well as the curve gives each Module1 its own windows; windows whose
// isOpen is false are passed over.
Form_cal* Form_cal::FindOpen(const Module1& module, int curve) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<Form_cal*>(widget);
        if (window && window->isOpen() && &window->m_module == &module && window->m_design.curve == curve)
            return window;
    }
    return nullptr;
}

void Form_cal::Load() {
    if (!isOpen())
        return;
    loadBegins();
    HandlerScope scope(*this);
    std::optional<LinkHold> exchanges;
    // Curve 1 keeps its hold in m_openHold until onExit. Curves 2 and 3 hold the link only through
    // the local exchanges, which is released before any message box.
    if (m_design.holdsLinkWhileOpen)
        m_openHold.emplace(m_module);
    else
        exchanges.emplace(m_module);
    m_module.WaitMs(kLoadPauseMs);
    for (int point = 1; point <= CurveDesign::kPoints; ++point) {
        for (const Column column : {Column::Volt, Column::Flow}) {
            // The check comes before and after each read because the exchange waits; a window
            // closed meanwhile stops the load without touching its controls.
            if (!isOpen())
                return;
            // With firstVoltIndex F, point 2's voltage is read at F + 2 and its flow at F + 3.
            const std::optional<double> value = read(m_design.firstVoltIndex + Slot(point, column));
            if (!isOpen())
                return;
            showValue(point, column, value, Moment::Load);
        }
    }
    const std::optional<double> temperature = read(m_design.temperatureIndex);
    if (!isOpen())
        return;
    // Releases the link before missingTemperature, which may put up a message box.
    exchanges.reset();
    if (temperature)
        temperatureBox->setText(CurveTexts::Temperature(temperature, Moment::Load));
    else
        missingTemperature();
}

// The load's read: the index after a blank of its own, as SignedNumberText writes it.
std::optional<double> Form_cal::read(int index) {
    QString reply;
    // A reply without a "." yields no value, so that cell shows dashes.
    m_module.Exchange(QStringLiteral("R ") + SignedNumberText(index) + QLatin1Char('\r'), reply);
    return CurveTexts::ReplyValue(reply);
}

void Form_cal::showValue(int point, Column column, std::optional<double> value, Moment moment) {
    // Stored before the cell text and the plot update, so updatePlot sees the new value.
    m_values[Slot(point, column)] = value;
    MSFlexGrid1->setTextMatrix(point, int(column), CurveTexts::Cell(column, point, value, moment));
    updatePlot();
}

void Form_cal::missingTemperature() {
    // HideBox hides the box together with its frame; the other choice shows dashes and tells the
    // user.
    if (m_design.missingTemperature == MissingTemperature::HideBox) {
        temperatureBox->setText(QStringLiteral("----"));
        temperatureBox->hide();
        Frame1->hide();
        return;
    }
    temperatureBox->setText(CurveTexts::Temperature(std::nullopt, Moment::Load));
    m_module.prompts().MsgBox(kNoCurves, Prompts::Buttons::Ok);
}

void Form_cal::editPoint() {
    // One action at a time: a click while the load or another edit runs is not taken.
    if (!isOpen() || isBusy())
        return;
    HandlerScope scope(*this);
    const HistoryOrigin origin(m_module, SetOrigin::Curve);
    const int line = MSFlexGrid1->RowSel();
    const int col = MSFlexGrid1->ColSel();
    // The header line has no point: its index would be another setting of the meter.
    if (line < 1 || line > CurveDesign::kPoints || (col != 0 && col != 1))
        return;
    const auto column = Column(col);
    const int index = 2 * line + col + m_design.cellIndexOffset;
    const bool volt = column == Column::Volt;
    const QString prompt = volt ? QStringLiteral("Enter volt value:") : QStringLiteral("Enter flow value:");
    const QString typed = m_module.prompts().InputBox(prompt, volt ? QStringLiteral("Enter volt cal value")
                                                                   : QStringLiteral("Enter flow cal value"));
    // An empty answer writes nothing, and a window closed during the input box is left alone.
    if (typed.isEmpty() || !isOpen())
        return;
    const QString set = QStringLiteral("S %1 ").arg(index) + typed + QLatin1Char('\r');
    // Nothing is sent when AcceptTypedNumber refuses the typed text.
    if (!AcceptTypedNumber(m_module, prompt, typed, set))
        return;
    const std::optional<QString> reply =
        SetAndReadBack(m_module, set, QStringLiteral("R %1\r").arg(index), [this] { return isOpen(); });
    // The cell changes only when a read-back arrives, and it shows the meter's value rather than
    // the typed text; m_values follows, so the plot follows too.
    if (reply)
        showValue(line, column, CurveTexts::ReplyValue(*reply), Moment::Edit);
}

void Form_cal::editTemperature() {
    if (!isOpen() || isBusy())
        return;
    HandlerScope scope(*this);
    const HistoryOrigin origin(m_module, SetOrigin::Curve);
    const QString prompt = QStringLiteral("Reference Temperature in Deg C");
    const QString typed =
        m_module.prompts().InputBox(prompt, QStringLiteral("Enter reference Temperature in Deg C:"));
    if (typed.isEmpty() || !isOpen())
        return;
    const int index = m_design.temperatureIndex;
    const QString set = QStringLiteral("S %1 ").arg(index) + typed + QLatin1Char('\r');
    if (!AcceptTypedNumber(m_module, prompt, typed, set))
        return;
    const std::optional<QString> reply = SetAndReadBack(
        m_module, set, QStringLiteral("R %1\r").arg(index), [this] { return isOpen(); }, kTemperaturePauseMs);
    if (reply)
        temperatureBox->setText(CurveTexts::Temperature(CurveTexts::ReplyValue(*reply), Moment::Edit));
}

void Form_cal::print() {
    if (!isOpen() || isBusy())
        return;
    HandlerScope scope(*this);
    QStringList lines(kPrintBlankLines, QStringLiteral(" "));
    lines << QString(kPrintTitleIndent, QLatin1Char(' ')) + windowTitle();
    // The window may close during the pause, so it is checked again before printing.
    m_module.WaitMs(kPrintPauseMs);
    if (!isOpen())
        return;
    // Tell reports the printer's outcome through the module's prompts.
    FormPrinter::Tell(m_printer.PrintTextAndImage(lines, MSFlexGrid1->Picture(), kPrintGridAt, objectName()),
                      m_module.prompts());
}

void Form_cal::showPlot() {
    // Created on first use as a child of this window. updatePlot is called right away because
    // earlier showValue calls skipped it while m_plot was null.
    if (!m_plot) {
        m_plot = new CurvePlot(windowTitle(), this);
        updatePlot();
    }
    m_plot->show();
    m_plot->raise();
    m_plot->activateWindow();
}

void Form_cal::updatePlot() {
    if (!m_plot)
        return;
    QList<QPointF> points;
    for (int point = 1; point <= CurveDesign::kPoints; ++point) {
        const std::optional<double> volts = m_values[Slot(point, Column::Volt)];
        const std::optional<double> flow = m_values[Slot(point, Column::Flow)];
        // A point missing either value is left out rather than drawn at zero.
        if (volts && flow)
            points.append(QPointF(*volts, *flow));
    }
    m_plot->setPoints(points);
}

void Form_cal::openCurve(int curve) {
    if (!isOpen() || isBusy())
        return;
    HandlerScope scope(*this);
    // Passing m_screen rather than this window ties curves 2 and 3 to the screen, so they can
    // outlive curve 1.
    Open(curve, m_module, m_printer, m_screen);
}

void Form_cal::onExit() {
    if (m_plot)
        m_plot->close();
    // Only curve 1 ever fills m_openHold; for curves 2 and 3 this reset does nothing.
    m_openHold.reset();
}

CurvePlot* Form_cal::plot() const {
    // Null before Plot is first pressed, or once the plot window has been destroyed.
    return m_plot;
}
