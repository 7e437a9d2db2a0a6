/*
 * Runs the print dialog, lays texts out as recorded pages and plays those pages to the printer.
 * ShowWindow loops over GMode, which the dialog's buttons set, and moves between dialog, preview
 * and printing. For each preview or print it calls PrintProc, whose BeginPrint, PrintSource and
 * EndPrint calls build the job anew; PrintPages then sends the recorded pages out. PrintSource
 * takes its measures from GlobalPrinter and GlobalPrintOption, so the dialog's values must be
 * written there before PrintProc runs.
 */
#include "controls/fprint.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "controls/fpreview.h"
#include "controls/kxmemo_prop.h"
#include "controls/kxprinter.h"
#include "controls/kxstdctl.h"
#include "core/kxmainintf.h"
#include "core/kxmemoprop.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_records.h"
#include "platform/ui/application.h"
#include "platform/ui/help.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// 0 none, 1 the dialog (or printing from it), 2 the preview.
int GMode = 0;
// The job's first page, opened by BeginPrint, is still unused.
bool GFirstPage = false;

// The static lives in a function and is handed out by reference, so SetPrintFileNameHook assigns
// to the same object AskPrintFileName reads.
TPrintFileNameHook& PrintFileNameHook() {
    static TPrintFileNameHook Hook;
    return Hook;
}

QString AskPrintFileName(QWidget* Parent, const QString& DocName) {
    if (PrintFileNameHook()) return PrintFileNameHook()(Parent, DocName);
    return QFileDialog::getSaveFileName(Parent, u"印刷"_s, QString(), u"PDF ファイル (*.pdf)"_s);
}

// The job belongs to the main window, so GlobalMainWindow must be set before a job is begun, drawn
// or printed.
TkxPrintdata& PrintData() {
    return GlobalMainWindow->prtData();
}

// The text frame of a page and how text is laid out in it.
struct TPageFrame {
    QFont Font;
    QTextOption Option;
    int Width = 0;
    int Height = 0;
    // The distance from one text line to the next; it divides Height to give MaxLines, so it must
    // stay above 0.
    int LineSpacing = 1;
    int MaxLines = 1;
};

// Lines Text wraps into, counted up to Limit + 1.
int WrappedLines(const QString& Text, const TPageFrame& F, int Limit) {
    QTextLayout Layout(Text, F.Font);
    Layout.setTextOption(F.Option);
    Layout.beginLayout();
    int N = 0;
    // Stopping one line past Limit keeps a huge paragraph cheap: with Limit 50, a text of 400
    // lines returns 51, which is enough to tell that it does not fit. A result above Limit is
    // therefore no true count.
    while (N <= Limit) {
        QTextLine Line = Layout.createLine();
        if (!Line.isValid()) break;
        // The width decides where this line ends, so it must be set before the next createLine.
        Line.setLineWidth(F.Width);
        ++N;
    }
    Layout.endLayout();
    // An empty paragraph still takes up one line of the page.
    return std::max(N, 1);
}

// The longest prefix of Text that wraps into at most Lines lines. A longer prefix never takes
// fewer lines, so the cut is found by halving.
qsizetype FitLength(const QString& Text, const TPageFrame& F, int Lines) {
    // Grow a bound that no longer fits, so no search lays out more than a page or two.
    qsizetype Hi = std::min<qsizetype>(Text.size(), 4096);
    // The bound doubles while the prefix still fits: for 10000 characters it tries 4096, then
    // 8192, then 10000. The loop ends at the full length or at a prefix that is too long, and the
    // test after it tells the two apart.
    while (Hi < Text.size() && WrappedLines(Text.left(Hi), F, Lines) <= Lines)
        Hi = std::min<qsizetype>(Text.size(), Hi * 2);
    if (WrappedLines(Text.left(Hi), F, Lines) <= Lines) return Hi;
    // The empty prefix counts as fitting, which holds because the caller passes at least one line.
    // If 5 of 8 characters fit, the middles 4, 6 and 5 move the bounds to 4 and 8, 4 and 6, then 5
    // and 6, and 5 is returned.
    qsizetype Lo = 0;  // fits; Hi does not
    while (Hi - Lo > 1) {
        const qsizetype Mid = Lo + (Hi - Lo) / 2;
        if (WrappedLines(Text.left(Mid), F, Lines) <= Lines)
            Lo = Mid;
        else
            Hi = Mid;
    }
    return Lo;
}

