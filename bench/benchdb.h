#pragma once
// A throwaway database on the server of the PG* variables, for benchmarks that fill catalogs.

#include <unistd.h>

#include <cstdio>
#include <string>

#include <libpq-fe.h>

namespace benchdb {

// One statement; failures are printed and answered with false.
inline bool Exec(PGconn* Conn, const std::string& Sql) {
    PGresult* R = PQexec(Conn, Sql.c_str());
    const ExecStatusType Status = PQresultStatus(R);
    const bool Ok = Status == PGRES_COMMAND_OK || Status == PGRES_TUPLES_OK;
    if (!Ok) std::fprintf(stderr, "failed: %s\n%s\n", Sql.substr(0, 200).c_str(), PQresultErrorMessage(R));
    PQclear(R);
    return Ok;
}

// Creates <Prefix><pid>, sets Name to it and connects Conn to it; false when either fails.
inline bool Create(const std::string& Prefix, std::string& Name, PGconn*& Conn) {
    Name = Prefix + std::to_string(getpid());
    PGconn* Admin = PQconnectdb("");
    if (PQstatus(Admin) != CONNECTION_OK) {
        std::fprintf(stderr, "no server: %s", PQerrorMessage(Admin));
        PQfinish(Admin);
        return false;
    }
    const bool Ok = Exec(Admin, "CREATE DATABASE " + Name + " TEMPLATE template0");
    PQfinish(Admin);
    if (!Ok) return false;
    Conn = PQconnectdb(("dbname=" + Name).c_str());
    return PQstatus(Conn) == CONNECTION_OK;
}

// Closes Conn and drops the database Name, if there is one.
inline void Drop(const std::string& Name, PGconn*& Conn) {
    if (Conn) PQfinish(Conn);
    Conn = nullptr;
    if (Name.empty()) return;
    PGconn* Admin = PQconnectdb("");
    Exec(Admin, "DROP DATABASE IF EXISTS " + Name + " WITH (FORCE)");
    PQfinish(Admin);
}

}  // namespace benchdb
