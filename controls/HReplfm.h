#pragma once
// The replace dialog "置換" of the SQL editor. It shares the search history and the message
// and restart check boxes with the search dialog and keeps its own three options.

#include <QDialog>
#include <QString>

#include "controls/HSchfm.h"
#include "core/kxsub_search.h"

class QCheckBox;
class QComboBox;
class QPushButton;

class TfrmEditReplace : public QDialog {
    Q_OBJECT
public:
    // True when closed by one of the four action buttons with a search text; only then do the
    // arguments receive the dialog's values (the options always with sfrReplaceConfirm). The
    // position is stored in every case.
    static bool Execute(QString& io_sSearchText, QString& io_sReplaceValue, TSearchOptions& io_wSearchOptions,
                        bool& io_bNotFindMsg, bool& io_bResearch, QWidget* Parent = nullptr);

    explicit TfrmEditReplace(QWidget* Parent = nullptr);

    void LoadSettings();
    // What an action button does before the dialog closes.
    enum TReplaceButton { rbReplace, rbAllReplace, rbFindPrev, rbFindNext };
    void ButtonStep(TReplaceButton Button);

    QComboBox* cmbSearch;
    QComboBox* cmbReplace;
    QCheckBox* chkMatchCase;
    QCheckBox* chkWholeWord;
    QCheckBox* chkIncludeCRLF;
    QCheckBox* chkNotFindMsg;
    QCheckBox* chkResearch;
    QPushButton* btnReplace;
    QPushButton* btnAllReplace;
    QPushButton* btnFindPrev;
    QPushButton* btnFindNext;
    QPushButton* btnCancel;

    QString FCode;
    QString L_sSearchText;
    QString L_sReplaceText;
    TSearchOptions L_wSearchOptions;
    bool L_bNotFindMsg = false;
    bool L_bResearch = false;

private:
    void SaveSettings();
    TkxRegIniView Ini() const;
    TSearchOptionBoxes OptionBoxes() const {
        return {chkMatchCase, chkWholeWord, chkIncludeCRLF, chkNotFindMsg, chkResearch};
    }
};
