#pragma once
// A vertical data grid on the screen over a query of the test's own database, the
// statements the data layer sends, and what a second connection sees.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

#include "controls/kxdbgridv.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "dbcapture.h"
#include "pgfixture.h"
#include "platform/db/dataset.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"

namespace dbgridv {

// The answer a test gives the message routine.
inline TkxMsgAnswer Answered(int Button) {
    TkxMsgAnswer A;
    A.Button = Button;
    return A;
}

// Captures the statements sent while it lives.
using TSentStatements = kxtest::TStatementCapture;

// Commit-on-every-post follows GlobalOption.UpdateToCommit, as the program sets it up.
class TCommitOption {
public:
    explicit TCommitOption(bool On) : FOldValue(GlobalOption.UpdateToCommit) {
        GlobalOption.UpdateToCommit = On;
        FOld = SetFDUpdateToCommitProc([] { return GlobalOption.UpdateToCommit; });
    }
    ~TCommitOption() {
        SetFDUpdateToCommitProc(FOld);
        GlobalOption.UpdateToCommit = FOldValue;
    }
    TCommitOption(const TCommitOption&) = delete;
    TCommitOption& operator=(const TCommitOption&) = delete;

private:
    bool FOldValue;
    std::function<bool()> FOld;
};

class GridTest : public kxtest::PgDatabaseTest {
protected:
    void SetUp() override {
        kxtest::PgDatabaseTest::SetUp();
        Exec(QStringLiteral("CREATE SCHEMA kx_grid"));
        FOther = NewConnection();
        Query = std::make_unique<TFDQuery>(&Conn());
        Query->SetParamCreate(false);
        Source = std::make_unique<TDataSource>();
        Source->SetDataSet(Query.get());
        Grid = std::make_unique<TkxDBGridV>();
        Grid->SetOptions(Grid->Options() | dgMultiSelect);
        Grid->SetDataSource(Source.get());
        Grid->resize(1200, 300);
        TkxDBGridV::SetWholeRowSelected(false);
    }
    void TearDown() override {
        Grid.reset();
        Source.reset();
        Query.reset();
        FOther.reset();
        kxtest::PgDatabaseTest::TearDown();
    }

    void Exec(const QString& Sql) { Conn().ExecSQL(Sql); }
    void Open(const QString& Sql) {
        Query->Open(Sql);
        ShowGrid();
    }
    void ShowGrid() {
        if (Grid->isVisible()) return;
        Grid->show();
        QApplication::setActiveWindow(Grid.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Grid.get()));
        Grid->setFocus();
        QApplication::processEvents();
    }
    // The rows a second connection sees, each as its values joined by "|" (NULL: "<null>").
    QStringList Seen(const QString& Sql) {
        TFDQuery Q(FOther.get());
        Q.SetParamCreate(false);
        Q.Open(Sql);
        QStringList Rows;
        for (Q.First(); !Q.Eof(); Q.Next()) {
            QStringList V;
            for (int I = 0; I < Q.FieldCount(); ++I)
                V << (Q.Fields(I).IsNull() ? QStringLiteral("<null>") : Q.Fields(I).AsString());
            Rows << V.join(u'|');
        }
        Q.Close();
        return Rows;
    }

    // The centre of a grid cell, in the viewport.
    QPoint CellPoint(int ACol, int ARow) const { return Grid->GetCellRect(ACol, ARow).center(); }
    void Press(int ACol, int ARow, Qt::KeyboardModifiers Mods = {}, Qt::MouseButton Button = Qt::LeftButton) {
        QTest::mouseClick(Grid->viewport(), Button, Mods, CellPoint(ACol, ARow));
    }
    // The key to the control that has the focus (the grid or its editor).
    void Key(int K, Qt::KeyboardModifiers Mods = {}) {
        QWidget* W = QApplication::focusWidget();
        QTest::keyClick(W ? W : Grid.get(), Qt::Key(K), Mods);
    }
    // Grid row of record number RecNo while the buffer starts at the first record.
    int RowOf(int RecNo) const { return Grid->TitleOffset() + RecNo - 1; }
    int ColOf(int DataCol) const { return Grid->IndicatorOffset() + DataCol; }

    // Record numbers (1-based, in dataset order) of the selected records.
    std::vector<int> SelectedRecNos() {
        std::vector<int> R;
        for (const TBookmark& B : Grid->SelectedRows().Items()) {
            int N = 0;
            for (int I = 0; I < int(FMarks.size()); ++I)
                if (Query->CompareBookmarks(FMarks[size_t(I)], B) == 0) N = I + 1;
            R.push_back(N);
        }
        return R;
    }
    // Remembers the bookmark of every record (small results only).
    void NoteBookmarks() {
        FMarks.clear();
        const TBookmark Here = Query->GetBookmark();
        for (Query->First(); !Query->Eof(); Query->Next()) FMarks.push_back(Query->GetBookmark());
        Query->GotoBookmark(Here);
    }
    QString Clip() const { return QApplication::clipboard()->text(); }

    std::unique_ptr<TFDQuery> Query;
    std::unique_ptr<TDataSource> Source;
    std::unique_ptr<TkxDBGridV> Grid;
    std::vector<TBookmark> FMarks;

private:
    std::unique_ptr<TFDConnection> FOther;
};

}  // namespace dbgridv
