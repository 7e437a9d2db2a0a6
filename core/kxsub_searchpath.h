#pragma once
// Catalog reads with the session's search_path at pg_catalog alone.

#include <QString>

#include <functional>

class TFDConnection;

// While it lives, the session's search_path is pg_catalog alone, so that the server prints every
// other name qualified (a script read in one session replays in any other). Scopes nest on a
// connection and only the outermost one talks to the server: one statement that reads the
// user's path and sets pg_catalog, and at its end one that sets the user's path back, also when
// an exception passes. In a failed transaction nothing is sent at the end: its rollback takes
// the setting back. A scope that finds the setting possibly undone (another session, or the
// transaction it was made in has ended) sets pg_catalog again.
class TCatalogSearchPath {
public:
    explicit TCatalogSearchPath(TFDConnection& Conn);
    ~TCatalogSearchPath();
    TCatalogSearchPath(const TCatalogSearchPath&) = delete;
    TCatalogSearchPath& operator=(const TCatalogSearchPath&) = delete;
    // Ends the scope now; a failure to set the path back raises.
    void Close();

private:
    TFDConnection* FConn;
};

// Runs Read inside a TCatalogSearchPath scope; the path is set back afterwards, also when Read
// raises.
void WithCatalogSearchPath(TFDConnection& Conn, const std::function<void()>& Read);
// Runs Read with the user's own search_path while a scope holds pg_catalog (for reads of the
// user's own tables by unqualified names), pg_catalog again afterwards; outside a scope Read runs
// as it is.
void WithUserSearchPath(TFDConnection& Conn, const std::function<void()>& Read);
