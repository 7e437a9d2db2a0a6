// The report list's sort paths and its item model: the key path without per-pair calls gives
// the order the per-pair compares give, kept keys follow item changes, rows move with their
// selection and current item, and edits, check boxes and updates reach the items.

#include "controls/kxcomctrls.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QStringList Captions(const TkxListView& V) {
    QStringList R;
    for (int I = 0; I < V.ItemCount(); ++I) R << V.Item(I)->Caption();
    return R;
}

void AddColumns(TkxListView& V) {
    V.AddColumn({u"Name"_s, 80, TAlignment::taLeftJustify});
    V.AddColumn({u"Num"_s, 80, TAlignment::taRightJustify});
    V.AddColumn({u"Text"_s, 80, TAlignment::taLeftJustify});
}

// Ties, values within 0.005 of each other (a non-transitive chain), non-numbers, saturating
// differences, texts differing in case and rows without the text sub item.
void FillMixed(TkxListView& V) {
    const char* Nums[] = {"1",   "1.004", "1.008", "-2",  "1,000", "abc",        "",
                          "0.5", "0.494", "999",   "1.0", "1.012", "30,000,000", "-30,000,000"};
    const char* Texts[] = {"b", "B", "a", nullptr, "a", "c", "A"};
    for (int I = 0; I < 70; ++I) {
        QStringList Subs{QString::fromUtf8(Nums[(I * 5) % 14])};
        if (const char* T = Texts[(I * 3) % 7]) Subs << QString::fromUtf8(T);
        V.AddItem(u"r%1"_s.arg(I, 2, 10, QChar(u'0')))->SetSubItems(Subs);
    }
}

}  // namespace

TEST(ListViewSort, KeyPathGivesThePerPairOrderThroughASequenceOfSorts) {
    // Per-pair compares are forced by an OnCompare that leaves the result alone.
    TkxListView Keys, Pairs;
    for (TkxListView* V : {&Keys, &Pairs}) {
        AddColumns(*V);
        FillMixed(*V);
    }
    int Calls = 0;
    Pairs.OnCompare = [&](QObject*, TListItem*, TListItem*, std::intptr_t, int&) { ++Calls; };
    // Without refills in between: later sorts start from the previous order and kept keys.
    for (int Key : {2, -2, 3, 2, 1, -1, -3, 3, -2, 2}) {
        Keys.SetSortKey(Key);
        Pairs.SetSortKey(Key);
        Keys.CustomSort(nullptr, 0);
        Pairs.CustomSort(nullptr, 0);
        EXPECT_EQ(Captions(Keys), Captions(Pairs)) << Key;
        for (int I = 0; I < Keys.ItemCount(); ++I) ASSERT_EQ(Keys.Item(I)->Index(), I);
    }
    EXPECT_GT(Calls, 0);
}

TEST(ListViewSort, KeptKeysFollowItemChanges) {
    TkxListView V;
    AddColumns(V);
    for (auto* N : {"30", "10", "20"}) V.AddItem(QString::fromUtf8(N))->SetSubItems({QString::fromUtf8(N)});
    V.SetSortKey(2);
    V.CustomSort(nullptr, 0);
    ASSERT_EQ(Captions(V), (QStringList{u"10"_s, u"20"_s, u"30"_s}));

    V.Item(0)->SetSubItem(0, u"40"_s);  // "10" now holds 40
    V.CustomSort(nullptr, 0);
    EXPECT_EQ(Captions(V), (QStringList{u"20"_s, u"30"_s, u"10"_s}));

    V.AddItem(u"new"_s)->SetSubItems({u"25"_s});
    V.CustomSort(nullptr, 0);
    EXPECT_EQ(Captions(V), (QStringList{u"20"_s, u"new"_s, u"30"_s, u"10"_s}));

    V.DeleteItem(1);
    V.Item(0)->SetSubItems({u"35"_s});  // "20" now holds 35
    V.CustomSort(nullptr, 0);
    EXPECT_EQ(Captions(V), (QStringList{u"30"_s, u"20"_s, u"10"_s}));

    // The caption column, with a caption edited in place between two sorts.
    V.SetSortKey(1);
    V.CustomSort(nullptr, 0);
    V.Item(0)->setText(0, u"100"_s);  // "10" becomes "100"
    V.CustomSort(nullptr, 0);
    EXPECT_EQ(Captions(V), (QStringList{u"100"_s, u"20"_s, u"30"_s}));

    // The same column turned right-aligned sorts by value, not by the kept texts.
    V.ClearColumns();
    V.AddColumn({u"Name"_s, 80, TAlignment::taRightJustify});
    V.CustomSort(nullptr, 0);
    EXPECT_EQ(Captions(V), (QStringList{u"20"_s, u"30"_s, u"100"_s}));
}

