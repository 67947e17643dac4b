#pragma once

#include "ConfigRefresh.h"
#include "ConfigScreen.h"
#include "LiveReadings.h"
#include "LoadedWindow.h"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class Form1;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class SerialPortControl;

// The configuration screen: the meter's settings as labelled boxes and lists, the live readings
// panel and the buttons of the meter procedures. Opened by a granted login on the main window; it
// keeps the main window's scan off while it is open and ends with "Exit", the window frame or an
// access level of 0. Its handlers wait for the meter, so a close meanwhile only marks it closed and
// the window goes once the last of them has ended (WindowHold).
class Form_unit_select : public LoadedWindow, public ConfigScreen {
    Q_OBJECT
public:
    explicit Form_unit_select(Form1& form1, QWidget* parent = nullptr);
    ~Form_unit_select() override;

    // Creates the screen, shows it and runs its load. The screen may already be closed on return.
    static QPointer<Form_unit_select> Open(Form1& form1);
    // Makes a granted login on form1 open the configuration screen.
    static void InstallOn(Form1& form1);

    // The opening: holds the main window's scan, follows the gas curve, reads every setting and
    // starts the live readings.
    void Load();

    // ConfigScreen
    Module1& module() override { return m_module; }
    LoadedWindow* window() override { return this; }
    void UpdateCfgScreen() override;
    void ReadFrequencyOutput() override;
    void CalPause(int ms) override;
    double lastValue(const QString& box) const override { return m_lastValues.value(box); }
    void setLastValue(const QString& box, double value) override { m_lastValues.insert(box, value); }
    bool isOpen() const override { return LoadedWindow::isOpen(); }

    void EnableWaitFlashMessage() override;
    void DisableWaitFlashMessage() override;
    void DelayPause(int ms) override;
    // Tests only: scales the long pauses of the EE commands on Timer_delay (30 s, 5 s), so that a
    // run takes a fraction of a second. The link's time-out and other pauses keep their length.
    void setDelayScale(double scale) { m_delayScale = scale; }
    void SettlePause(int ms) override;
    void VoltmeterPause(int ms) override;
    // Tests only: scales the two pauses of every voltmeter reading of the output calibration
    // (1,000 ms settling, 500 ms for the answer), so that a run of dozens of readings takes
    // seconds. The link's time-out and the screen's other pauses keep their length.
    void setVoltmeterPauseScale(double scale) { m_voltmeterPauseScale = scale; }

    // The parameter indexes a configuration file holds, comma-separated; built by the load.
    QString ConfigIndexList;
    static QString BuildConfigIndexList();

    static constexpr int kLiveIntervalMs = 1000;
    static constexpr int kPageGuardMs = 500;
    static constexpr int kFlashIntervalMs = 500;
    static constexpr int kLoadPauseMs = 500;

    // Settings.
    QComboBox *Combo_flo_unit, *Combo_temp_unit, *Combo_press_unit;
    QLineEdit *Text_pipe_id, *Text_cutoff, *Text_filter, *Text_area, *Text_density, *Text_serial_nb;
    QLineEdit *Text_adc_factor, *Text_tsi_ratio, *Text_R20, *Text_Rx;
    QLineEdit *Text_pswd, *Text_ref_temp, *Text_pressure, *Text_hiflolmt, *Text_loflolmt, *Text_hitmplmt,
        *Text_lotmplmt;
    QLineEdit *Text_hitmp, *Text_hires, *Text_lotmp, *Text_lores;
    QLineEdit *Text_flosim, *Text_csvsim, *Text_temp_sim;
    QCheckBox *Check_flo_sim, *Check_csv_sim, *Check_temp_sim;
    QComboBox* Combo_sim;
    QComboBox *Combo_output_select, *Combo_input_select;
    QComboBox *Combo_dsp1l1, *Combo_dsp1l2, *Combo_dsp2l1, *Combo_dsp2l2, *Combo_dsp_alt;
    QGroupBox *Frame6, *Frame10;
    QLineEdit *Text_20maFlo, *Text_4maFlo, *Text_20maflocnt, *Text_4maflocnt;
    QLineEdit *Text_20matmp, *Text_4matmp, *Text_20matmpcnt, *Text_4matmpcnt;
    QComboBox* Combo_gas_curve_select;
    QLineEdit *Text_maxfreq, *Text_maxflo, *Text_pu, *Text_up;
    // Live readings.
    QLineEdit *Text_csv, *Text_tsi, *Text_res, *Text_vel, *Text_flo_eng, *Text_temp, *Text_alarm;
    QLineEdit *Text_total1, *Text_total2;
    // Procedures and the screen's own buttons.
    QPushButton *Command_adcf_calc, *Command_tsicalc, *Command_hiressmpl, *Command_loressmpl;
    QPushButton *Command_reset_total, *Command_ee_init, *Command_sav_ee, *Command_recall_ee, *Command_420cal;
    QGroupBox* Frame_zero_check;
    QPushButton *Command_zero_set, *Command_zero_verify;
    QPushButton *Command_rs485, *Command_save_cfg, *Command_recall_cfg, *Command_refresh, *Command_cal_table;
    QPushButton *Command_print, *Command_exit, *Command_Set_Database_CRC, *Command_clear_maxtemp;
    QLineEdit *Textfile, *Text_wait_msg;

    QTimer Timer1;
    QTimer Timer_page_Update;
    QTimer Timer_msg_flash;
    QTimer Timer_delay;
    QTimer Timer_cal;
    SerialPortControl* MSComm2;

protected:
    // "Exit", the window frame or the access level's end: the main window's scan runs again.
    void onExit() override;

private:
    void bindControls();
    void setUpTimers();
    void applyModelRules();
    void followGasCurve();
    void onPrint();
    void onLiveTick();
    void pause(QTimer& timer, int ms);

    Module1& m_module;
    QPointer<Form1> m_form1;
    ConfigRefresh m_refresh{*this};
    LiveReadings m_live;
    QHash<QString, double> m_lastValues;
    double m_delayScale = 1.0;
    double m_voltmeterPauseScale = 1.0;
};
