/*
 * Builds and runs a modal dialog that collects a search text, a replacement and search options for
 * its caller. Execute seeds a dialog object with the caller's values, LoadSettings fills the
 * controls from the stored settings, and each action button runs ButtonStep before accepting.
 * ButtonStep moves the controls' state into the L_ fields, saves the settings and turns the
 * pressed button into option flags. Execute then merges the match check boxes into those flags and
 * copies the results back. FCode has to be set before anything calls Ini, because it selects the
 * settings root.
 */
#include "controls/HReplfm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/HSchfm.h"
#include "platform/registry/registry.h"

using namespace Qt::StringLiterals;

TfrmEditReplace::TfrmEditReplace(QWidget* Parent) : QDialog(Parent) {
    setObjectName(u"frmEditReplace"_s);
    setWindowTitle(u"置換"_s);

    auto* searchLabel = new QLabel(u"検索する文字列(&T):"_s, this);
    cmbSearch = NewSearchHistoryCombo(this, u"cmbSearch"_s);
    searchLabel->setBuddy(cmbSearch);
    auto* replaceLabel = new QLabel(u"置換える文字列(&R):"_s, this);
    cmbReplace = NewSearchHistoryCombo(this, u"cmbReplace"_s);
    replaceLabel->setBuddy(cmbReplace);

    // The group creates the five boxes and hands back their pointers. The members are plain copies
    // of these, so OptionBoxes can rebuild the same set later for loading and saving.
    TSearchOptionBoxes boxes;
    QGroupBox* group = NewSearchOptionGroup(this, boxes);
    chkMatchCase = boxes.MatchCase;
    chkWholeWord = boxes.WholeWord;
    chkIncludeCRLF = boxes.IncludeCRLF;
    chkNotFindMsg = boxes.NotFindMsg;
    chkResearch = boxes.Research;

    btnReplace = NewSearchDialogButton(this, u"btnReplace"_s, u"　　置換(&R)　　　"_s);
    btnAllReplace = NewSearchDialogButton(this, u"btnAllReplace"_s, u"すべて置換(&A)"_s);
    btnFindPrev = NewSearchDialogButton(this, u"btnFindPrev"_s, u"上検索(&U)　"_s);
    btnFindNext = NewSearchDialogButton(this, u"btnFindNext"_s, u"下検索(&N)　"_s);
    btnCancel = NewSearchDialogButton(this, u"btnCancel"_s, u"キャンセル"_s);
    // As the default button, 置換 is what Enter presses while no other button has the focus.
    btnReplace->setDefault(true);

    auto* texts = new QGridLayout;
    texts->addWidget(searchLabel, 0, 0);
    texts->addWidget(cmbSearch, 0, 1);
    texts->addWidget(replaceLabel, 1, 0);
    texts->addWidget(cmbReplace, 1, 1);
    auto* left = new QVBoxLayout;
    left->addLayout(texts);
    left->addWidget(group);
    auto* right = new QVBoxLayout;
    for (QPushButton* b : {btnReplace, btnAllReplace, btnFindPrev, btnFindNext, btnCancel})
        right->addWidget(b);
    right->addStretch();
    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(right);

    // Pairs each action button with its ButtonStep kind, so one loop wires them all. Cancel stays
    // out of the table because it must neither save settings nor accept.
    const std::pair<QPushButton*, TReplaceButton> actions[] = {{btnReplace, rbReplace},
                                                               {btnAllReplace, rbAllReplace},
                                                               {btnFindPrev, rbFindPrev},
                                                               {btnFindNext, rbFindNext}};
    for (const auto& [b, kind] : actions) {
        // The init-capture copies the kind into the handler. The copy is needed because the
        // handler runs long after this loop and its local table are gone.
        connect(b, &QPushButton::clicked, this, [this, kind = kind] {
            ButtonStep(kind);
            accept();
        });
    }
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Builds a new view on each call from the current FCode; changing FCode later does not move a view
// that was already made.
TkxRegIniView TfrmEditReplace::Ini() const {
    return TkxRegIniView(SearchSettingsRoot(FCode));
}

// Works in layers: check boxes first, then histories, then the texts given by the caller. The
// message and restart boxes come from the section shared with the search dialog, so a change made
// there shows up here.
void TfrmEditReplace::LoadSettings() {
    const TkxRegIniView ini = Ini();
    const QString own = QString::fromUtf16(ReplaceOptionsSection);
    const QString shared = QString::fromUtf16(SearchOptionsSection);
    LoadSearchOptionBoxes(OptionBoxes(), ini, own, shared);
    // SetSearchComboHistory keeps whatever text a combo holds, so both are emptied first. Without
    // this a leftover text would survive whenever the caller passes none.
    cmbSearch->setEditText(QString());
    cmbReplace->setEditText(QString());
    SetSearchComboHistory(
        cmbSearch, SearchHistoryFromText(ini.ReadString(QString::fromUtf16(SearchItemsSection), u"Text"_s)));
    SetSearchComboHistory(cmbReplace, SearchHistoryFromText(ini.ReadString(
                                          QString::fromUtf16(ReplaceItemsSection), u"Text"_s)));
    // The caller's text goes in last, over the loaded history; an empty one leaves the box blank.
    if (!L_sSearchText.isEmpty()) cmbSearch->setEditText(L_sSearchText);
    if (!L_sReplaceText.isEmpty()) cmbReplace->setEditText(L_sReplaceText);
    cmbSearch->setFocus();
}

// Runs before accept, and the order inside matters: the texts enter the combo histories first,
// because SaveSettings writes the histories as the combos hold them.
void TfrmEditReplace::ButtonStep(TReplaceButton Button) {
    const QString text = RememberSearchComboText(cmbSearch);
    // An empty search box leaves L_sSearchText at the value Execute put there. The replacement
    // below is taken even when empty, since replacing with nothing is a valid request.
    if (!text.isEmpty()) L_sSearchText = text;
    L_sReplaceText = RememberSearchComboText(cmbReplace);
    L_bNotFindMsg = chkNotFindMsg->isChecked();
    L_bResearch = chkResearch->isChecked();
    SaveSettings();
    // Keeps sfrReplace and sfrReplaceAll from being set together. For example, sfrDown |
    // sfrReplaceAll coming in with rbReplace becomes sfrDown | sfrReplace: a single replace leaves
    // the direction as it was, while replacing all forces it downwards.
    switch (Button) {
        case rbFindNext:
            L_wSearchOptions &= ~TSearchOptions(sfrReplace | sfrReplaceAll);
            L_wSearchOptions |= sfrDown;
            break;
        case rbFindPrev:
            L_wSearchOptions &= ~TSearchOptions(sfrReplace | sfrReplaceAll | sfrDown);
            break;
        case rbReplace:
            L_wSearchOptions |= sfrReplace;
            L_wSearchOptions &= ~TSearchOptions(sfrReplaceAll);
            break;
        case rbAllReplace:
            L_wSearchOptions &= ~TSearchOptions(sfrReplace);
            L_wSearchOptions |= sfrReplaceAll | sfrDown;
            break;
    }
}

// Writes the search history to the same section the search dialog uses, so both dialogs offer the
// same past searches. New settings belong before the Commit.
void TfrmEditReplace::SaveSettings() {
    TRegBatch batch;
    TkxRegIniView ini = Ini();
    const QString own = QString::fromUtf16(ReplaceOptionsSection);
    const QString shared = QString::fromUtf16(SearchOptionsSection);
    SaveSearchOptionBoxes(OptionBoxes(), ini, own, shared);
    ini.WriteString(QString::fromUtf16(SearchItemsSection), u"Text"_s,
                    SearchHistoryText(SearchComboHistory(cmbSearch)));
    ini.WriteString(QString::fromUtf16(ReplaceItemsSection), u"Text"_s,
                    SearchHistoryText(SearchComboHistory(cmbReplace)));
    batch.Commit();
}

// The order of the setup is fixed: FCode before Ini, and the L_ texts before LoadSettings, which
// copies them into the combos. The incoming io_bNotFindMsg and io_bResearch do not set the check
// boxes; those show the stored settings.
bool TfrmEditReplace::Execute(QString& io_sSearchText, QString& io_sReplaceValue,
                              TSearchOptions& io_wSearchOptions, bool& io_bNotFindMsg, bool& io_bResearch,
                              QWidget* Parent) {
    TfrmEditReplace dialog(Parent);
    dialog.FCode = SearchProductCode();
    dialog.L_sSearchText = io_sSearchText;
    dialog.L_sReplaceText = io_sReplaceValue;
    dialog.L_wSearchOptions = io_wSearchOptions;
    dialog.L_bNotFindMsg = io_bNotFindMsg;
    dialog.L_bResearch = io_bResearch;
    TkxRegIniView ini = dialog.Ini();
    const QString section = QString::fromUtf16(ReplaceSection);
    dialog.LoadSettings();
    PlaceSearchDialog(&dialog, ini, section);

    // An action button pressed with no search text at all counts as not ok, although ButtonStep
    // has already saved the settings by then.
    const bool ok = dialog.exec() == QDialog::Accepted && !dialog.L_sSearchText.isEmpty();
    if (ok) {
        io_sSearchText = dialog.L_sSearchText;
        io_sReplaceValue = dialog.L_sReplaceText;
        io_wSearchOptions =
            SearchOptionsWithChecks(dialog.L_wSearchOptions, dialog.chkMatchCase->isChecked(),
                                    dialog.chkWholeWord->isChecked(), dialog.chkIncludeCRLF->isChecked()) |
            sfrReplaceConfirm;
        io_bNotFindMsg = dialog.L_bNotFindMsg;
        io_bResearch = dialog.L_bResearch;
    }
    // The dialog object outlives exec, so its last position can still be read here, after a cancel
    // too.
    StoreSearchDialogPos(&dialog, ini, section);
    return ok;
}
