/*
 * Provides the widgets and settings helpers that the search and replace dialogs have in common,
 * and implements the search dialog itself. The helpers create the history combo, option group and
 * buttons, move check boxes and histories between controls and settings, and restore or store the
 * window position. The search dialog follows one path: Execute seeds the fields, LoadSettings
 * fills the controls, a find button runs ButtonStep and accepts, and Execute copies the results
 * out. Settings are written when a find button is pressed, the position after every run.
 */
#include "controls/HSchfm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/registry/registry.h"

using namespace Qt::StringLiterals;

// NoInsert stops Qt from adding the typed text on Enter, which leaves the history to
// RememberSearchComboText. The width follows the minimum of 30 characters and not the entries, so
// one long past search cannot stretch the dialog.
QComboBox* NewSearchHistoryCombo(QWidget* Parent, const QString& Name) {
    auto* combo = new QComboBox(Parent);
    combo->setObjectName(Name);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(16);
    combo->setMinimumContentsLength(30);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return combo;
}

// Index 0, the top row of the list, becomes the first string, so the order on screen is the order
// that gets stored.
QStringList SearchComboHistory(const QComboBox* Combo) {
    QStringList result;
    for (int i = 0; i < Combo->count(); ++i) result.append(Combo->itemText(i));
    return result;
}

// Replaces the rows without touching what the user sees in the edit field. The text has to be read
// before clear, which empties the edit field as well.
void SetSearchComboHistory(QComboBox* Combo, const QStringList& History) {
    const QString text = Combo->currentText();
    Combo->clear();
    Combo->addItems(History);
    // Qt selects the first row when items are added to an empty combo, which would show the newest
    // history entry as if it had been typed. Dropping the selection and then restoring the text
    // avoids that.
    Combo->setCurrentIndex(-1);
    Combo->setEditText(text);
}

// The size must be final before the position is worked out, since SearchDialogPos receives it
// along with the stored point and the usable screen area. Fixing the size also stops the user from
// resizing the dialog.
void PlaceSearchDialog(QDialog* Dialog, const TkxRegIniView& Ini, const QString& Section) {
    Dialog->ensurePolished();
    Dialog->adjustSize();
    Dialog->setFixedSize(Dialog->size());
    const QPoint stored(Ini.ReadInteger(Section, u"Left"_s), Ini.ReadInteger(Section, u"Top"_s));
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a 1024 x 768 desktop is assumed so that the position can still be
    // computed.
    const QRect desk = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    Dialog->move(SearchDialogPos(stored, Dialog->size(), desk));
}

// For a window, x and y include the frame, just as move expects, so storing and restoring does not
// shift the dialog by the height of its title bar.
void StoreSearchDialogPos(const QDialog* Dialog, TkxRegIniView& Ini, const QString& Section) {
    Ini.WriteInteger(Section, u"Top"_s, Dialog->y());
    Ini.WriteInteger(Section, u"Left"_s, Dialog->x());
}

// The boxes are children of the group and are deleted with it; B receives plain pointers. The
// caller places the group in its own layout and may append more to the group's layout, as the
// search dialog does.
QGroupBox* NewSearchOptionGroup(QWidget* Parent, TSearchOptionBoxes& B) {
    auto* group = new QGroupBox(u"オプション"_s, Parent);
    auto check = [group](const QString& Name, const QString& Text) {
        auto* box = new QCheckBox(Text, group);
        box->setObjectName(Name);
        return box;
    };
    B.MatchCase = check(u"chkMatchCase"_s, u"大/小文字の区別(&C)"_s);
    B.WholeWord = check(u"chkWholeWord"_s, u"単語単位で探す(&W)"_s);
    B.IncludeCRLF = check(u"chkIncludeCRLF"_s, u"改行・スペースを無視(&L)"_s);
    B.NotFindMsg = check(u"chkNotFindMsg"_s, u"見つからない時にメッセージを表示する"_s);
    B.Research = check(u"chkResearch"_s, u"先頭（末尾）から再検索する"_s);
    auto* layout = new QVBoxLayout(group);
    for (QCheckBox* box : {B.MatchCase, B.WholeWord, B.IncludeCRLF, B.NotFindMsg, B.Research})
        layout->addWidget(box);
    return group;
}

