// Grid column and row collections: values that follow the grid and the field until given,
// write-through of generated items, widths, states, notifications and the JSON stream.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>

#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/exception.h"
#include "platform/ui/dbgridcolumns.h"

namespace {

using kxtest::PgDatabaseTest;

// A grid as the collections see it; records what they ask of it.
class TStandInGrid : public TDBGridItemsHost {
public:
    // The fonts and colours are plain members that a test changes directly. The getters below read
    // them at each call, so an item that kept a copy of the grid's value would be found out.
    QFont GridFont{QStringLiteral("Noto Sans CJK JP"), 10};
    QFont GridTitleFont{QStringLiteral("Noto Sans CJK JP"), 12};
    QColor GridColor{Qt::yellow};
    QColor GridFixedColor{Qt::gray};
    bool GridReadOnly = false;
    bool Titles = true;
    // Answered through LayoutFromDataset: the grid is building its layout from the dataset, during
    // which columns store no width.
    bool Rebuilding = false;
    // Answered through UpdateFieldWidths: a column's width is to be passed on to its field.
    bool FieldWidths = false;
    // Not owned. The tests point it at a query of their own, which has to outlive its use here;
    // null stands for a grid without data.
    TDataSet* Data = nullptr;
    int LayoutDepth = 0;
    // The depth is back at 0 once the brackets are closed, so the highest value is what shows
    // afterwards that one was opened.
    int MaxLayoutDepth = 0;
    // Item indexes in the order of the notifications; layout changes are counted apart.
    std::vector<int> Repainted;
    int Layouts = 0;

