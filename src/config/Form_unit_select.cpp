/*
 * Builds the configuration screen from its layout, binds each designed control to its member, sets
 * up the five timers and attaches the handler objects for the edits, lists, procedures, files and
 * calibrations. Open either brings an open screen forward or creates one owned by the main window,
 * shows it and runs Load. Load stops the live readings, follows the gas curve on gas models, reads
 * every setting through ConfigRefresh, offers the meter as found and only then restarts Timer1.
 * The methods that wait on the meter hold the window and check isOpen afterwards, because a close
 * during a wait only marks the screen closed. The pauses share one helper that a close ends early,
 * and onExit stops every timer and hands the scan back to the main window.
 */
#include "Form_unit_select.h"

#include "AutoCalibration.h"
#include "BoxText.h"
#include "ConfigFile.h"
#include "ConfigFiles.h"
#include "ConfigLayout.h"
#include "ConfigSnapshot.h"
#include "Form1.h"
#include "FormBuilder.h"
#include "Form_cal.h"
#include "Form_rs485.h"
#include "LinkHold.h"
#include "MaintenanceCommands.h"
#include "Module1.h"
#include "NumberText.h"
#include "OutputCalibration.h"
#include "Prompts.h"
#include "SelectionLists.h"
#include "SerialPortControl.h"
#include "SettingEdits.h"
#include "ZeroCheckRun.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <type_traits>

namespace {
// Put back on the main window's configure button when the screen loads, is brought forward or
// exits.
const QString kConfigureCaption = QStringLiteral("Configure");
} // namespace

// The action given to the live readings closes the screen through Exit, the same path as the Exit
// button.
Form_unit_select::Form_unit_select(Form1& form1, QWidget* parent)
    : LoadedWindow(parent), m_module(form1.module()), m_form1(&form1), m_live(*this, [this] { Exit(); }) {
    setObjectName(QStringLiteral("Form_unit_select"));
    setWindowTitle(QStringLiteral("KZ9 Configuration"));
    // The controls exist only after the builder has added them, so bindControls and the list
    // filling must come after this.
    FormBuilder builder(this);
    builder.add(ConfigLayout::Controls());
    builder.setDesignSize(ConfigLayout::kWidthTwips, ConfigLayout::kHeightTwips);
    bindControls();
    ConfigLayout::FillSelectionLists(this);

    // The live readings and the wait message only show text.
    for (QLineEdit* box : {Text_csv, Text_tsi, Text_res, Text_vel, Text_flo_eng, Text_temp, Text_alarm,
                           Text_total1, Text_total2, Text_wait_msg, Textfile})
        box->setReadOnly(true);
    Text_wait_msg->setAlignment(Qt::AlignCenter);
    // A box shows its text from the start, as a label would, whoever writes it.
    for (QLineEdit* box : findChildren<QLineEdit*>())
        connect(box, &QLineEdit::textChanged, box, [box] { box->setCursorPosition(0); });

    // Parented to the screen, so the port control goes with the screen's window.
    MSComm2 = new SerialPortControl(&m_module.ports(), this);
    MSComm2->setObjectName(QStringLiteral("MSComm2"));
    // This also starts Timer1; Load stops it again before the first read.
    setUpTimers();

    new SettingEdits(*this);
    new SelectionLists(*this);
    new MaintenanceCommands(*this);
    new ZeroCheckRun(*this);
    new AutoCalibration(*this);
    // ConfigIndexList is still empty at this point; Load fills it after the first full read.
    new ConfigFiles(*this, ConfigIndexList, Timer1, form1.parameterTable());
    new OutputCalibration(*this);
    // Only in factory mode are the factory buttons shown; otherwise they keep the visibility the
    // layout gave them.
    if (m_module.FactoryMode) {
        for (QPushButton* button : {Command_clear_maxtemp, Command_ee_init, Command_sav_ee, Command_adcf_calc,
                                    Command_tsicalc, Command_hiressmpl, Command_loressmpl, Command_420cal})
            button->show();
    }

    connect(Command_refresh, &QPushButton::clicked, this, &Form_unit_select::UpdateCfgScreen);
    connect(Command_print, &QPushButton::clicked, this, &Form_unit_select::onPrint);
    connect(Command_exit, &QPushButton::clicked, this, &Form_unit_select::Exit);
    // The program's Exit closes the screen first, so that no tick of its own nests in the farewell.
    connect(&form1, &Form1::exitStarted, this, &Form_unit_select::Exit);
    // The curve editor and the RS485 window wait for the meter: they open from the event loop.
    connect(
        Command_cal_table, &QPushButton::clicked, this,
        [this] {
            // m_form1 is a QPointer, so a click after the main window has gone does nothing.
            if (m_form1)
                Form_cal::Enter(m_module, m_form1->printer(), this);
        },
        Qt::QueuedConnection);
    connect(
        Command_rs485, &QPushButton::clicked, this, [this] { Form_rs485::Open(m_module, this); },
        Qt::QueuedConnection);
}