TEST(ListViewSort, RowsMoveWithSelectionAndCurrentItem) {
    TkxListView V;
    AddColumns(V);
    V.SetMultiSelect(true);
    for (auto* S : {"d", "b", "e", "a", "c"}) V.AddItem(QString::fromUtf8(S));
    TListItem* B = V.Item(1);
    TListItem* E = V.Item(2);
    V.setCurrentItem(E);  // selects E alone
    B->SetSelected(true);
    V.SetSortKey(1);
    V.CustomSort(nullptr, 0);
    ASSERT_EQ(Captions(V), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}));
    EXPECT_EQ(V.SelectedItems(), (QList<TListItem*>{B, E}));
    EXPECT_EQ(V.Selected(), B);
    EXPECT_EQ(V.SelCount(), 2);
    EXPECT_EQ(V.currentItem(), E);
    EXPECT_EQ(E->Index(), 4);
    EXPECT_FALSE(V.Item(0)->Selected());
    // A per-pair sort (descending through OnCompare) moves them the same way.
    V.OnCompare = [](QObject*, TListItem*, TListItem*, std::intptr_t, int& C) { C = -C; };
    V.CustomSort(nullptr, 0);
    ASSERT_EQ(Captions(V), (QStringList{u"e"_s, u"d"_s, u"c"_s, u"b"_s, u"a"_s}));
    EXPECT_EQ(V.SelectedItems(), (QList<TListItem*>{E, B}));
    EXPECT_EQ(V.currentItem(), E);
}

TEST(ListViewItems, DeletedItemLeavesItsViewAndOthersRenumber) {
    TkxListView V;
    AddColumns(V);
    for (auto* S : {"a", "b", "c", "d"}) V.AddItem(QString::fromUtf8(S));
    TListItem* C = V.Item(2);
    delete V.Item(1);
    EXPECT_EQ(Captions(V), (QStringList{u"a"_s, u"c"_s, u"d"_s}));
    EXPECT_EQ(C->Index(), 1);
    EXPECT_EQ(V.model()->rowCount(), 3);
    V.DeleteItem(0);
    EXPECT_EQ(C->Index(), 0);
    EXPECT_EQ(V.Item(2), nullptr);
    EXPECT_EQ(V.Item(-1), nullptr);
    V.ClearItems();
    EXPECT_EQ(V.ItemCount(), 0);
    EXPECT_EQ(V.model()->rowCount(), 0);
}

TEST(ListViewItems, ItemsMadeApartGoInWithOneModelChange) {
    TkxListView V;
    AddColumns(V);
    QSignalSpy Resets(V.model(), &QAbstractItemModel::modelReset);
    QSignalSpy Inserts(V.model(), &QAbstractItemModel::rowsInserted);
    auto Made = [](std::initializer_list<const char*> Names) {
        std::vector<TListItem*> Items;
        for (const char* N : Names) {
            auto* It = new TListItem;
            It->SetCaption(QString::fromUtf8(N));
            It->SetSubItems({u"1"_s});
            Items.push_back(It);
        }
        return Items;
    };
    // Into an empty list: one reset, no row signals.
    V.AddItems(Made({"c", "a", "b"}));
    EXPECT_EQ(Resets.count(), 1);
    EXPECT_EQ(Inserts.count(), 0);
    EXPECT_EQ(Captions(V), (QStringList{u"c"_s, u"a"_s, u"b"_s}));
    EXPECT_EQ(V.model()->rowCount(), 3);
    EXPECT_EQ(V.model()->index(2, 1).data().toString(), u"1"_s);
    // Behind a selection: one insert of the whole range; the selection and indexes stay right.
    V.SetMultiSelect(true);
    V.Item(1)->SetSelected(true);
    V.AddItems(Made({"e", "d"}));
    EXPECT_EQ(Resets.count(), 1);
    ASSERT_EQ(Inserts.count(), 1);
    EXPECT_EQ(Inserts.at(0).at(1).toInt(), 3);
    EXPECT_EQ(Inserts.at(0).at(2).toInt(), 4);
    EXPECT_EQ(V.Item(4)->Index(), 4);
    EXPECT_EQ(V.Selected(), V.Item(1));
    V.AddItems({});
    EXPECT_EQ(V.ItemCount(), 5);
    // They belong to the view now: deleting one takes it out, sorting finds them all.
    delete V.Item(0);
    V.AlphaSort();
    EXPECT_EQ(Captions(V), (QStringList{u"a"_s, u"b"_s, u"d"_s, u"e"_s}));
}

