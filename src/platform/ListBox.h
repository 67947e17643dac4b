#pragma once

#include <QComboBox>

// A drop-down list that a turn of the mouse wheel over it leaves alone: the wheel scrolls what lies
// behind it instead. A list whose choice writes to a meter must only change when the user picks an
// entry.
class ListBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

protected:
    void wheelEvent(QWheelEvent* event) override;
};