    QFont Font() const override { return GridFont; }
    QFont TitleFont() const override { return GridTitleFont; }
    QColor Color() const override { return GridColor; }
    QColor FixedColor() const override { return GridFixedColor; }
    bool ReadOnly() const override { return GridReadOnly; }
    // Differs from the 64 that a column without a grid reports, so a test can tell where a default
    // came from.
    int DefaultColWidth() const override { return 80; }
    bool ShowTitles() const override { return Titles; }
    void BeginLayout() override { MaxLayoutDepth = std::max(MaxLayoutDepth, ++LayoutDepth); }
    void EndLayout() override { --LayoutDepth; }
    bool LayoutFromDataset() const override { return Rebuilding; }
    // False for a closed dataset as well as for none.
    bool DataLinkActive() const override { return Data && Data->Active(); }
    TDataSet* DataSet() const override { return Data; }
    bool UpdateFieldWidths() const override { return FieldWidths; }
    bool HasWindow() const override { return true; }
    void ItemChanged(int Index) override { Repainted.push_back(Index); }
    void LayoutChanged() override { ++Layouts; }
    // Clears the notifications but not the layout depths, since a bracket could still be open.
    void Reset() {
        Repainted.clear();
        Layouts = 0;
    }
};

// A collection made with a null grid must work by itself. The caption falls back to the field name
// although no dataset is there to resolve it.
TEST(DBGridItemsTest, WithoutGridItemsTakeTheSystemDefaults) {
    TDBGridColumns Columns(nullptr);
    TColumn* C = Columns.Add();
    C->SetFieldName(QStringLiteral("amount"));
    EXPECT_EQ(C->Width(), 64);
    EXPECT_EQ(C->Color(), DBGridWindowColor());
    EXPECT_EQ(C->Alignment(), TAlignment::taLeftJustify);
    EXPECT_EQ(C->Title()->Color(), DBGridButtonFaceColor());
    EXPECT_EQ(C->Title()->Caption(), QStringLiteral("amount"));
    EXPECT_EQ(C->Title()->Column(), C);

    TDBGridRows Rows(nullptr);
    TRow* R = Rows.Add();
    R->SetFieldName(QStringLiteral("amount"));
    EXPECT_EQ(R->Color(), DBGridWindowColor());
    EXPECT_EQ(R->Title()->Color(), DBGridButtonFaceColor());
    EXPECT_EQ(R->Title()->Caption(), QStringLiteral("amount"));
    EXPECT_EQ(R->Title()->Row(), R);
    EXPECT_FALSE(R->AssignedValues().Contains(cvWidth));
}

// One column is left alone and the other gets values of its own. Changing the grid afterwards
// shows which values are read through and which are stored.
TEST(DBGridItemsTest, UnassignedValuesFollowTheGridAssignedOnesStay) {
    TStandInGrid Grid;
    TDBGridColumns Columns(&Grid);
    TColumn* Free = Columns.Add();
    TColumn* Given = Columns.Add();
    Given->SetColor(Qt::red);
    Given->SetFont(QFont(QStringLiteral("Noto Sans Mono CJK JP"), 9));
    Given->Title()->SetFont(QFont(QStringLiteral("Noto Sans Mono CJK JP"), 14));

    Grid.GridColor = Qt::cyan;
    Grid.GridFont.setPointSize(11);
    Grid.GridTitleFont.setBold(true);
    Grid.GridReadOnly = true;
    EXPECT_EQ(Free->Color(), QColor(Qt::cyan));
    EXPECT_EQ(Free->Font(), Grid.GridFont);
    EXPECT_EQ(Free->Title()->Font(), Grid.GridTitleFont);
    EXPECT_EQ(Free->Title()->Color(), QColor(Qt::gray));
    EXPECT_TRUE(Free->ReadOnly());
    EXPECT_EQ(Given->Color(), QColor(Qt::red));
    EXPECT_EQ(Given->Font().pointSize(), 9);
    EXPECT_EQ(Given->Title()->Font().pointSize(), 14);
    // The font of the title is stored under a mark of its own, apart from the column's font, and
    // nothing else was marked by the writes.
    EXPECT_EQ(Given->AssignedValues(), (TColumnValues{cvColor, cvFont, cvTitleFont}));

    Given->RestoreDefaults();
    // The title's font is given up together with the column's own values.
    EXPECT_TRUE(Given->AssignedValues().Empty());
    EXPECT_EQ(Given->Color(), QColor(Qt::cyan));
    EXPECT_EQ(Given->Font(), Grid.GridFont);
    EXPECT_EQ(Given->Title()->Font(), Grid.GridTitleFont);
}

TEST(DBGridItemsTest, WidthEqualToTheDefaultStaysUnassigned) {
    TStandInGrid Grid;
    TDBGridColumns Columns(&Grid);
    TColumn* C = Columns.Add();
    ASSERT_EQ(C->DefaultWidth(), 80);
    // Equal to the default, so nothing is stored and the width can go on following the grid.
    C->SetWidth(80);
    EXPECT_FALSE(C->AssignedValues().Contains(cvWidth));
    // This is what Width() returns for a hidden column. Writing such a value back must not turn it
    // into a stored width.
    C->SetWidth(-1);
    EXPECT_FALSE(C->AssignedValues().Contains(cvWidth));
    C->SetWidth(120);
    EXPECT_TRUE(C->AssignedValues().Contains(cvWidth));
    EXPECT_EQ(C->Width(), 120);
    // Once given, a width equal to the default is kept as given.
    C->SetWidth(80);
    EXPECT_TRUE(C->AssignedValues().Contains(cvWidth));
    C->SetVisible(false);
    // The column had 80 stored, yet while it is hidden its width reads as -1.
    EXPECT_EQ(C->Width(), -1);
    EXPECT_FALSE(C->Showing());
}

TEST(DBGridItemsTest, NotificationsRepaintOneItemOrRedoTheLayout) {
    TStandInGrid Grid;
    TDBGridColumns Columns(&Grid);
    Columns.Add();
    TColumn* C = Columns.Add();
    EXPECT_GE(Grid.MaxLayoutDepth, 1);  // items are made inside the layout bracket
    EXPECT_EQ(Grid.LayoutDepth, 0);
    // Adding the columns has sent notifications of its own, which must not count below.
    Grid.Reset();

    C->SetColor(Qt::red);
    // The second column has index 1, and it alone is repainted.
    EXPECT_EQ(Grid.Repainted, std::vector<int>{1});
    C->SetColor(Qt::red);  // equal write to an assigned value
    // The style is the one in force already, so this write too brings no repaint.
    C->SetButtonStyle(cbsAuto);
    EXPECT_EQ(Grid.Repainted.size(), 1u);
    EXPECT_EQ(Grid.Layouts, 0);

    C->SetVisible(false);
    C->Title()->SetFont(QFont(QStringLiteral("Noto Sans CJK JP"), 20));
    // Showing or hiding a column and changing the title font each ask for a new layout, not for
    // the repaint of one item.
    EXPECT_EQ(Grid.Layouts, 2);

    Grid.Reset();
    // Both changes inside the bracket are held back and reported once by EndUpdate as a layout
    // change, without repaints of the single item.
    Columns.BeginUpdate();
    C->SetAlignment(TAlignment::taCenter);
    C->Title()->SetCaption(QStringLiteral("金額"));
    Columns.EndUpdate();
    EXPECT_TRUE(Grid.Repainted.empty());
    EXPECT_EQ(Grid.Layouts, 1);

    // A column writes an unchanged input-method mode silently, a row notifies.
    Grid.Reset();
    C->SetImeMode(imDontCare);
    EXPECT_TRUE(Grid.Repainted.empty());
    EXPECT_FALSE(C->AssignedValues().Contains(cvImeMode));
    TDBGridRows Rows(&Grid);
    TRow* R = Rows.Add();
    Grid.Reset();
    R->SetImeMode(imDontCare);
    EXPECT_EQ(Grid.Repainted, std::vector<int>{0});
    // The row notifies for the unchanged mode but still does not store it.
    EXPECT_FALSE(R->AssignedValues().Contains(cvImeMode));
    R->SetImeMode(imHira);
    EXPECT_TRUE(R->AssignedValues().Contains(cvImeMode));
    EXPECT_EQ(R->ImeMode(), imHira);
}

// Generated items leave the state at default, while items added with Add() make the collection
// customized. Setting the state back to default removes the stored items.
TEST(DBGridItemsTest, StateFollowsTheFirstItem) {
    TStandInGrid Grid;
    TDBGridRows Rows(&Grid);
    EXPECT_EQ(Rows.State(), csDefault);
    Rows.AddGenerated();
    EXPECT_EQ(Rows.State(), csDefault);
    Rows.Clear();
    Rows.Add();
    Rows.Add();
    EXPECT_EQ(Rows.State(), csCustomized);
    Rows.SetState(csDefault);
    EXPECT_EQ(Rows.Count(), 0);
    // Without a dataset, rebuilding only clears.
    Rows.Add();
    Rows.RebuildRows();
    EXPECT_EQ(Rows.Count(), 0);
}

TEST(DBGridItemsTest, StoredItemsMoveAndKeepTheirValues) {
    TStandInGrid Grid;
    TDBGridColumns Columns(&Grid);
    for (const char* Name : {"a", "b", "c"}) Columns.Add()->SetFieldName(QString::fromLatin1(Name));
    Columns.Items(0)->SetColor(Qt::red);
    // Moves a from the first place to the last: a, b, c becomes b, c, a. The colour has to travel
    // with it.
    Columns.Items(0)->SetIndex(2);
    EXPECT_EQ(Columns.Items(0)->FieldName(), QStringLiteral("b"));
    EXPECT_EQ(Columns.Items(2)->FieldName(), QStringLiteral("a"));
    EXPECT_EQ(Columns.Items(2)->Color(), QColor(Qt::red));
    EXPECT_EQ(Columns.Items(2)->Index(), 2);
    // With three items the last index is 2.
    EXPECT_THROW(Columns.Items(3), EListIndexError);
}

// A customized collection of each kind survives the stream and a file.
TEST(DBGridItemsTest, JsonStreamRoundTripsACustomizedCollection) {
    TStandInGrid Grid;
    TDBGridColumns Columns(&Grid);
    TColumn* A = Columns.Add();
    A->SetFieldName(QStringLiteral("id"));
    A->SetWidth(133);
    A->SetColor(QColor(0x12, 0x34, 0x56));
    A->SetFont(QFont(QStringLiteral("Noto Sans Mono CJK JP"), 9));
    A->SetAlignment(TAlignment::taRightJustify);
    A->SetReadOnly(true);
    A->SetImeMode(imHira);
    A->SetButtonStyle(cbsEllipsis);
    A->SetDropDownRows(12);
    // PickList gives access to the column's own list, which is filled through the reference.
    A->PickList() = QStringList{QStringLiteral("はい"), QStringLiteral("いいえ")};
    A->Title()->SetCaption(QStringLiteral("番号"));
    A->Title()->SetAlignment(TAlignment::taCenter);
    A->Title()->SetColor(Qt::green);
    A->Title()->SetFont(QFont(QStringLiteral("Noto Sans CJK JP"), 15));
    TColumn* B = Columns.Add();
    B->SetFieldName(QStringLiteral("name"));
    B->SetVisible(false);
    B->SetExpanded(false);

    QBuffer Buffer;
    Buffer.open(QIODevice::ReadWrite);
    Columns.SaveToStream(Buffer);
    // Saving leaves the position at the end of the buffer, where loading would find nothing.
    Buffer.seek(0);
    TDBGridColumns Loaded(&Grid);
    // Loading must replace what is there: with this column kept, the count below would be 3
    // instead of 2.
    Loaded.Add();
    Loaded.LoadFromStream(Buffer);
    ASSERT_EQ(Loaded.Count(), 2);
    const TColumn* L = Loaded.Items(0);
    EXPECT_EQ(L->FieldName(), QStringLiteral("id"));
    // Compares which values are stored, not just what they read as. A default that the stream had
    // turned into a given value would differ here.
    EXPECT_EQ(L->AssignedValues(), A->AssignedValues());
    EXPECT_EQ(L->Width(), 133);
    EXPECT_EQ(L->Color(), A->Color());
    EXPECT_EQ(L->Font(), A->Font());
    EXPECT_EQ(L->Alignment(), TAlignment::taRightJustify);
    EXPECT_TRUE(L->ReadOnly());
    EXPECT_EQ(L->ImeMode(), imHira);
    EXPECT_EQ(L->ButtonStyle(), cbsEllipsis);
    EXPECT_EQ(L->DropDownRows(), 12u);
    // PickList has no const form that could be used here; the cast only serves to read it.
    EXPECT_EQ(const_cast<TColumn*>(L)->PickList(), A->PickList());
    EXPECT_EQ(L->Title()->Caption(), QStringLiteral("番号"));
    EXPECT_EQ(L->Title()->Alignment(), TAlignment::taCenter);
    EXPECT_EQ(L->Title()->Color(), QColor(Qt::green));
    EXPECT_EQ(L->Title()->Font(), A->Title()->Font());
    EXPECT_FALSE(Loaded.Items(1)->Visible());
    EXPECT_FALSE(Loaded.Items(1)->ExpandedFlag());
    // The field name, visibility and expansion came through the stream, yet they are not among the
    // values that are marked as assigned.
    EXPECT_TRUE(Loaded.Items(1)->AssignedValues().Empty());
    EXPECT_EQ(Loaded.State(), csCustomized);

    TDBGridRows Rows(&Grid);
    TRow* R = Rows.Add();
    R->SetFieldName(QStringLiteral("name"));
    R->SetColor(Qt::blue);
    R->Title()->SetCaption(QStringLiteral("名前"));
    QTemporaryDir Dir;
    const QString Path = Dir.filePath(QStringLiteral("rows.json"));
    Rows.SaveToFile(Path);
    TDBGridRows LoadedRows(&Grid);
    LoadedRows.LoadFromFile(Path);
    ASSERT_EQ(LoadedRows.Count(), 1);
    EXPECT_EQ(LoadedRows.Items(0)->Color(), QColor(Qt::blue));
    EXPECT_EQ(LoadedRows.Items(0)->Title()->Caption(), QStringLiteral("名前"));

    // A row stream is no column stream; missing files and folders raise.
    EXPECT_THROW(Loaded.LoadFromFile(Path), EKxException);
    // The refused load has left the two columns in place.
    EXPECT_EQ(Loaded.Count(), 2);
    EXPECT_THROW(Rows.LoadFromFile(Dir.filePath(QStringLiteral("none.json"))), EKxException);
    // Saving does not create the folders missing from the path.
    EXPECT_THROW(Rows.SaveToFile(Dir.filePath(QStringLiteral("no/such/rows.json"))), EKxException);
}

class DBGridItemsServerTest : public PgDatabaseTest {
protected:
    void OpenResult(TFDQuery& Q) {
        Q.SetParamCreate(false);
        // Needs no table. The tests rely on the order id, name, amount when they use indexes.
        Q.Open(QStringLiteral("SELECT 1 AS id, 'x'::varchar(10) AS name, 2.5::numeric AS amount"));
    }
};

// A generated column passes a written title, alignment or read-only flag on to its field and keeps
// no value itself. Reading then returns the field's value, which is why the column's assigned
// values stay empty throughout.
TEST_F(DBGridItemsServerTest, GeneratedItemsWriteThroughToTheirFields) {
    TFDQuery Q(&Conn());
    OpenResult(Q);
    TStandInGrid Grid;
    Grid.Data = &Q;
    TDBGridColumns Columns(&Grid);
    TColumn* C = Columns.AddGenerated();
    C->SetFieldName(QStringLiteral("name"));
    TFDField& Name = Q.FieldByName(QStringLiteral("name"));
    // Setting the name has bound the column to the very field object of the query, which the
    // checks below depend on.
    ASSERT_EQ(C->Field(), &Name);

    // The unassigned title follows the field's display label.
    Name.SetDisplayLabel(QStringLiteral("氏名"));
    EXPECT_EQ(C->Title()->Caption(), QStringLiteral("氏名"));
    C->Title()->SetCaption(QStringLiteral("名前"));
    EXPECT_EQ(Name.DisplayLabel(), QStringLiteral("名前"));
    EXPECT_FALSE(C->AssignedValues().Contains(cvTitleCaption));
    C->SetAlignment(TAlignment::taCenter);
    EXPECT_EQ(Name.Alignment(), TAlignment::taCenter);
    EXPECT_EQ(C->Alignment(), TAlignment::taCenter);
    C->SetReadOnly(true);
    EXPECT_TRUE(Name.ReadOnly());
    EXPECT_TRUE(C->AssignedValues().Empty());

    // With the field-width switch on, a width becomes the field's display width; while the
    // grid builds its layout from the dataset the column stores none.
    Grid.FieldWidths = true;
    Grid.Rebuilding = true;
    const int Average = QFontMetrics(C->Font()).averageCharWidth();
    // Twenty average characters and three pixels over, which do not make a further one, so the
    // display width becomes 20.
    C->SetWidth(Average * 20 + 3);
    EXPECT_EQ(Name.DisplayWidth(), 20);
    EXPECT_FALSE(C->AssignedValues().Contains(cvWidth));

    // A stored column keeps its own caption and leaves the field alone.
    TColumn* S = Columns.Add();
    S->SetFieldName(QStringLiteral("name"));
    S->Title()->SetCaption(QStringLiteral("別名"));
    // Still the label that the generated column wrote above, although both columns show the same
    // field.
    EXPECT_EQ(Name.DisplayLabel(), QStringLiteral("名前"));
    EXPECT_TRUE(S->AssignedValues().Contains(cvTitleCaption));

    // A generated row without an active dataset ignores caption and alignment.
    TStandInGrid Idle;
    TDBGridRows Rows(&Idle);
    TRow* R = Rows.AddGenerated();
    R->SetFieldName(QStringLiteral("name"));
    R->Title()->SetCaption(QStringLiteral("無視"));
    R->SetAlignment(TAlignment::taRightJustify);
    R->SetReadOnly(true);
    EXPECT_EQ(R->Title()->Caption(), QStringLiteral("name"));
    EXPECT_EQ(R->Alignment(), TAlignment::taLeftJustify);
    // The read-only flag is stored in the row itself, whereas caption and alignment are dropped.
    EXPECT_EQ(R->AssignedValues(), TColumnValues{cvReadOnly});
}

// The default is the larger of two widths, each with 4 pixels added: the display width in digits
// of the grid's font and, if titles are shown, the caption in the title font.
TEST_F(DBGridItemsServerTest, DefaultWidthMeasuresTheFieldAndTheTitle) {
    TFDQuery Q(&Conn());
    OpenResult(Q);
    TStandInGrid Grid;
    Grid.Data = &Q;
    TDBGridColumns Columns(&Grid);
    TColumn* C = Columns.Add();
    C->SetFieldName(QStringLiteral("name"));
    const QFontMetrics Metrics(Grid.GridFont);
    const int FieldWidth =
        Metrics.horizontalAdvance(QLatin1Char('0')) * Q.FieldByName(QStringLiteral("name")).DisplayWidth() +
        4;
    Grid.Titles = false;
    EXPECT_EQ(C->DefaultWidth(), FieldWidth);
    // Sixty wide characters make the caption wider than the field, but without titles it does not
    // count.
    C->Title()->SetCaption(QString(60, QChar(u'幅')));
    EXPECT_EQ(C->DefaultWidth(), FieldWidth);
    Grid.Titles = true;
    EXPECT_EQ(C->DefaultWidth(),
              QFontMetrics(Grid.GridTitleFont).horizontalAdvance(C->Title()->Caption()) + 4);
    // The measured default is treated like the fixed one: writing it stores nothing.
    C->SetWidth(C->DefaultWidth());
    EXPECT_FALSE(C->AssignedValues().Contains(cvWidth));
}

TEST_F(DBGridItemsServerTest, StateAndRebuildMakeOneStoredItemPerField) {
    TFDQuery Q(&Conn());
    OpenResult(Q);
    TStandInGrid Grid;
    Grid.Data = &Q;
    TDBGridRows Rows(&Grid);
    // On an empty collection this builds the items from the open dataset, one for each of its
    // three fields in their order.
    Rows.SetState(csCustomized);
    ASSERT_EQ(Rows.Count(), 3);
    EXPECT_EQ(Rows.State(), csCustomized);
    EXPECT_EQ(Rows.Items(2)->FieldName(), QStringLiteral("amount"));
    EXPECT_EQ(Rows.Items(2)->Field(), &Q.FieldByName(QStringLiteral("amount")));
    EXPECT_EQ(Grid.LayoutDepth, 0);

    // Binding another field to a generated item restores its defaults; unbinding empties the name.
    TDBGridColumns Columns(&Grid);
    TColumn* G = Columns.AddGenerated();
    // Two writes made to have something to lose when the field is bound below.
    G->SetReadOnly(false);
    G->SetColor(Qt::red);
    G->SetField(&Q.FieldByName(QStringLiteral("id")));
    EXPECT_TRUE(G->AssignedValues().Empty());
    EXPECT_EQ(G->FieldName(), QStringLiteral("id"));
    G->SetField(nullptr);
    EXPECT_TRUE(G->FieldName().isEmpty());

    // A closed dataset drops the binding.
    Q.Close();
    // The row keeps its field name after the field is gone, and the caption falls back to that
    // name.
    EXPECT_EQ(Rows.Items(2)->Field(), nullptr);
    EXPECT_EQ(Rows.Items(2)->Title()->Caption(), QStringLiteral("amount"));
}

TEST_F(DBGridItemsServerTest, MovingAGeneratedColumnMovesItsFieldFirst) {
    TFDQuery Q(&Conn());
    OpenResult(Q);
    TStandInGrid Grid;
    Grid.Data = &Q;
    TDBGridColumns Columns(&Grid);
    // Each column is bound to the field of the same index, so columns and fields start in the same
    // order.
    for (int I = 0; I < Q.FieldCount(); ++I) Columns.AddGenerated()->SetField(&Q.Fields(I));
    // The move has to reach the dataset as well: the fields id, name, amount become name, amount,
    // id, and the columns show the same order.
    Columns.Items(0)->SetIndex(2);
    EXPECT_EQ(Q.FieldByName(QStringLiteral("id")).Index(), 2);
    EXPECT_EQ(Q.Fields(0).FieldName(), QStringLiteral("name"));
    EXPECT_EQ(Columns.Items(2)->FieldName(), QStringLiteral("id"));
    EXPECT_EQ(Columns.Items(0)->FieldName(), QStringLiteral("name"));
    // The layout brackets opened for the move were all closed again.
    EXPECT_EQ(Grid.LayoutDepth, 0);
}

}  // namespace
