#pragma once
// TMemoEditor: the text editor of the text value dialog until the SQL editor control takes
// its place. Its text has CR LF line ends.

#include "platform/ui/editcmd.h"

#include <QString>

#include <Qsci/qsciscintilla.h>

class TMemoEditor : public QsciScintilla, public TEditCommandIntf {
public:
    explicit TMemoEditor(QWidget* Parent = nullptr);

    // The whole text, with CR LF line ends.
    QString Text() const;
    void SetText(const QString& CrLfText);
    void CaretToEnd();

    bool EditCommand(TEditCommand Command) override;

private:
    void ClearSelection();
};
