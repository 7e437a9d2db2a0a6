#pragma once
// The search dialog "検索" of the SQL editor, and the settings both search dialogs share:
// option check boxes, histories and positions below \Software\Maravel\<code>\EDITOR.

#include <QDialog>
#include <QString>

#include "core/kxsub_search.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;

// Sections of the dialogs' settings below the code's root.
inline constexpr char16_t SearchSection[] = u"EDITOR\\SEARCH";
inline constexpr char16_t SearchOptionsSection[] = u"EDITOR\\SEARCH\\Options";
inline constexpr char16_t SearchItemsSection[] = u"EDITOR\\SEARCH\\SearchItems";
inline constexpr char16_t ReplaceSection[] = u"EDITOR\\REPLACE";
inline constexpr char16_t ReplaceOptionsSection[] = u"EDITOR\\REPLACE\\Options";
inline constexpr char16_t ReplaceItemsSection[] = u"EDITOR\\REPLACE\\ReplaceItems";

// An editable history combo with 16 visible rows that never adds entries by itself.
QComboBox* NewSearchHistoryCombo(QWidget* Parent, const QString& Name);
// The combo's entries as a history list, and a history put into the combo (its text kept).
QStringList SearchComboHistory(const QComboBox* Combo);
void SetSearchComboHistory(QComboBox* Combo, const QStringList& History);
// Moves Dialog to where its stored Left/Top of Section say, on the primary screen.
void PlaceSearchDialog(QDialog* Dialog, const TkxRegIniView& Ini, const QString& Section);
void StoreSearchDialogPos(const QDialog* Dialog, TkxRegIniView& Ini, const QString& Section);
// The five option boxes both dialogs show, in this order.
struct TSearchOptionBoxes {
    QCheckBox* MatchCase;
    QCheckBox* WholeWord;
    QCheckBox* IncludeCRLF;
    QCheckBox* NotFindMsg;
    QCheckBox* Research;
};
// The group "オプション" holding the five boxes, which Boxes receives.
QGroupBox* NewSearchOptionGroup(QWidget* Parent, TSearchOptionBoxes& Boxes);
// The three match boxes live in OwnSection, NotFindMsg and Research in SharedSection.
void LoadSearchOptionBoxes(const TSearchOptionBoxes& Boxes, const TkxRegIniView& Ini,
                           const QString& OwnSection, const QString& SharedSection);
void SaveSearchOptionBoxes(const TSearchOptionBoxes& Boxes, TkxRegIniView& Ini, const QString& OwnSection,
                           const QString& SharedSection);
// Puts the combo's text at the top of its history; the text, empty when there was none.
QString RememberSearchComboText(QComboBox* Combo);
QPushButton* NewSearchDialogButton(QWidget* Parent, const QString& Name, const QString& Text);
// The options the dialogs hand back: Options with the three check boxes applied.
TSearchOptions SearchOptionsWithChecks(TSearchOptions Options, bool MatchCase, bool WholeWord,
                                       bool IncludeCRLF);

class TfrmEditSearch : public QDialog {
    Q_OBJECT
public:
    // True when closed by a find button with a search text; only then do the arguments
    // receive the dialog's values. The position is stored in every case.
    static bool Execute(QString& io_sSearchText, TSearchOptions& io_wSearchOptions, bool& io_bNotFindMsg,
                        bool& io_bResearch, QWidget* Parent = nullptr);

    explicit TfrmEditSearch(QWidget* Parent = nullptr);

    // Check boxes and history from the settings, the search text into the combo.
    void LoadSettings();
    // What a find button does before the dialog closes.
    void ButtonStep(bool Down);

    QComboBox* cmbSearch;
    QCheckBox* chkMatchCase;
    QCheckBox* chkWholeWord;
    QCheckBox* chkIncludeCRLF;
    QCheckBox* chkNotFindMsg;
    QCheckBox* chkResearch;
    QCheckBox* chkRegExp;  // hidden, never read or stored
    QPushButton* btnFindNext;
    QPushButton* btnFindPrev;
    QPushButton* btnCancel;

    QString FCode;
    QString L_sSearchText;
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
