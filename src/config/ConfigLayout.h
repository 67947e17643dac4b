#pragma once

#include "FormBuilder.h"

#include <QList>

class QWidget;

// The design of the configuration screen: every control with its name, kind, initial text, place
// (twips) and visibility.
namespace ConfigLayout {
inline constexpr int kWidthTwips = 11925;
inline constexpr int kHeightTwips = 8325;

QList<ControlDesign> Controls();

// Gives every selection list its fixed entries (item data = position) and leaves it showing its
// initial text, with no entry chosen.
void FillSelectionLists(QWidget* window);
} // namespace ConfigLayout