Form_unit_select::~Form_unit_select() = default;

QPointer<Form_unit_select> Form_unit_select::Open(Form1& form1) {
    // One screen per meter: a second login while it is open brings it forward instead of starting
    // a second set of live readings beside it.
    for (Form_unit_select* open :
         form1.findChildren<Form_unit_select*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A screen that is closed but still kept alive by a hold does not count; a new screen is
        // made beside it.
        if (open->isOpen()) {
            form1.Command_configure->setText(kConfigureCaption);
            open->bringForward();
            return open;
        }
    }
    // Owned by the main window, so that it never outlives the link it uses.
    QPointer<Form_unit_select> screen(new Form_unit_select(form1, &form1));
    // Shown before Load so that the window is on screen while the first reads wait on the meter.
    screen->show();
    screen->Load();
    return screen;
}

void Form_unit_select::InstallOn(Form1& form1) {
    // The main window is captured as a QPointer, so a login callback that outlives it opens
    // nothing.
    form1.setOpenConfigScreen([form = QPointer<Form1>(&form1)] {
        if (form)
            Open(*form);
    });
}

// Each member is looked up by its design name; a name the layout lacks stops the program through
// qFatal, so these names must match the layout exactly.
void Form_unit_select::bindControls() {
    // The control type comes from the member's own pointer type, e.g. Combo_flo_unit makes this
    // findChild<QComboBox*>.
    const auto bind = [this](auto*& member, const char* name) {
        using Control = std::remove_reference_t<decltype(*member)>;
        member = findChild<Control*>(QLatin1String(name));
        if (!member)
            qFatal("Form_unit_select: no control \"%s\"", name);
    };
    bind(Combo_flo_unit, "Combo_flo_unit");
    bind(Combo_temp_unit, "Combo_temp_unit");
    bind(Combo_press_unit, "Combo_press_unit");
    bind(Text_pipe_id, "Text_pipe_id");
    bind(Text_cutoff, "Text_cutoff");
    bind(Text_filter, "Text_filter");
    bind(Text_area, "Text_area");
    bind(Text_density, "Text_density");
    bind(Text_serial_nb, "Text_serial_nb");
    bind(Text_adc_factor, "Text_adc_factor");
    bind(Text_tsi_ratio, "Text_tsi_ratio");
    bind(Text_R20, "Text_R20");
    bind(Text_Rx, "Text_Rx");
    bind(Text_pswd, "Text_pswd");
    bind(Text_ref_temp, "Text_ref_temp");
    bind(Text_pressure, "Text_pressure");
    bind(Text_hiflolmt, "Text_hiflolmt");
    bind(Text_loflolmt, "Text_loflolmt");
    bind(Text_hitmplmt, "Text_hitmplmt");
    bind(Text_lotmplmt, "Text_lotmplmt");
    bind(Text_hitmp, "Text_hitmp");
    bind(Text_hires, "Text_hires");
    bind(Text_lotmp, "Text_lotmp");
    bind(Text_lores, "Text_lores");
    bind(Text_flosim, "Text_flosim");
    bind(Text_csvsim, "Text_csvsim");
    bind(Text_temp_sim, "Text_temp_sim");
    bind(Check_flo_sim, "Check_flo_sim");
    bind(Check_csv_sim, "Check_csv_sim");
    bind(Check_temp_sim, "Check_temp_sim");
    bind(Combo_sim, "Combo_sim");
    bind(Combo_output_select, "Combo_output_select");
    bind(Combo_input_select, "Combo_input_select");
    bind(Combo_dsp1l1, "Combo_dsp1l1");
    bind(Combo_dsp1l2, "Combo_dsp1l2");
    bind(Combo_dsp2l1, "Combo_dsp2l1");
    bind(Combo_dsp2l2, "Combo_dsp2l2");
    bind(Combo_dsp_alt, "Combo_dsp_alt");
    bind(Frame6, "Frame6");
    bind(Frame10, "Frame10");
    bind(Text_20maFlo, "Text_20maFlo");
    bind(Text_4maFlo, "Text_4maFlo");
    bind(Text_20maflocnt, "Text_20maflocnt");
    bind(Text_4maflocnt, "Text_4maflocnt");
    bind(Text_20matmp, "Text_20matmp");
    bind(Text_4matmp, "Text_4matmp");
    bind(Text_20matmpcnt, "Text_20matmpcnt");
    bind(Text_4matmpcnt, "Text_4matmpcnt");
    bind(Combo_gas_curve_select, "Combo_gas_curve_select");
    bind(Text_maxfreq, "Text_maxfreq");
    bind(Text_maxflo, "Text_maxflo");
    bind(Text_pu, "Text_pu");
    bind(Text_up, "Text_up");
    bind(Text_csv, "Text_csv");
    bind(Text_tsi, "Text_tsi");
    bind(Text_res, "Text_res");
    bind(Text_vel, "Text_vel");
    bind(Text_flo_eng, "Text_flo_eng");
    bind(Text_temp, "Text_temp");
    bind(Text_alarm, "Text_alarm");
    bind(Text_total1, "Text_total1");
    bind(Text_total2, "Text_total2");
    bind(Command_adcf_calc, "Command_adcf_calc");
    bind(Command_tsicalc, "Command_tsicalc");
    bind(Command_hiressmpl, "Command_hiressmpl");
    bind(Command_loressmpl, "Command_loressmpl");
    bind(Command_reset_total, "Command_reset_total");
    bind(Command_ee_init, "Command_ee_init");
    bind(Command_sav_ee, "Command_sav_ee");
    bind(Command_recall_ee, "Command_recall_ee");
    bind(Command_420cal, "Command_420cal");
    bind(Frame_zero_check, "Frame_zero_check");
    bind(Command_zero_set, "Command_zero_set");
    bind(Command_zero_verify, "Command_zero_verify");
    bind(Command_rs485, "Command_rs485");
    bind(Command_save_cfg, "Command_save_cfg");
    bind(Command_recall_cfg, "Command_recall_cfg");
    bind(Command_refresh, "Command_refresh");
    bind(Command_cal_table, "Command_cal_table");
    bind(Command_print, "Command_print");
    bind(Command_exit, "Command_exit");
    bind(Command_Set_Database_CRC, "Command_Set_Database_CRC");
    bind(Command_clear_maxtemp, "Command_clear_maxtemp");
    bind(Textfile, "Textfile");
    bind(Text_wait_msg, "Text_wait_msg");
}

