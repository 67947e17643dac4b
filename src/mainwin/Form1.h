#pragma once

#include "FormPrinter.h"
#include "Form_error_list.h"
#include "Form_traffic.h"
#include "Form_trend.h"
#include "ParameterTable.h"
#include "ScanSwitch.h"
#include "VariableTable.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class Acquisition;
class FlexGrid;
class Form_com_select;

class LiveScan;
class Module1;
class ParameterList;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The main window: live variables, the parameter list, the login and the window's own buttons.
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(Module1& module, QWidget* parent = nullptr);
    ~Form1() override;

    // The start-up sequence; closes the port choice window on its way.
    void Load(Form_com_select* select);

    // "Exit": whatever runs stops at its next wait, the farewell goes out at once and the program
    // ends. The window's frame, the window manager and a desktop logout come here too.
    void Exit();
    bool Exiting() const { return m_exiting; }

    // A line about the link under the window's own title (a port that could not be opened, say);
    // the empty text leaves the title alone. A service history that is off says so there too.
    void setLinkStatus(const QString& status);

    // How the program ends after "Exit"; the application ends the process, tests record it.
    void setEndProgram(std::function<void()> end) { m_endProgram = std::move(end); }
    // Opens the configuration screen after a granted login.
    void setOpenConfigScreen(std::function<void()> open) { m_openConfigScreen = std::move(open); }

    // Runs a user's activity that needs the link now, or after the running scan pass or activity.
    void RunActivity(std::function<void()> activity);
    bool ActivityRunning() const { return m_activityRunning; }

    // The short pauses of the main window and the configuration screen's load, on Timer2.
    void PauseTimer2(int ms);

    // Timer5's interval, the data acquisition's save period of 30 s. Only tests shorten it, so that a
    // run sees several saves in seconds; nothing else of the acquisition's timing changes with it.
    void setSavePeriodForTests(int ms) { Timer5.setInterval(ms); }

    static QString GetSoftwareVersion();

    Module1& module() { return m_module; }
    FormPrinter& printer() { return m_printer; }
    const VariableTable& variableTable() const { return m_variables; }
    const ParameterTable& parameterTable() const { return m_parameters; }
    LiveScan& scan() { return *m_scan; }
    ScanSwitch& scanSwitch() { return m_scanSwitch; }
    ParameterList& parameterList() { return *m_parameterList; }
    Acquisition& acquisition() { return *m_acquisition; }
    // The trend window of the last data acquisition, once there has been one.
    Form_trend* trend() const { return m_trend; }
    Form_error_list* errorList() const { return m_errorList; }
    // The traffic window, once it has been opened.
    Form_traffic* traffic() const { return m_traffic; }

    QGroupBox* Frame1;
    FlexGrid* MSFlexGrid1;
    QLabel* Label_acq;
    QPushButton* Command_acq;
    QPushButton* Command_stop;
    QPushButton* Command_print;
    QPushButton* Command_trend;
    QPushButton* Command_traffic;
    QPushButton* Command_history;
    QPushButton* Command_report;
    QPlainTextEdit* Text1_wait;
    QGroupBox* Frame2;
    QLineEdit* Text_row;
    QGroupBox* Frame3;
    QLineEdit* Text_col;
    FlexGrid* MSFlexGrid2;
    QPushButton* Command_change;
    QPushButton* Command_error_list;
    QPushButton* Command1;
    QPushButton* Command_configure;
    QPushButton* Command_display;
    QPushButton* Command3;

    QTimer Timer_init;
    QTimer Timer3;
    QTimer Timer2;
    QTimer Timer6;
    QTimer Timer4;
    QTimer Timer5;

    static constexpr int kWidthTwips = 11055;
    static constexpr int kHeightTwips = 7680;

signals:
    // Exit has begun: windows that use the link stop their timers.
    void exitStarted();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void layOutGrids();
    void fillParameterGrid();
    void onScanTick();
    void onPassEnded();
    void runQueuedActivities();
    void onBlinkTick();
    void onGridClick();
    void onPrint();
    void onErrorList();
    void onTrend();
    void onTraffic();
    void Login();
    void onHistoryNotice(const QString& text);

    Module1& m_module;
    VariableTable m_variables;
    ParameterTable m_parameters;
    LiveScan* m_scan;
    ParameterList* m_parameterList;
    Acquisition* m_acquisition;
    QPointer<Form_trend> m_trend;
    QPointer<Form_error_list> m_errorList;
    QPointer<Form_traffic> m_traffic;
    FormPrinter m_printer;
    std::function<void()> m_endProgram;
    std::function<void()> m_openConfigScreen;
    QList<std::function<void()>> m_queued;
    bool m_activityRunning = false;
    bool m_receptionOn = false;
    bool m_exiting = false;
    ScanSwitch m_scanSwitch{Timer3};
    QString m_title;
    QString m_linkStatus;
    bool m_historyOff = false;
};