// The search dialog passes the same section twice, while the replace dialog passes its own section
// and the search dialog's. The key names here must match those in SaveSearchOptionBoxes, or a box
// loses its state between runs.
void LoadSearchOptionBoxes(const TSearchOptionBoxes& Boxes, const TkxRegIniView& Ini,
                           const QString& OwnSection, const QString& SharedSection) {
    Boxes.MatchCase->setChecked(Ini.ReadBool(OwnSection, u"MatchCase"_s));
    Boxes.WholeWord->setChecked(Ini.ReadBool(OwnSection, u"WholeWord"_s));
    Boxes.IncludeCRLF->setChecked(Ini.ReadBool(OwnSection, u"IncludeCRLF"_s));
    Boxes.NotFindMsg->setChecked(Ini.ReadBool(SharedSection, u"NotFindMsg"_s));
    Boxes.Research->setChecked(Ini.ReadBool(SharedSection, u"Research"_s));
}

void SaveSearchOptionBoxes(const TSearchOptionBoxes& Boxes, TkxRegIniView& Ini, const QString& OwnSection,
                           const QString& SharedSection) {
    Ini.WriteBool(OwnSection, u"MatchCase"_s, Boxes.MatchCase->isChecked());
    Ini.WriteBool(OwnSection, u"WholeWord"_s, Boxes.WholeWord->isChecked());
    Ini.WriteBool(OwnSection, u"IncludeCRLF"_s, Boxes.IncludeCRLF->isChecked());
    Ini.WriteBool(SharedSection, u"NotFindMsg"_s, Boxes.NotFindMsg->isChecked());
    Ini.WriteBool(SharedSection, u"Research"_s, Boxes.Research->isChecked());
}

// Empty text returns early, so blank entries do not reach the history. Otherwise the history makes
// a round trip through a list, and SetSearchComboHistory puts the same text back into the edit
// field.
QString RememberSearchComboText(QComboBox* Combo) {
    const QString text = Combo->currentText();
    if (text.isEmpty()) return text;
    QStringList history = SearchComboHistory(Combo);
    AddSearchHistory(history, text);
    SetSearchComboHistory(Combo, history);
    return text;
}

QPushButton* NewSearchDialogButton(QWidget* Parent, const QString& Name, const QString& Text) {
    auto* b = new QPushButton(Text, Parent);
    b->setObjectName(Name);
    return b;
}

// Sets or clears each of the four flags from the boxes, whatever Options held, and passes the
// others through. One box drives both sfrIncludeCRLF and sfrIncludeSpace. For example, sfrDown |
// sfrMatchCase with only IncludeCRLF ticked gives sfrDown | sfrIncludeCRLF | sfrIncludeSpace.
TSearchOptions SearchOptionsWithChecks(TSearchOptions Options, bool MatchCase, bool WholeWord,
                                       bool IncludeCRLF) {
    Options.setFlag(sfrWholeWord, WholeWord);
    Options.setFlag(sfrMatchCase, MatchCase);
    Options.setFlag(sfrIncludeCRLF, IncludeCRLF);
    Options.setFlag(sfrIncludeSpace, IncludeCRLF);
    return Options;
}

