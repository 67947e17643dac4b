/*
 * Shows the meter's error codes as one text box filled from a fixed list, with an Exit button that
 * hides the window. The list is built once, on first use, and shared by every window made from
 * this class.
 */
#include "Form_error_list.h"

#include "FormBuilder.h"

#include <QPlainTextEdit>
#include <QPushButton>

Form_error_list::Form_error_list(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form_error_list"));
    setWindowTitle(QStringLiteral("KZ9 Error code list"));
    FormBuilder builder(this);
    builder.add({{"Text_error_list", ControlKind::MultiLineTextBox, ErrorCodeLines().join(QString()), 480,
                  480, 3495, 3375},
                 {"Command_exit", ControlKind::Button, "Exit", 3240, 3720, 855, 495}});
    builder.setDesignSize(4680, 4410);
    Text_error_list = builder.control<QPlainTextEdit>("Text_error_list");
    Command_exit = builder.control<QPushButton>("Command_exit");
    // Hidden, not closed: edits in the box stay until the program ends.
    connect(Command_exit, &QPushButton::clicked, this, &QWidget::hide);
}

// Each line ends in CR LF, so joining with an empty separator puts one code on each line of the
// box.
const QStringList& Form_error_list::ErrorCodeLines() {
    // The lambda runs only on the first call; later calls return the same list.
    static const QStringList lines = [] {
        QStringList result;
        for (const char* line :
             {"12 = Power up initialization", "13 = Flow rate above high limit",
              "14 = Flow rate below low limit", "15 = Temperature above  high limit",
              "16 = Temperature below low limit", "22 = Sensor out of range",
              "23 = Velocity out of calibration range", "24 = Illegal settings", "25 = Simulatio mode",
              "26 = Frequency output over range", "32 = Flow 4-20 out of range",
              "33 = Temperature 4-20 out of range", "34 = Anybus  error", "35 = RTC error",
              "36 = CRC Database Error", "37 = Error with Total"})
            result << QLatin1String(line) + QStringLiteral("\r\n");
        return result;
    }();
    return lines;
}
