#pragma once
// A script writer for tables, registered as the table class's GetScript the way the definition
// windows register theirs: it writes COMMENT ON TABLE with the table's current comment and ends
// in the silent abort. A table named "boom" makes it fail instead.

#include "core/kxsub_quote.h"
#include "main/fobject.h"
#include "main/fobject_open.h"
#include "main/fobject_script.h"
#include "platform/db/fdquery.h"
#include "platform/exception.h"
#include "platform/ui/application.h"

namespace kxtest {

inline void TestTableWriter(const TkxScriptRequest& R) {
    if (R.ObjectName == u"boom"_qs) throw EKxException(u"書き出しに失敗しました。"_qs);
    auto* Owner = dynamic_cast<TfrmObject*>(R.Owner);
    TFDQuery& Q = Owner->OpenSQL(
        u"SELECT obj_description(C.oid, 'pg_class') FROM pg_class AS C"
        " JOIN pg_namespace AS N ON N.oid = C.relnamespace"
        " WHERE N.nspname = :S AND C.relname = :N"_qs,
        {R.Schema, R.ObjectName});
    const QString Comment = Q.Eof() ? QString() : Q.Fields(0).AsString();
    WriteScriptLines(R.Stream, {u"COMMENT ON TABLE "_qs + QuoteRawIdent(R.Schema) + u'.' +
                                    QuoteRawIdent(R.ObjectName) + u" IS "_qs + QuoteLiteral(Comment) + u';',
                                u""_qs});
    Abort();
}

// Registers the writer for its lifetime.
struct TestTableWriterScope {
    TestTableWriterScope() {
        TkxDefinitionWindow Entry;
        Entry.Create = TkxTableWindowCreate([](TfrmObjectIntf*, const QString&, const QString&, TOpenMode,
                                               int) -> QWidget* { return nullptr; });
        Entry.GetScript = TestTableWriter;
        RegisterDefinitionWindow(u"TfrmTable"_qs, Entry);
    }
    ~TestTableWriterScope() { RegisterDefinitionWindow(u"TfrmTable"_qs, {}); }
};

}  // namespace kxtest