// Breaks the paragraphs with the same font, option and width as WrappedLines, so the lines drawn
// agree with the lines PrintSource counted. A change to the layout in one must be made in the
// other.
void DrawParagraphs(QPainter& C, const QStringList& Paragraphs, const TPageFrame& F) {
    int Y = 0;
    for (const QString& Text : Paragraphs) {
        QTextLayout Layout(Text, F.Font);
        Layout.setTextOption(F.Option);
        Layout.beginLayout();
        int N = 0;
        for (QTextLine Line = Layout.createLine(); Line.isValid(); Line = Layout.createLine()) {
            Line.setLineWidth(F.Width);
            // Lines are set at the fixed LineSpacing and not at their natural height, since
            // MaxLines was worked out from that spacing.
            Line.setPosition(QPointF(0, N * F.LineSpacing));
            ++N;
        }
        Layout.endLayout();
        Layout.draw(&C, QPointF(0, Y));
        // With a spacing of 40, a paragraph of two lines starting at 0 puts the next one at 80; an
        // empty paragraph still moves down by 40.
        Y += std::max(N, 1) * F.LineSpacing;
    }
}

// Draws one page of the job: the title above the frame, the number below, the text inside.
void DrawPage(const QStringList& Paragraphs, const QString& Title, int PageBase, const TPageFrame& F) {
    TkxPrintdata& D = PrintData();
    // BeginPrint has already opened a page, so the first call draws on that one; a NewPage here
    // would leave a blank sheet in front.
    if (GFirstPage)
        GFirstPage = false;
    else
        D.NewPage();
    QPainter& C = D.Canvas();
    C.setFont(F.Font);
    const int H = QFontMetrics(F.Font).height();
    const int Flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
    // The canvas origin is the corner of the text frame, because the margins are added when the
    // page is played. The title therefore has negative coordinates and lies in the top margin, and
    // the number starts at F.Height in the bottom one.
    C.drawText(QRect(0, -2 * H, F.Width, 2 * H), Flags, Title);
    // PageCount already includes the page being drawn: with three pages from earlier texts and a
    // PageBase of 3, the fourth page is numbered 1.
    C.drawText(QRect(0, F.Height, F.Width, 2 * H), Flags, QString::number(D.PageCount() - PageBase));
    DrawParagraphs(C, Paragraphs, F);
}

// A single blank paragraph counts as nothing, the same as an empty list; PrintSource uses this to
// decide whether a page has content.
bool IsEmptyText(const QStringList& Paragraphs) {
    return Paragraphs.isEmpty() || (Paragraphs.size() == 1 && Paragraphs[0].isEmpty());
}

// A page-range bound: empty or 0 leaves that side open.
int RangeBound(const TkxNumEdit* Edit) {
    return Edit->text().trimmed().isEmpty() ? 0 : Edit->ValueInt();
}

}  // namespace

// ---- TkxUpDown

TkxUpDown::TkxUpDown(TkxNumEdit* Buddy, QWidget* Parent) : QWidget(Parent), FBuddy(Buddy) {
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    btnUp = new QToolButton(this);
    btnUp->setArrowType(Qt::UpArrow);
    btnDown = new QToolButton(this);
    btnDown->setArrowType(Qt::DownArrow);
    for (QToolButton* B : {btnUp, btnDown}) {
        // Clicking an arrow leaves the keyboard focus where it was, for instance in the edit.
        B->setFocusPolicy(Qt::NoFocus);
        B->setAutoRepeat(true);
        B->setFixedSize(16, 11);
        Layout->addWidget(B);
    }
    // The step starts from the clamped position, not from the raw text: in a range of 0 to 100 an
    // edit showing 150 goes to 100 on up and to 99 on down.
    connect(btnUp, &QToolButton::clicked, this, [this] { SetPosition(Position() + 1); });
    connect(btnDown, &QToolButton::clicked, this, [this] { SetPosition(Position() - 1); });
}

void TkxUpDown::SetRange(int Min, int Max) {
    FMin = Min;
    // A maximum below the minimum is raised to it, since std::clamp needs ordered bounds. The
    // edit's text is not touched, so a value now out of range stays visible until the next
    // SetPosition.
    FMax = std::max(Min, Max);
}

int TkxUpDown::Position() const {
    return std::clamp(FBuddy->ValueInt(), FMin, FMax);
}