// Timer1 repeats every 1000 ms for the live readings, the page guard fires once after 500 ms, the
// flash repeats every 500 ms, and Timer_delay and Timer_cal start without a length because each
// pause passes its own.
void Form_unit_select::setUpTimers() {
    const struct {
        QTimer* timer;
        const char* name;
        int interval;
        bool singleShot;
    } timers[] = {{&Timer1, "Timer1", kLiveIntervalMs, false},
                  {&Timer_page_Update, "Timer_page_Update", kPageGuardMs, true},
                  {&Timer_msg_flash, "Timer_msg_flash", kFlashIntervalMs, false},
                  {&Timer_delay, "Timer_delay", 0, true},
                  {&Timer_cal, "Timer_cal", 0, true}};
    for (const auto& t : timers) {
        t.timer->setObjectName(QLatin1String(t.name));
        t.timer->setInterval(t.interval);
        t.timer->setSingleShot(t.singleShot);
    }
    connect(&Timer1, &QTimer::timeout, this, &Form_unit_select::onLiveTick);
    // Each tick flips the message's visibility, so it is shown 500 ms and hidden 500 ms in turn.
    connect(&Timer_msg_flash, &QTimer::timeout, this,
            [this] { Text_wait_msg->setVisible(Text_wait_msg->isHidden()); });
    // Enabled by design; the load stops it until the screen has been read.
    Timer1.start();
}

void Form_unit_select::Load() {
    loadBegins();
    const WindowHold hold(*this);
    if (m_form1)
        m_form1->scanSwitch().screenOpened(false);
    // Kept off for the whole load so that no live tick reaches the link between the setting reads.
    Timer1.stop();
    if (m_form1)
        m_form1->PauseTimer2(kLoadPauseMs);
    // Every wait can close the screen; from here on each step returns once it is closed, leaving
    // Timer1 stopped.
    if (!isOpen())
        return;
    // On gas models the active curve is read first, so that the refresh that follows shows the
    // list already at that curve.
    if (m_module.FirmwareVersion.contains(QLatin1String("KZ9 G"))) {
        followGasCurve();
        if (!isOpen())
            return;
    }
    UpdateCfgScreen();
    if (!isOpen())
        return;
    if (m_form1)
        m_form1->Command_configure->setText(kConfigureCaption);
    ConfigIndexList = BuildConfigIndexList();
    // The meter as found, before anything on the screen changes it.
    OfferAsFound(m_module, this, [this] { return isOpen(); });
    if (!isOpen())
        return;
    // The live readings start only after a load that ran to its end.
    Timer1.start();
}

