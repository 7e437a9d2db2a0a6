/*
 * Builds a horizontal header view over its own model, which has columns but no rows, so each
 * section is a model column whose text and alignment are header data.
 */
#include "platform/ui/headerctl.h"

#include <QStandardItemModel>

THeaderControl::THeaderControl(QWidget* Parent)
    : QHeaderView(Qt::Horizontal, Parent), FModel(new QStandardItemModel(0, 0, this)) {
    setModel(FModel);
    setSectionsClickable(true);
    setStretchLastSection(false);
    setSectionResizeMode(QHeaderView::Interactive);
    connect(this, &QHeaderView::sectionResized, this, [this](int Section, int, int) {
        if (OnSectionResize) OnSectionResize(this, Section);
    });
}

int THeaderControl::AddSection(const THeaderSection& S) {
    const int I = FModel->columnCount();
    // The column must exist before its header data and width can be set.
    FModel->insertColumn(I);
    FModel->setHeaderData(I, Qt::Horizontal, S.Text);
    Qt::Alignment A = S.Alignment == TAlignment::taRightJustify ? Qt::AlignRight
                      : S.Alignment == TAlignment::taCenter     ? Qt::AlignHCenter
                                                                : Qt::AlignLeft;
    FModel->setHeaderData(I, Qt::Horizontal, int(A | Qt::AlignVCenter), Qt::TextAlignmentRole);
    // Appended before the resize because a changed width fires OnSectionResize from inside this
    // call, and a handler may already ask for Section(I).
    FAlign.append(S.Alignment);
    resizeSection(I, S.Width);
    return I;
}

THeaderSection THeaderControl::Section(int I) const {
    return {FModel->headerData(I, Qt::Horizontal).toString(), sectionSize(I), FAlign.value(I)};
}

void THeaderControl::resizeEvent(QResizeEvent* E) {
    QHeaderView::resizeEvent(E);
    if (OnResize) OnResize(this);
}
