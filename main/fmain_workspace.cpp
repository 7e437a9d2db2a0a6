// The workspace list beside the child area: its columns, its splitter, the four alignments and
// showing or hiding it.

#include <QMdiArea>
#include <QSplitter>

#include <algorithm>

#include "controls/kxcomctrls.h"
#include "main/fmain.h"

void TfrmMain::CreateWorkSpace() {
    lstWorkSpace = new TkxListView;
    lstWorkSpace->setObjectName(u"lstWorkSpace"_qs);
    lstWorkSpace->SetMultiSelect(true);
    lstWorkSpace->SetSmallImages(imgMain());
    const std::pair<const char16_t*, int> Columns[] = {
        {u"タイトル", 200}, {u"オブジェクト名", 160}, {u"スキーマ", 160}, {u"データベース", 160}};
    for (const auto& [Caption, Width] : Columns) {
        TListColumn C;
        C.Caption = QString::fromUtf16(Caption);
        C.Width = Width;
        lstWorkSpace->AddColumn(C);
    }
    // The list may be as small as one pixel; the child area takes what the window gains or loses.
    lstWorkSpace->setMinimumSize(1, 1);
    for (auto [W, Stretch] : {std::pair<QWidget*, int>{FMdiArea, 1}, {lstWorkSpace, 0}}) {
        QSizePolicy P = W->sizePolicy();
        P.setHorizontalStretch(Stretch);
        P.setVerticalStretch(Stretch);
        W->setSizePolicy(P);
    }

    splWorkSpace = new QSplitter;
    splWorkSpace->setObjectName(u"splWorkSpace"_qs);
    splWorkSpace->setChildrenCollapsible(false);
    splWorkSpace->addWidget(FMdiArea);
    splWorkSpace->addWidget(lstWorkSpace);
    // A dragged splitter gives the list its new size.
    connect(splWorkSpace, &QSplitter::splitterMoved, this, [this] {
        if (lstWorkSpace->isHidden()) return;
        FWorkSpaceSize =
            splWorkSpace->orientation() == Qt::Vertical ? lstWorkSpace->height() : lstWorkSpace->width();
    });
    lstWorkSpace->setVisible(FWorkSpace);
    AlignWorkSpace(FWorkSpaceAlign);
}

void TfrmMain::ShowWorkSpace(TfrmObject* EraseForm) {
    Q_UNUSED(EraseForm);
    lstWorkSpace->BeginUpdate();
    lstWorkSpace->ClearItems();
    lstWorkSpace->EndUpdate();
}

void TfrmMain::AlignWorkSpace(int Align) {
    if (lstWorkSpace->isHidden() || Align < 1 || Align > 4) return;
    FWorkSpaceAlign = Align;
    splWorkSpace->setOrientation(Align <= 2 ? Qt::Vertical : Qt::Horizontal);
    // Top and left put the list first, bottom and right put the child area first.
    splWorkSpace->insertWidget(0, Align == 1 || Align == 3 ? static_cast<QWidget*>(lstWorkSpace) : FMdiArea);
    ApplyWorkSpaceSize();
    if (!MDIChildren().isEmpty()) ShowWorkSpace();
}

void TfrmMain::ApplyWorkSpaceSize() {
    const bool Vertical = splWorkSpace->orientation() == Qt::Vertical;
    const int Total = Vertical ? splWorkSpace->height() : splWorkSpace->width();
    const int Rest = std::max(1, Total - splWorkSpace->handleWidth() - FWorkSpaceSize);
    const bool ListFirst = splWorkSpace->indexOf(lstWorkSpace) == 0;
    splWorkSpace->setSizes(ListFirst ? QList<int>{FWorkSpaceSize, Rest} : QList<int>{Rest, FWorkSpaceSize});
}

void TfrmMain::mnuWorkSpaceClick(bool Show) {
    FWorkSpace = Show;
    lstWorkSpace->setVisible(Show);
    if (Show) AlignWorkSpace(FWorkSpaceAlign);
}