void TkxUpDown::SetPosition(int Value) {
    FBuddy->setText(QString::number(std::clamp(Value, FMin, FMax)));
}

// ---- TfrmPrint

TfrmPrint::TfrmPrint(QWidget* AOwner) : QDialog(AOwner) {
    setObjectName(u"frmPrint"_s);
    setWindowTitle(u"印刷"_s);
    SetHelpContext(this, HelpContext);

    auto NumEdit = [this](QWidget* Parent, const char* Name, bool AllowMinus) {
        auto* E = new TkxNumEdit(Parent);
        E->setObjectName(QString::fromLatin1(Name));
        E->SetAllowMinus(AllowMinus);
        E->setFixedWidth(48);
        return E;
    };
    auto UpDown = [](TkxNumEdit* Buddy, QWidget* Parent, const char* Name) {
        auto* U = new TkxUpDown(Buddy, Parent);
        U->setObjectName(QString::fromLatin1(Name));
        return U;
    };

    grpPrinter = new QGroupBox(u" プリンタ "_s, this);
    grpPrinter->setObjectName(u"grpPrinter"_s);
    cmbPrinterName = new QComboBox(grpPrinter);
    cmbPrinterName->setObjectName(u"cmbPrinterName"_s);
    cmbPrinterName->setMaxVisibleItems(20);
    auto* lblPrinterName = new QLabel(u"プリンタ名(&N)"_s, grpPrinter);
    lblPrinterName->setBuddy(cmbPrinterName);
    btnProperty = new QPushButton(u"プロパティ(&P)..."_s, grpPrinter);
    btnProperty->setObjectName(u"btnProperty"_s);
    auto* PrinterLayout = new QHBoxLayout(grpPrinter);
    PrinterLayout->addWidget(lblPrinterName);
    PrinterLayout->addWidget(cmbPrinterName, 1);
    PrinterLayout->addWidget(btnProperty);

    grpRange = new QGroupBox(u" 印刷範囲 "_s, this);
    grpRange->setObjectName(u"grpRange"_s);
    rdoRangeAll = new QRadioButton(u"すべて(&A)"_s, grpRange);
    rdoRangeAll->setObjectName(u"rdoRangeAll"_s);
    rdoRangeAll->setChecked(true);
    rdoRangeSelect = new QRadioButton(u"ページ指定(&G)"_s, grpRange);
    rdoRangeSelect->setObjectName(u"rdoRangeSelect"_s);
    txtRangeFrom = NumEdit(grpRange, "txtRangeFrom", false);
    lblRange = new QLabel(u"～"_s, grpRange);
    lblRange->setObjectName(u"lblRange"_s);
    txtRangeTo = NumEdit(grpRange, "txtRangeTo", false);
    auto* RangeLayout = new QGridLayout(grpRange);
    RangeLayout->addWidget(rdoRangeAll, 0, 0, 1, 4);
    RangeLayout->addWidget(rdoRangeSelect, 1, 0);
    RangeLayout->addWidget(txtRangeFrom, 1, 1);
    RangeLayout->addWidget(lblRange, 1, 2);
    RangeLayout->addWidget(txtRangeTo, 1, 3);

    grpCopies = new QGroupBox(u" 部数 "_s, this);
    grpCopies->setObjectName(u"grpCopies"_s);
    txtCopies = NumEdit(grpCopies, "txtCopies", false);
    txtCopies->setText(u"1"_s);
    btnCopies = UpDown(txtCopies, grpCopies, "btnCopies");
    // A starting range; ApplyPrinter puts the printer's own copy limit in its place before the
    // dialog is shown.
    btnCopies->SetRange(1, 999);
    chkCollate = new QCheckBox(u"部単位で印刷"_s, grpCopies);
    chkCollate->setObjectName(u"chkCollate"_s);
    chkCollate->setEnabled(false);
    auto* CopiesLayout = new QHBoxLayout(grpCopies);
    CopiesLayout->addWidget(txtCopies);
    CopiesLayout->addWidget(btnCopies);
    CopiesLayout->addSpacing(12);
    CopiesLayout->addWidget(chkCollate, 1);

    grpOrientation = new QGroupBox(u" 用紙方向 "_s, this);
    grpOrientation->setObjectName(u"grpOrientation"_s);
    FOrientation = new QButtonGroup(this);
    auto* OrientationLayout = new QHBoxLayout(grpOrientation);
    const QString OrientationItems[] = {u"縦"_s, u"横"_s};
    for (int I = 0; I < 2; ++I) {
        auto* B = new QRadioButton(OrientationItems[I], grpOrientation);
        B->setObjectName(u"grpOrientation%1"_s.arg(I));
        // The button id is the orientation index that OrientationIndex returns and
        // SetOrientationIndex looks up.
        FOrientation->addButton(B, I);
        OrientationLayout->addWidget(B);
    }
    FOrientation->button(0)->setChecked(true);

    grpFont = new QGroupBox(u" フォント "_s, this);
    grpFont->setObjectName(u"grpFont"_s);
    lstFontName = new QListWidget(grpFont);
    lstFontName->setObjectName(u"lstFontName"_s);
    lstFontName->setSortingEnabled(true);
    txtFontSize = NumEdit(grpFont, "txtFontSize", false);
    txtFontSize->setMaxLength(3);
    auto* FontLayout = new QGridLayout(grpFont);
    FontLayout->addWidget(lstFontName, 0, 0, 1, 4);
    FontLayout->addWidget(new QLabel(u"サイズ"_s, grpFont), 1, 0);
    FontLayout->addWidget(txtFontSize, 1, 1);
    FontLayout->addWidget(new QLabel(u"pt."_s, grpFont), 1, 2);
    FontLayout->setColumnStretch(3, 1);

    grpMargin = new QGroupBox(u" 余白(mm) "_s, this);
    grpMargin->setObjectName(u"grpMargin"_s);
    auto* MarginLayout = new QGridLayout(grpMargin);
    // The references point at the dialog's own members, so the loop below creates each control and
    // stores it in its member in one step.
    struct TMarginRow {
        TkxNumEdit*& Edit;
        TkxUpDown*& Button;
        const char* EditName;
        const char* ButtonName;
        QString Caption;
    };
    const TMarginRow Margins[] = {
        {txtTopMargin, btnTopMargin, "txtTopMargin", "btnTopMargin", u"上"_s},
        {txtBottomMargin, btnBottomMargin, "txtBottomMargin", "btnBottomMargin", u"下"_s},
        {txtLeftMargin, btnLeftMargin, "txtLeftMargin", "btnLeftMargin", u"左"_s},
        {txtRightMargin, btnRightMargin, "txtRightMargin", "btnRightMargin", u"右"_s},
    };
    int Row = 0;
    for (const TMarginRow& M : Margins) {
        // A minus sign may be typed here, but the range set below makes Position read a negative
        // margin as 0.
        M.Edit = NumEdit(grpMargin, M.EditName, true);
        M.Button = UpDown(M.Edit, grpMargin, M.ButtonName);
        M.Button->SetRange(0, 100);
        M.Button->SetPosition(10);
        // Two margins share a grid row, three columns each: the fourth entry, Row 3, lands in grid
        // row 1 at columns 3 to 5.
        MarginLayout->addWidget(new QLabel(M.Caption, grpMargin), Row / 2, (Row % 2) * 3);
        MarginLayout->addWidget(M.Edit, Row / 2, (Row % 2) * 3 + 1);
        MarginLayout->addWidget(M.Button, Row / 2, (Row % 2) * 3 + 2);
        ++Row;
    }

    btnOk = new QPushButton(u"印刷"_s, this);
    btnOk->setObjectName(u"btnOk"_s);
    btnOk->setDefault(true);
    btnPreview = new QPushButton(u"プレビュー"_s, this);
    btnPreview->setObjectName(u"btnPreview"_s);
    btnCancel = new QPushButton(u"キャンセル"_s, this);
    btnCancel->setObjectName(u"btnCancel"_s);
    btnHelp = new QPushButton(u"ヘルプ"_s, this);
    btnHelp->setObjectName(u"btnHelp"_s);
    // Push buttons in a dialog are auto-default, so Enter would press one of these when it has the
    // focus; with this off it goes to btnOk.
    for (QPushButton* B : {btnPreview, btnCancel, btnHelp}) B->setAutoDefault(false);

    auto* Left = new QVBoxLayout;
    Left->addWidget(grpPrinter);
    Left->addWidget(grpRange);
    auto* CopiesRow = new QHBoxLayout;
    CopiesRow->addWidget(grpCopies, 1);
    CopiesRow->addWidget(grpOrientation);
    Left->addLayout(CopiesRow);
    Left->addWidget(grpMargin);
    auto* Body = new QHBoxLayout;
    Body->addLayout(Left, 3);
    Body->addWidget(grpFont, 2);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    for (QPushButton* B : {btnOk, btnPreview, btnCancel, btnHelp}) Buttons->addWidget(B);
    auto* Main = new QVBoxLayout(this);
    Main->addLayout(Body);
    Main->addLayout(Buttons);

    auto Guarded = [this](QPushButton* B, void (TfrmPrint::*Work)()) {
        connect(B, &QPushButton::clicked, this,
                [this, Work] { RunGuarded([this, Work] { (this->*Work)(); }); });
    };
    Guarded(btnOk, &TfrmPrint::btnOkClick);
    Guarded(btnPreview, &TfrmPrint::btnPreviewClick);
    Guarded(btnProperty, &TfrmPrint::btnPropertyClick);
    Guarded(btnHelp, &TfrmPrint::btnHelpClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The activated signal comes from the user's choice alone, so the setCurrentIndex calls in
    // ApplyPrinter do not call it again.
    connect(cmbPrinterName, &QComboBox::activated, this,
            [this] { RunGuarded([this] { cmbPrinterNameSelect(); }); });
    // For the same reason idClicked is used: SetOrientationIndex checks a button from LoadOptions
    // without touching the printer.
    connect(FOrientation, &QButtonGroup::idClicked, this,
            [this] { RunGuarded([this] { grpOrientationClick(); }); });
    for (TkxNumEdit* E :
         {txtCopies, txtTopMargin, txtBottomMargin, txtLeftMargin, txtRightMargin, txtRangeFrom, txtRangeTo})
        connect(E, &QLineEdit::textChanged, this, [this] { UpdateCollate(); });
    for (QRadioButton* B : {rdoRangeAll, rdoRangeSelect})
        connect(B, &QRadioButton::toggled, this, [this] { UpdateRange(); });

    QStringList Families = QFontDatabase::families();
    lstFontName->addItems(Families);
    cmbPrinterName->addItems(TkxPrinter::PrinterNames());
    // Filling the combo selects its first entry. The printer's own index must be set before
    // ApplyPrinter, which would otherwise switch GlobalPrinter to that first entry.
    cmbPrinterName->setCurrentIndex(GlobalPrinter->PrinterIndex());
    ApplyPrinter();
    LoadOptions();
    // The controls got their first values partly before the signals were connected, so both
    // enabled states are set once by hand.
    UpdateRange();
    UpdateCollate();
    if (AOwner) {
        adjustSize();
        // Needs the final size from adjustSize, as rect() is used to centre the dialog on the
        // owner's window.
        move(AOwner->window()->geometry().center() - rect().center());
    }
}

int TfrmPrint::OrientationIndex() const {
    return FOrientation->checkedId();
}

void TfrmPrint::SetOrientationIndex(int Index) {
    // An index without a button leaves the present choice as it is.
    if (QAbstractButton* B = FOrientation->button(Index)) B->setChecked(true);
}

void TfrmPrint::ApplyPrinter() {
    if (cmbPrinterName->currentIndex() >= 0) GlobalPrinter->SetPrinterIndex(cmbPrinterName->currentIndex());
    GlobalPrinter->Refresh();
    // The index is read back, so the combo shows the printer GlobalPrinter really holds.
    cmbPrinterName->setCurrentIndex(GlobalPrinter->PrinterIndex());
    // The limit belongs to the printer and is renewed on each switch. At a limit of 1 the edit is
    // disabled and Position gives 1 whatever the text says.
    btnCopies->SetRange(1, GlobalPrinter->MaxCopies());
    txtCopies->setEnabled(GlobalPrinter->MaxCopies() != 1);
}

void TfrmPrint::LoadOptions() {
    const TkxPrintOption& O = GlobalPrintOption;
    SetOrientationIndex(O.Orientation == poLandscape ? 1 : 0);
    btnTopMargin->SetPosition(O.MMTopMargin);
    btnBottomMargin->SetPosition(O.MMBottomMargin);
    btnLeftMargin->SetPosition(O.MMLeftMargin);
    btnRightMargin->SetPosition(O.MMRightMargin);
    const QList<QListWidgetItem*> Found =
        lstFontName->findItems(MapFontFamily(O.FontName, true), Qt::MatchExactly);
    lstFontName->setCurrentItem(Found.isEmpty() ? nullptr : Found.first());
    // With no matching font nothing stays selected, which StoreOptions takes as the sign to keep
    // the stored name.
    if (Found.isEmpty()) lstFontName->clearSelection();
    txtFontSize->setText(QString::number(O.FontSize));
}

void TfrmPrint::ApplySettings() {
    ApplyPrinter();
    GlobalPrinter->SetOrientation(OrientationIndex());
    GlobalPrinter->Refresh();
    QPrinter& P = GlobalPrinter->Printer();
    if (GlobalPrinter->SupportCollate()) P.setCollateCopies(chkCollate->isChecked());
    // When the program has to collate by itself, the device must print one copy: for 3 collated
    // copies PrintPages repeats the document three times, and a copy count of 3 on top would give
    // 9.
    if (GlobalPrinter->SupportCopies())
        P.setCopyCount(chkCollate->isChecked() && !GlobalPrinter->SupportCollate() ? 1
                                                                                   : btnCopies->Position());
}

void TfrmPrint::StoreOptions() {
    TkxPrintOption& O = GlobalPrintOption;
    O.Orientation = OrientationIndex() == 1 ? poLandscape : poPortrait;
    // Position holds the value to the range, so a typed margin of 150 is stored as 100.
    O.MMTopMargin = btnTopMargin->Position();
    O.MMBottomMargin = btnBottomMargin->Position();
    O.MMLeftMargin = btnLeftMargin->Position();
    O.MMRightMargin = btnRightMargin->Position();
    // Without a chosen face the stored one stays.
    if (QListWidgetItem* Item = lstFontName->currentItem(); Item && Item->isSelected())
        O.FontName = Item->text();
    O.FontSize = txtFontSize->ValueInt();
}

void TfrmPrint::UpdateCollate() {
    // Disabling the box does not clear its check mark. That does no harm at one copy, where
    // PrintPages repeats the document once.
    chkCollate->setEnabled(btnCopies->Position() > 1);
}

void TfrmPrint::UpdateRange() {
    const bool On = rdoRangeSelect->isChecked();
    for (QWidget* W : std::initializer_list<QWidget*>{txtRangeFrom, lblRange, txtRangeTo}) W->setEnabled(On);
}

void TfrmPrint::btnOkClick() {
    bool IsNumber = false;
    // The raw text is read because Position would silently cut a value that is too large. With a
    // limit of 99, typing 120 brings the warning and keeps the dialog open; text that is not a
    // number counts as 1.
    int Copies = txtCopies->text().trimmed().toInt(&IsNumber);
    if (!IsNumber) Copies = 1;
    if (Copies > GlobalPrinter->MaxCopies()) {
        txtCopies->setFocus();
        ShowMsg(u"印刷部数の値を小さくして下さい。"_s, MB_ICONWARNING);
        return;
    }
    // Set before accept, as ShowWindow reads GMode once exec has returned.
    GMode = 1;
    accept();
}

void TfrmPrint::btnPreviewClick() {
    GMode = 2;
    accept();
}

void TfrmPrint::btnHelpClick() {
    ApplicationHelpContext(HelpContext);
}

void TfrmPrint::cmbPrinterNameSelect() {
    ApplyPrinter();
}

void TfrmPrint::grpOrientationClick() {
    GlobalPrinter->SetOrientation(OrientationIndex());
    GlobalPrinter->Refresh();
}

void TfrmPrint::btnPropertyClick() {
    ApplyPrinter();
    // The dialog's present choices go to the printer first, so the system dialog opens with them.
    GlobalPrinter->SetOrientation(OrientationIndex());
    QPrintDialog Dialog(&GlobalPrinter->Printer(), this);
    if (Dialog.exec() != QDialog::Accepted) return;
    // The user may have switched printers in the system dialog, so the combo follows by name; a
    // name not in the list leaves it as it was. ApplyPrinter then renews the copy limit.
    const int Index = TkxPrinter::PrinterNames().indexOf(GlobalPrinter->Printer().printerName());
    if (Index >= 0) cmbPrinterName->setCurrentIndex(Index);
    ApplyPrinter();
}

void TfrmPrint::PrintPages() {
    TkxWaitCursor Wait;
    TkxPrinter& Pr = *GlobalPrinter;
    const TkxPrintdata& D = PrintData();
    const TkxPrintOption& O = GlobalPrintOption;
    // The margin is counted from the paper's edge but drawing starts at the printable area, so the
    // device's margin is taken off: 236 dots chosen less 100 gives 136. A margin smaller than the
    // device's gives 0.
    const QPointF At(std::max(0, Pr.MMToDPIX(O.MMLeftMargin) - Pr.LeftMargin()),
                     std::max(0, Pr.MMToDPIY(O.MMTopMargin) - Pr.TopMargin()));

    // Without the device's own copies the program repeats the document or each page.
    const int Copies = btnCopies->Position();
    int DocRepeat = 1, PageRepeat = 1;
    if (!Pr.SupportCollate() && chkCollate->isChecked())
        DocRepeat = Copies;
    else if (!Pr.SupportCollate() && !Pr.SupportCopies())
        PageRepeat = Copies;

    // The bounds count from 1 and include both ends. A To of 10 in a job of 4 pages becomes 4,
    // while a From of 5 leaves nothing to print.
    int From = 1, To = D.PageCount();
    if (rdoRangeSelect->isChecked()) {
        if (const int F = RangeBound(txtRangeFrom); F > 0) From = F;
        if (const int T = RangeBound(txtRangeTo); T > 0) To = std::min(T, To);
    }
    // Page indexes in printing order. For pages 1 and 2 in two copies, DocRepeat 2 gives 0, 1, 0,
    // 1 and PageRepeat 2 gives 0, 0, 1, 1.
    QList<int> Sequence;
    for (int Doc = 0; Doc < DocRepeat; ++Doc)
        for (int Page = From; Page <= To; ++Page)
            for (int Rep = 0; Rep < PageRepeat; ++Rep) Sequence << Page - 1;
    // Returns before a file name is asked for or the printer is started, so an empty range creates
    // no job.
    if (Sequence.isEmpty()) return;

    QPrinter& P = Pr.Printer();
    P.setDocName(u"KXP24 - "_s + FTitle);
    if (Pr.IsPdf()) {
        const QString FileName = AskPrintFileName(this, P.docName());
        // Cancelling the file question leaves by exception, which also ends the loop in
        // ShowWindow.
        if (FileName.isEmpty()) throw EAbort();
        P.setOutputFileName(FileName);
    }
    QPainter Painter;
    if (!Painter.begin(&P)) throw EKxException(u"印刷を開始できませんでした。"_s);
    try {
        bool First = true;
        for (int Page : Sequence) {
            // Painter.begin has already opened the first sheet, so newPage is called between pages
            // and not before the first.
            if (!First && !P.newPage()) throw EKxException(u"印刷を続けられませんでした。"_s);
            First = false;
            D.GetPage(Page).Play(Painter, At);
        }
    } catch (...) {
        // The job is aborted before the painter ends, since end() would otherwise complete it with
        // the pages drawn so far.
        P.abort();
        Painter.end();
        throw;
    }
    Painter.end();
}

void TfrmPrint::ShowWindow(const QString& Title, const std::function<void()>& PrintProc) {
    if (!PrintProc) return;
    // Sets GMode back when PrintProc, the preview or the printing throws, so no mode is left over.
    struct TModeReset {
        ~TModeReset() { GMode = 0; }
    } Reset;
    GMode = 1;
    while (GMode != 0) {
        if (GMode == 1) {
            std::unique_ptr<TfrmPrint> Form(
                new TfrmPrint(GlobalMainWindow ? GlobalMainWindow->Form() : nullptr));
            Form->FTitle = Title;
            // Cleared before exec, so a mode found afterwards was set by a button of this dialog.
            GMode = 0;
            if (Form->exec() != QDialog::Accepted) {
                GMode = 0;
                continue;
            }
            // Both calls must come before PrintProc, which lays the pages out for the printer,
            // paper and margins they store. They also carry the choices over to the next dialog,
            // because the form is created anew on each pass.
            Form->ApplySettings();
            Form->StoreOptions();
            if (GMode == 1) {
                PrintProc();
                // The form is closed but still alive here; PrintPages reads the range and the
                // copies from its controls.
                Form->PrintPages();
                GMode = 0;
            }
        } else {
            PrintProc();
            // Accepting the preview does not print: mode 1 opens the dialog again, and its print
            // button draws the job once more.
            GMode = TfrmPreview::ShowWindow() ? 1 : 0;
        }
    }
}

void TfrmPrint::BeginPrint() {
    // A resolution of 0 means the printer's measures have not been read yet, and the layout in
    // PrintSource depends on them.
    if (GlobalPrinter->DPI().cy <= 0) GlobalPrinter->Refresh();
    PrintData().BeginDoc();
    GFirstPage = true;
}

void TfrmPrint::EndPrint() {
    PrintData().EndDoc();
}

void TfrmPrint::PrintSource(const QString& Title, const QStringList& Source, bool ResetPageNumber) {
    TkxPrintdata& D = PrintData();
    const TkxPrinter& Pr = *GlobalPrinter;
    const TkxPrintOption& O = GlobalPrintOption;
    // The base is the number of pages before this text. For the first text it must be 0, because
    // the page opened by BeginPrint is still unused and belongs to this text.
    const int PageBase = ResetPageNumber && !GFirstPage ? D.PageCount() : 0;

    TPageFrame F;
    F.Width = Pr.GetPrintableWidth(O.MMLeftMargin, O.MMRightMargin);
    F.Height = Pr.GetPrintableHeight(O.MMTopMargin, O.MMBottomMargin);
    F.Font = Pr.PrinterFont(QFont(MapFontFamily(O.FontName, true)), O.FontSize);
    const QFontMetrics FM(F.Font);
    F.LineSpacing = std::max(1, FM.lineSpacing());
    // A frame lower than one line still takes one, so every page moves the text on.
    F.MaxLines = std::max(1, F.Height / F.LineSpacing);
    F.Option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const int TabCount = GlobalMainWindow ? GlobalMainWindow->prpEditor().Caret.TabSpaceCount : 8;
    // Tab stops are a number of average character widths: 4 spaces at a width of 10 give stops 40
    // apart. The minimum of 1 keeps the distance above zero.
    F.Option.setTabStopDistance(std::max(1, TabCount) * QFontMetricsF(F.Font).averageCharWidth());

    QStringList Pending;
    int Used = 0;  // lines the pending text wraps into
    // Pending holds the whole of Rest too much: cut it where it no longer fits, page by page.
    auto Overflow = [&](QString Rest) {
        for (;;) {
            // With 50 lines to a page and 48 used, a paragraph of 5 lines gets 2 lines here and
            // the rest opens the next page. A full page has no room, so it is drawn as it stands
            // and the paragraph moves on whole.
            const int Room = F.MaxLines - Used;
            qsizetype Cut = Room > 0 ? FitLength(Rest, F, Room) : 0;
            // Taking one character by force makes each round use up some text; otherwise a page
            // with nothing on it would repeat without end.
            if (Cut == 0 && IsEmptyText(Pending)) Cut = 1;  // not even one character fits
            if (Cut > 0) Pending << Rest.left(Cut);
            DrawPage(Pending, Title, PageBase, F);
            Rest = Rest.mid(Cut);
            Pending = QStringList{Rest};
            Used = WrappedLines(Rest, F, F.MaxLines);
            // A rest that fits stays in Pending, undrawn, so the following lines can fill up its
            // page. A longer one is cleared from Pending and cut again against an empty page.
            if (Used <= F.MaxLines) return;
            Pending.clear();
            Used = 0;
        }
    };
    for (const QString& Line : Source) {
        const int N = WrappedLines(Line, F, F.MaxLines);
        // A page holding one blank line still counts as empty, so the next line takes its place:
        // blank lines at the top of a page are dropped.
        if (IsEmptyText(Pending)) {
            Pending = QStringList{Line};
            Used = N;
            if (Used > F.MaxLines) {
                Pending.clear();
                Used = 0;
                Overflow(Line);
            }
        } else if (Used + N <= F.MaxLines) {
            Pending << Line;
            Used += N;
        } else {
            Overflow(Line);
        }
    }
    // The last page is drawn here, as the loop draws a page only when it overflows. A text of
    // nothing but blank lines ends with an empty Pending and adds no page.
    if (!IsEmptyText(Pending)) DrawPage(Pending, Title, PageBase, F);
}

void TfrmPrint::SetPrintFileNameHook(TPrintFileNameHook Hook) {
    PrintFileNameHook() = std::move(Hook);
}
