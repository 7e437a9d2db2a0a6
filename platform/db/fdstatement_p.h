#pragma once
// Layer-internal: one statement as it goes to the server, and the result that comes back.

#include <functional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/db/fderror.h"
#include "platform/db/fdresult.h"

struct TFDStatement {
    enum class TKind {
        Params,    // text with $n parameters, parsed for this call only
        Prepare,   // parse the text into the prepared statement Name
        Prepared,  // run the prepared statement Name
        Describe,  // describe the prepared statement Name
    };
    TKind Kind = TKind::Params;
    QByteArray Text;  // UTF-8, the text that is sent
    QByteArray Name;  // prepared statement name
    std::vector<QByteArray> Values;
    std::vector<char> Nulls;      // per value: 1 when NULL
    std::vector<unsigned> Types;  // parameter type OIDs; 0 lets the server decide
    TFDErrorOrigin Origin = TFDErrorOrigin::Request;
    // For mapping an error position back into the caller's text: the sent text is a prefix of
    // PrefixLength code points followed by Translated, which is UserSQL with :NAME replaced by $n.
    QString UserSQL;
    QString Translated;
    QStringList Names;
    int PrefixLength = 0;
    int RowIndex = -1;         // row of an array execution
    bool DiscardRows = false;  // rows are read one at a time and dropped, never held whole
    // Rows are read one at a time and each is handed here, never held whole.
    std::function<void(const pg_result* row)> RowSink;
};
