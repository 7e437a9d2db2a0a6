#pragma once
// The DDL history: the file names of the definitions saved before and after a compile.

#include <QString>

#include <functional>

class QWidget;

// Folder + "/" + Base + ".SQL"; with Renum the first free Base + "_" + a number of at least two
// digits, counting from 0 with no upper bound.
QString HistoryFileName(const QString& Folder, const QString& Base, bool Renum);

// What the save dialog of a history file is asked: its title and the proposed full name.
// Answers the chosen full name, or an empty text when the user cancelled.
using THistorySaveDialogHook =
    std::function<QString(QWidget* Parent, const QString& Title, const QString& FileName)>;
// Replaces the save dialog (tests); an empty hook brings back QFileDialog.
void SetHistorySaveDialogHook(THistorySaveDialogHook Hook);