TEST(ListViewItems, ModelShowsTextsHeadersChecksAndFlags) {
    TkxListView V;
    AddColumns(V);
    TListItem* It = V.AddItem(u"cap"_s);
    It->SetSubItems({u"1,200"_s, u"x"_s, u"beyond"_s});
    QAbstractItemModel* M = V.model();
    EXPECT_EQ(M->columnCount(), 3);
    EXPECT_EQ(M->data(M->index(0, 0)).toString(), u"cap"_s);
    EXPECT_EQ(M->data(M->index(0, 1)).toString(), u"1,200"_s);
    EXPECT_EQ(M->data(M->index(0, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(M->headerData(1, Qt::Horizontal).toString(), u"Num"_s);
    EXPECT_EQ(M->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(It->SubItems().size(), 3);  // kept beyond the columns

    EXPECT_FALSE(M->data(M->index(0, 0), Qt::CheckStateRole).isValid());
    V.SetCheckboxes(true);
    EXPECT_TRUE(M->flags(M->index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(M->flags(M->index(0, 1)) & (Qt::ItemIsUserCheckable | Qt::ItemIsEditable));
    EXPECT_TRUE(M->setData(M->index(0, 0), int(Qt::Checked), Qt::CheckStateRole));  // the user's click
    EXPECT_TRUE(It->Checked());
    It->SetChecked(false);
    EXPECT_EQ(M->data(M->index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    // Without columns the one column shows the caption under an empty header.
    V.ClearColumns();
    EXPECT_EQ(M->columnCount(), 1);
    EXPECT_TRUE(M->headerData(0, Qt::Horizontal).toString().isEmpty());
    EXPECT_EQ(M->data(M->index(0, 0)).toString(), u"cap"_s);
}

TEST(ListViewItems, InPlaceEditorCommitsThroughOnEdited) {
    TkxListView V;
    AddColumns(V);
    V.show();
    TListItem* It = V.AddItem(u"old"_s);
    QStringList Seen;
    V.OnEdited = [&](QObject* Sender, TListItem* Item, QString& S) {
        EXPECT_EQ(Sender, &V);
        EXPECT_EQ(Item, It);
        Seen << S;
        S += u"!"_s;
    };
    V.setCurrentItem(It);
    V.editItem(It);
    ASSERT_TRUE(V.IsEditing());
    auto* Ed = V.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(Ed, nullptr);
    EXPECT_EQ(Ed->text(), u"old"_s);
    Ed->setText(u"new"_s);
    QTest::keyClick(Ed, Qt::Key_Return);
    QCoreApplication::processEvents();  // the delegate commits from a queued call
    EXPECT_FALSE(V.IsEditing());
    EXPECT_EQ(Seen, (QStringList{u"new"_s}));
    EXPECT_EQ(It->Caption(), u"new!"_s);
    V.SetReadOnly(true);
    V.editItem(It);
    EXPECT_FALSE(V.IsEditing());
}

TEST(ListViewItems, ChangesInsideAnUpdateAreAnnouncedOnceAtItsEnd) {
    TkxListView V;
    AddColumns(V);
    for (auto* S : {"a", "b", "c"}) V.AddItem(QString::fromUtf8(S));
    QSignalSpy Spy(V.model(), &QAbstractItemModel::dataChanged);
    V.Item(1)->SetCaption(u"B"_s);
    EXPECT_EQ(Spy.count(), 1);
    V.BeginUpdate();
    V.BeginUpdate();
    for (int I = 0; I < 3; ++I) V.Item(I)->SetSubItems({u"1"_s});
    V.EndUpdate();
    EXPECT_EQ(Spy.count(), 1);
    V.EndUpdate();
    EXPECT_EQ(Spy.count(), 2);
    EXPECT_EQ(V.UpdateCount(), 0);
    EXPECT_TRUE(V.updatesEnabled());
}

TEST(ListCompareRule, PlainNumbersReadAsTheLocaleReadsThem) {
    // The quick reading of plain texts must agree with the general conversion.
    const char* Texts[] = {"0",
                           "-0.5",
                           "12,345.678",
                           "007",
                           " 12 ",
                           "1.",
                           ".5",
                           "-",
                           "0.1",
                           "1e3",
                           "+5",
                           "1-2",
                           "1.2.3",
                           "１２",
                           "-,5",
                           "123456789012345678901234567890",
                           "0.30000000000000004"};
    for (const char* T : Texts) {
        QString S = QString::fromUtf8(T);
        QString R = S;
        R.remove(u',');
        bool Ok = false;
        const double Want = QLocale::c().toDouble(R.trimmed(), &Ok);
        EXPECT_EQ(KxListNumber(S), Ok ? Want : 0.0) << T;
    }
}
