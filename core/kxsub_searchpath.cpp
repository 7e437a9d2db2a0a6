// Search-path scopes of catalog reads.

#include "core/kxsub_searchpath.h"

#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"

namespace {

// The path scopes of one connection.
struct TPathState {
    int Depth = 0;
    QString Saved;  // the user's path, read by the outermost scope
    bool Set = false;
    // Where pg_catalog was set: the session, and within a transaction the transaction (its
    // idle count) and the StartTransaction levels open then.
    int Pid = 0;
    bool InTransaction = false;
    quint64 IdleCount = 0;
    int Levels = 0;
};

std::mutex PathStatesLock;
std::unordered_map<const TFDConnection*, TPathState> PathStates;

TPathState& PathState(const TFDConnection& Conn) {
    std::lock_guard Lock(PathStatesLock);
    return PathStates[&Conn];
}

void DropPathState(const TFDConnection& Conn) {
    std::lock_guard Lock(PathStatesLock);
    PathStates.erase(&Conn);
}

// Whether pg_catalog set as S records is still in force.
bool PathStillSet(const TFDConnection& Conn, const TPathState& S) {
    if (!S.Set || Conn.ServerProcessID() != S.Pid) return false;
    return !S.InTransaction ||
           (Conn.InTransaction() && Conn.IdleCount() == S.IdleCount && Conn.TransactionLevels() >= S.Levels);
}

void SetPath(TFDConnection& Conn, const QString& Path) {
    TFDQuery Q(&Conn);
    Q.SetCachedStatement(true);
    Q.SetSQL(QStringLiteral("SELECT set_config('search_path', :PATH, false)"));
    Q.ParamByName(QStringLiteral("PATH")).SetAsString(Path);
    Q.Open();
}

// Sets pg_catalog; with ReadSaved the same statement reads the user's path first.
void SetCatalogPath(TFDConnection& Conn, TPathState& S, bool ReadSaved) {
    if (ReadSaved) {
        // A prepared statement: one exchange, where a plain query would read through a cursor.
        TFDQuery Q(&Conn);
        Q.SetCachedStatement(true);
        Q.SetSQL(QStringLiteral(
            "SELECT current_setting('search_path'), set_config('search_path', 'pg_catalog', false)"));
        Q.Open();
        S.Saved = Q.Fields(0).AsString();
    } else {
        SetPath(Conn, QStringLiteral("pg_catalog"));
    }
    S.Set = true;
    S.Pid = Conn.ServerProcessID();
    S.InTransaction = Conn.InTransaction();
    S.IdleCount = Conn.IdleCount();
    S.Levels = Conn.TransactionLevels();
}

}  // namespace

TCatalogSearchPath::TCatalogSearchPath(TFDConnection& Conn) : FConn(&Conn) {
    TPathState& S = PathState(Conn);
    if (S.Depth == 0 || !PathStillSet(Conn, S)) {
        try {
            SetCatalogPath(Conn, S, S.Depth == 0);
        } catch (...) {
            if (S.Depth == 0) DropPathState(Conn);
            throw;
        }
    }
    ++S.Depth;
}

TCatalogSearchPath::~TCatalogSearchPath() {
    try {
        Close();
    } catch (...) {
        // An exception on its way out is the one to see; a plain end calls Close.
    }
}

void TCatalogSearchPath::Close() {
    if (!FConn) return;
    TFDConnection& Conn = *std::exchange(FConn, nullptr);
    TPathState& S = PathState(Conn);
    if (--S.Depth > 0) return;
    const TPathState Ended = S;
    DropPathState(Conn);
    if (Ended.Set && Conn.Connected() && !Conn.InFailedTransaction()) SetPath(Conn, Ended.Saved);
}

void WithCatalogSearchPath(TFDConnection& Conn, const std::function<void()>& Read) {
    TCatalogSearchPath Scope(Conn);
    Read();
    Scope.Close();
}

void WithUserSearchPath(TFDConnection& Conn, const std::function<void()>& Read) {
    TPathState* S = nullptr;
    {
        std::lock_guard Lock(PathStatesLock);
        const auto It = PathStates.find(&Conn);
        if (It != PathStates.end() && It->second.Depth > 0) S = &It->second;
    }
    if (!S) {
        Read();
        return;
    }
    if (S->Set) {
        SetPath(Conn, S->Saved);
        S->Set = false;
    }
    try {
        Read();
    } catch (...) {
        if (Conn.Connected() && !Conn.InFailedTransaction()) {
            try {
                SetCatalogPath(Conn, *S, false);
            } catch (...) {
            }
        }
        throw;
    }
    SetCatalogPath(Conn, *S, false);
}
