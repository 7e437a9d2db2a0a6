#pragma once
// The main window's editor commands: the file dialogs of the key-macro commands and the rules
// they and the line jump follow.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// What the save or open dialog of a key-macro file is asked, and what it answers.
struct TMacroFileDialogRequest {
    bool Save = true;
    QString Title;
    QString FileName;  // proposed name, no folder; empty for the open dialog
    QStringList Filters;
};
struct TMacroFileDialogAnswer {
    QString FileName;     // empty: cancelled
    int FilterIndex = 0;  // the filter entry chosen, from 0
};
using TMacroFileDialogHook =
    std::function<TMacroFileDialogAnswer(QWidget* Parent, const TMacroFileDialogRequest& Request)>;
// Replaces the macro file dialogs (tests); an empty hook brings the file dialogs back.
void SetMacroFileDialogHook(TMacroFileDialogHook Hook);

// The chosen macro file name with ".txt" (filter 1) or ".kxmcr" (any other filter) appended,
// unless it already has a known extension.
QString MacroFileNameWithExtension(const QString& FileName, int FilterIndex);

// The line number a line jump goes to: the trimmed input as an integer from 1 (from 0 when
// the left bar counts from zero) to LineCount; false for anything else.
bool ParseJumpLine(const QString& Input, bool ZeroBase, int LineCount, int& Line);
