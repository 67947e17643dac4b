#pragma once

#include "CurveDesign.h"
#include "CurveTexts.h"
#include "LinkHold.h"
#include "LoadedWindow.h"

#include <QPointer>

#include <array>
#include <optional>

class CurvePlot;
class FlexGrid;
class FormPrinter;
class Module1;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// A calibration curve window: the 20 voltage/flow points of one curve in a grid and its reference
// temperature, each editable by a click, with its print and its plot. Curve #1 (Form_cal) holds the
// link from its load to its Exit and opens curves #2 and #3 (Form_cal2, Form_cal3), which hold it
// only around their own exchanges and may outlive it.
class Form_cal : public LoadedWindow {
    Q_OBJECT
public:
    Form_cal(int curve, Module1& module, FormPrinter& printer, QWidget* owner = nullptr);
    ~Form_cal() override;

    // "Calibration table" on the configuration screen: the access check and the confirmation, then
    // curve #1 (brought forward when it is open already).
    static void Enter(Module1& module, FormPrinter& printer, QWidget* screen);
    // Shows the window of a curve, loading it when it is not open; the load waits for an exchange in
    // progress to end. The window belongs to the screen's owner and closes with the screen. It may be
    // closed already on return.
    static QPointer<Form_cal> Open(int curve, Module1& module, FormPrinter& printer, QWidget* screen);

    // Reads and shows the curve.
    void Load();

    const CurveWindowDesign& design() const { return m_design; }
    // The plot window, once "Plot" has opened it.
    CurvePlot* plot() const;

    FlexGrid* MSFlexGrid1;
    QGroupBox* Frame1;
    QLineEdit* temperatureBox; // Text_temp1_C, Text_temp2_C or Text_temp3_C
    QPushButton *Command_print, *Command_exit, *Command_plot;
    QPushButton *Command_cal2 = nullptr, *Command_cal3 = nullptr; // curve #1 only
    QPlainTextEdit* Text_info = nullptr;                          // curve #1 only

protected:
    void onExit() override;

private:
    static Form_cal* FindOpen(const Module1& module, int curve);
    std::optional<double> read(int index);
    void showValue(int point, CurveTexts::Column column, std::optional<double> value,
                   CurveTexts::Moment moment);
    void missingTemperature();
    void editPoint();
    void editTemperature();
    void print();
    void showPlot();
    void openCurve(int curve);
    void updatePlot();

    const CurveWindowDesign& m_design;
    Module1& m_module;
    FormPrinter& m_printer;
    QPointer<QWidget> m_screen;
    std::optional<LinkHold> m_openHold;
    std::array<std::optional<double>, 2 * CurveDesign::kPoints> m_values;
    QPointer<CurvePlot> m_plot;
};
