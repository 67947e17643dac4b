#pragma once

#include <QString>

class Form_file_select;
class Module1;

// Answers the file name picker that shows: the name typed into its name box and OK, as a user does;
// an empty name answers Cancel.
void AnswerPicker(Form_file_select& picker, const QString& name);

// Answers the module's picker with name as soon as it shows.
void PickWhenShown(Module1& module, const QString& name);
