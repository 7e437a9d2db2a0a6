#pragma once
// TMemoEditor: the text editor of the text value dialog, the SQL editor control with the edit
// commands. Its text has CR LF line ends.

#include "controls/kxmemo.h"
#include "platform/ui/editcmd.h"

#include <QString>

class TMemoEditor : public TkxMemo, public TEditCommandIntf {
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