void Form_unit_select::followGasCurve() {
    m_module.SendRequest(QStringLiteral("R 211\r"));
    QString reply;
    const bool arrived = m_module.AwaitReply(reply);
    // Without a value the curve is unknown and the list stays as it is.
    if (!isOpen() || !arrived || !HoldsNumber(reply.mid(6)))
        return;
    m_module.ActiveGasCurve = int(WholeNumber(LeadingNumber(reply.mid(6))));
    PositionList(Combo_gas_curve_select, m_module.ActiveGasCurve);
}

// Runs on every refresh, before the page guard. A "KZ9 Vs" version shows the zero check controls;
// a "KZ9 G" version shows the curve list and the second total and sets TwoCurveModel, which adds
// the Total2 and curve requests to the live readings. Any other version leaves the controls as
// they are.
void Form_unit_select::applyModelRules() {
    const QString& version = m_module.FirmwareVersion;
    if (version.contains(QLatin1String("KZ9 Vs"))) {
        Frame_zero_check->show();
        Command_zero_set->show();
        Command_zero_verify->show();
    } else if (version.contains(QLatin1String("KZ9 G"))) {
        Combo_gas_curve_select->show();
        Text_total2->show();
        m_module.TwoCurveModel = kTrue;
    }
}

void Form_unit_select::UpdateCfgScreen() {
    if (!isOpen())
        return;
    const WindowHold hold(*this);
    applyModelRules();
    // The page guard swallows a refresh asked for again within its time.
    if (Timer_page_Update.isActive())
        return;
    Timer_page_Update.start();
    // Held for the whole refresh so that the live readings stay off the link.
    const LinkHold linkHold(m_module);
    m_refresh.ReadAll();
}

void Form_unit_select::ReadFrequencyOutput() {
    if (!isOpen())
        return;
    const WindowHold hold(*this);
    m_refresh.ReadFrequencyOutput();
}

void Form_unit_select::CalPause(int ms) {
    pause(Timer_cal, ms);
}

// With a scale of 0.001, a 30,000 ms EE pause becomes qRound(30.0) = 30 ms.
void Form_unit_select::DelayPause(int ms) {
    pause(Timer_delay, qRound(ms * m_delayScale));
}

void Form_unit_select::SettlePause(int ms) {
    // The settling runs on the link's own Timer_wait, not on one of the screen's timers.
    pause(m_module.Timer_wait(), qRound(ms * m_voltmeterPauseScale));
}

void Form_unit_select::VoltmeterPause(int ms) {
    pause(Timer_cal, qRound(ms * m_voltmeterPauseScale));
}

// A closed screen skips the pause at once; the stop test passed to PauseOn ends a running pause as
// soon as the screen closes.
void Form_unit_select::pause(QTimer& timer, int ms) {
    if (!isOpen())
        return;
    const WindowHold hold(*this);
    // Closing the screen ends the pause.
    m_module.PauseOn(timer, ms, [this] { return !isOpen(); });
}

void Form_unit_select::EnableWaitFlashMessage() {
    Timer_msg_flash.start();
    Text_wait_msg->show();
    // Raised so that the message lies above the controls it overlaps; the flash timer then toggles
    // it starting from shown.
    Text_wait_msg->raise();
}

void Form_unit_select::DisableWaitFlashMessage() {
    Timer_msg_flash.stop();
    Text_wait_msg->hide();
}

void Form_unit_select::onLiveTick() {
    // A tick talks to the meter and can outlast a close, so the window is held for it.
    const WindowHold hold(*this);
    m_live.Tick();
}

void Form_unit_select::onPrint() {
    if (!m_form1)
        return;
    const WindowHold hold(*this);
    m_form1->printer().PrintFormAndTell(this, m_module.prompts());
}

void Form_unit_select::onExit() {
    // All five timers stop, so none of them fires into a screen that is closing.
    for (QTimer* timer : {&Timer1, &Timer_page_Update, &Timer_msg_flash, &Timer_delay, &Timer_cal})
        timer->stop();
    // The caption and the scan are only given back while the main window still exists.
    if (m_form1) {
        m_form1->Command_configure->setText(kConfigureCaption);
        m_form1->scanSwitch().screenClosed();
    }
}

QString Form_unit_select::BuildConfigIndexList() {
    return ConfigFileIndexList();
}
