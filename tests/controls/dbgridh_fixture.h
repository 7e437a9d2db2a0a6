#pragma once
// The fixture of the tests of the grid with one record a column: a database with the schema
// kx_grid, a second connection to see what was committed, and a shown, active grid.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

#include "controls/kxdbgridh.h"
#include "core/kxsub_msg.h"
#include "dbcapture.h"
#include "pgfixture.h"
#include "platform/db/dataset.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/msgbox.h"
#include "testenv.h"

namespace kxtest {

// Captures the statements sent while it lives.
using TSentStatements = TStatementCapture;

inline TkxMsgAnswer Answer(int Button) {
    TkxMsgAnswer A;
    A.Button = Button;
    return A;
}

class DbGridHTest : public PgDatabaseTest {
protected:
    void SetUp() override {
        KX_REQUIRE_SERVER();
        PgDatabaseTest::SetUp();
        Conn().ExecSQL(u"CREATE SCHEMA kx_grid"_qs);
        Conn().ExecSQL(u"CREATE TABLE kx_grid.t (id int PRIMARY KEY, a text, b text, c text, d int)"_qs);
        Conn().ExecSQL(
            u"INSERT INTO kx_grid.t SELECT i, 'a' || i, 'b' || i, 'c' || i, i FROM generate_series(1, 30) i"_qs);
        Conn().ExecSQL(u"CREATE TABLE kx_grid.p (x text PRIMARY KEY, y text, z text DEFAULT 'df')"_qs);
        Other = NewConnection();
        TkxDBGridH::SetWholeRecord(false);
    }
    void TearDown() override {
        Grid.reset();
        Source.reset();
        Query.reset();
        Other.reset();
        PgDatabaseTest::TearDown();
    }

    // A shown, active grid over Sql with the data frame's options.
    void Open(const QString& Sql, int Width = 600, int Height = 300, bool ReadOnly = false) {
        Grid.reset();
        Source.reset();
        Query.reset();
        Query = std::make_unique<TFDQuery>(&Conn());
        Query->UpdateOptions().ReadOnly = ReadOnly;
        if (PageSize > 0) Query->SetFetchPageSize(PageSize);
        Query->Open(Sql);
        Source = std::make_unique<TDataSource>();
        Source->SetDataSet(Query.get());
        Grid = std::make_unique<TkxDBGridH>();
        Grid->SetOptions(Options);
        Grid->resize(Width, Height);
        Grid->SetDataSource(Source.get());
        Grid->show();
        QApplication::setActiveWindow(Grid.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Grid.get()));
        Grid->setFocus();
        QApplication::processEvents();
    }

    QWidget* KeyTarget() const {
        QWidget* E = Grid->InplaceEditor();
        return E && E->isVisible() ? E : static_cast<QWidget*>(Grid.get());
    }
    void Key(Qt::Key K, Qt::KeyboardModifiers M = Qt::NoModifier) {
        QTest::keyClick(KeyTarget(), K, M);
        QApplication::processEvents();
    }
    // The centre of a grid cell in viewport coordinates.
    QPoint CellPoint(int ACol, int ARow) const { return Grid->GetCellRect(ACol, ARow).center(); }
    void Click(int ACol, int ARow, Qt::KeyboardModifiers M = Qt::NoModifier,
               Qt::MouseButton Button = Qt::LeftButton) {
        QTest::mouseClick(Grid->viewport(), Button, M, CellPoint(ACol, ARow));
        QApplication::processEvents();
    }
    // Records of a query on the second connection, fields joined by "|", NULL as "~".
    QStringList Committed(const QString& Sql) {
        TFDQuery Q(Other.get());
        Q.Open(Sql);
        QStringList R;
        for (Q.First(); !Q.Eof(); Q.Next()) {
            QStringList F;
            for (int I = 0; I < Q.FieldCount(); ++I)
                F << (Q.Fields(I).IsNull() ? u"~"_qs : Q.Fields(I).AsString());
            R << F.join(u'|');
        }
        return R;
    }
    // Left and Right leave the editor while its whole text is selected.
    void SelectEditorText() {
        auto* E = qobject_cast<QLineEdit*>(Grid->InplaceEditor());
        ASSERT_TRUE(E);
        E->selectAll();
    }
    QString Clipboard() const { return QApplication::clipboard()->text(); }

    TDBGridOptions Options = DBGridInitialOptions | dgMultiSelect;
    int PageSize = 0;
    std::unique_ptr<TFDConnection> Other;
    std::unique_ptr<TFDQuery> Query;
    std::unique_ptr<TDataSource> Source;
    std::unique_ptr<TkxDBGridH> Grid;
};

}  // namespace kxtest
