#pragma once

#include <QStringList>

// Where the file picker opens for configuration files and workbooks, best first. On Linux the folder
// the program was started in (a technician's terminal), then the home folder. On Windows the user's
// Documents, then the profile folder: a program started from Explorer would otherwise begin in its own
// program folder, which is no place for the user's files.
QStringList PickerStartFolders();