TfrmEditSearch::TfrmEditSearch(QWidget* Parent) : QDialog(Parent) {
    setObjectName(u"frmEditSearch"_s);
    setWindowTitle(u"検索"_s);

    auto* label = new QLabel(u"検索する文字列(&T):"_s, this);
    cmbSearch = NewSearchHistoryCombo(this, u"cmbSearch"_s);
    label->setBuddy(cmbSearch);

    TSearchOptionBoxes boxes;
    QGroupBox* group = NewSearchOptionGroup(this, boxes);
    chkMatchCase = boxes.MatchCase;
    chkWholeWord = boxes.WholeWord;
    chkIncludeCRLF = boxes.IncludeCRLF;
    chkNotFindMsg = boxes.NotFindMsg;
    chkResearch = boxes.Research;
    chkRegExp = new QCheckBox(u"正規表現検索(&R)"_s, group);
    chkRegExp->setObjectName(u"chkRegExp"_s);
    // The explicit hide keeps the box out of sight when the dialog is shown, and a hidden widget
    // takes no room in the layout.
    chkRegExp->hide();
    group->layout()->addWidget(chkRegExp);

    btnFindNext = NewSearchDialogButton(this, u"btnFindNext"_s, u"次を検索(&N)　　"_s);
    btnFindPrev = NewSearchDialogButton(this, u"btnFindPrev"_s, u"前を検索(&U)　　"_s);
    btnCancel = NewSearchDialogButton(this, u"btnCancel"_s, u"キャンセル"_s);
    btnFindNext->setDefault(true);

    auto* left = new QVBoxLayout;
    left->addWidget(label);
    left->addWidget(cmbSearch);
    left->addWidget(group);
    auto* right = new QVBoxLayout;
    right->addWidget(btnFindNext);
    right->addWidget(btnFindPrev);
    right->addWidget(btnCancel);
    right->addStretch();
    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(right);

    // Both find buttons share ButtonStep and differ just in the direction they pass.
    connect(btnFindNext, &QPushButton::clicked, this, [this] {
        ButtonStep(true);
        accept();
    });
    connect(btnFindPrev, &QPushButton::clicked, this, [this] {
        ButtonStep(false);
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Reads FCode at the time of the call, so Execute sets that field before its first use.
TkxRegIniView TfrmEditSearch::Ini() const {
    return TkxRegIniView(SearchSettingsRoot(FCode));
}

void TfrmEditSearch::LoadSettings() {
    const TkxRegIniView ini = Ini();
    const QString options = QString::fromUtf16(SearchOptionsSection);
    LoadSearchOptionBoxes(OptionBoxes(), ini, options, options);
    // Clears the text first because SetSearchComboHistory preserves it; the caller's search text,
    // if there is one, is then put in over the loaded history.
    cmbSearch->setEditText(QString());
    SetSearchComboHistory(
        cmbSearch, SearchHistoryFromText(ini.ReadString(QString::fromUtf16(SearchItemsSection), u"Text"_s)));
    if (!L_sSearchText.isEmpty()) cmbSearch->setEditText(L_sSearchText);
    cmbSearch->setFocus();
}

// Remembers the text before saving, so that the search just started is already part of the stored
// history. An empty box keeps the search text from Execute. Apart from sfrDown the option flags
// stay as they came in; Execute applies the check boxes later.
void TfrmEditSearch::ButtonStep(bool Down) {
    const QString text = RememberSearchComboText(cmbSearch);
    if (!text.isEmpty()) L_sSearchText = text;
    L_bNotFindMsg = chkNotFindMsg->isChecked();
    L_bResearch = chkResearch->isChecked();
    SaveSettings();
    L_wSearchOptions.setFlag(sfrDown, Down);
}

// Passes one section as both own and shared. The replace dialog reads the message and restart
// boxes and the history from these same places.
void TfrmEditSearch::SaveSettings() {
    TRegBatch batch;
    TkxRegIniView ini = Ini();
    const QString options = QString::fromUtf16(SearchOptionsSection);
    SaveSearchOptionBoxes(OptionBoxes(), ini, options, options);
    ini.WriteString(QString::fromUtf16(SearchItemsSection), u"Text"_s,
                    SearchHistoryText(SearchComboHistory(cmbSearch)));
    batch.Commit();
}

// The arguments are copied into the dialog and written back just on success, so a cancelled search
// leaves the caller's state untouched. The match flags coming in are not shown: the boxes start
// from the stored settings and overwrite those flags on return.
bool TfrmEditSearch::Execute(QString& io_sSearchText, TSearchOptions& io_wSearchOptions, bool& io_bNotFindMsg,
                             bool& io_bResearch, QWidget* Parent) {
    TfrmEditSearch dialog(Parent);
    dialog.FCode = SearchProductCode();
    dialog.L_sSearchText = io_sSearchText;
    dialog.L_wSearchOptions = io_wSearchOptions;
    dialog.L_bNotFindMsg = io_bNotFindMsg;
    dialog.L_bResearch = io_bResearch;
    TkxRegIniView ini = dialog.Ini();
    const QString section = QString::fromUtf16(SearchSection);
    dialog.LoadSettings();
    PlaceSearchDialog(&dialog, ini, section);

    const bool ok = dialog.exec() == QDialog::Accepted && !dialog.L_sSearchText.isEmpty();
    if (ok) {
        io_sSearchText = dialog.L_sSearchText;
        io_wSearchOptions =
            SearchOptionsWithChecks(dialog.L_wSearchOptions, dialog.chkMatchCase->isChecked(),
                                    dialog.chkWholeWord->isChecked(), dialog.chkIncludeCRLF->isChecked());
        io_bNotFindMsg = dialog.L_bNotFindMsg;
        io_bResearch = dialog.L_bResearch;
    }
    StoreSearchDialogPos(&dialog, ini, section);
    return ok;
}
