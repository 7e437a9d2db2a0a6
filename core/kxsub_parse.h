#pragma once
// A clause scanner for single SQL statements: statement kind, select items, tables with aliases,
// condition tokens, GROUP BY, HAVING and ORDER BY items, view name. Not a grammar.

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/exception.h"

// Raised by ParseSQL; the message is always the caller's error text (possibly empty).
class ESQLParseError : public EKxException {
public:
    explicit ESQLParseError(const QString& Message) : EKxException(Message) {}
};

enum TkxSQLType { sqltNone, sqltSelect, sqltInsert, sqltUpdate, sqltDelete, sqltCreateView };

struct TkxParseItem {
    QString FObjectName;
    QString FAlias;
};
Q_DECLARE_TYPEINFO(TkxParseItem, Q_RELOCATABLE_TYPE);

// A growable list of name-and-alias pairs. Every indexed operation raises EListIndexError for an index
// outside 0..Count-1, except Insert, which takes 0..Count.
class TkxParseList {
public:
    TkxParseList() = default;

    int Count() const { return FCount; }
    int Capacity() const { return FCapacity; }

    int Add(const QString& AObjectName, const QString& AAlias);
    void Insert(int Index, const QString& AObjectName, const QString& AAlias);
    void Delete(int Index);
    // Releases all items and the storage; an empty list stays unchanged.
    void Clear();
    // First index whose name and alias both equal the arguments (case-sensitive), or -1.
    int IndexOf(const QString& AObjectName, const QString& AAlias) const;

    const TkxParseItem& Item(int Index) const;
    QString GetObjectName(int Index) const { return Item(Index).FObjectName; }
    QString GetAlias(int Index) const { return Item(Index).FAlias; }
    void SetObjectName(int Index, const QString& Value);
    void SetAlias(int Index, const QString& Value);

private:
    void CheckIndex(int Index) const;
    void Grow();

    QList<TkxParseItem> FList;
    int FCount = 0;
    int FCapacity = 0;
};

// Splits SQL into its parts and appends them to the caller's lists (SelectItems also gets aliases
// set for INSERT). ViewName is cleared first and receives the name of a CREATE VIEW. Returns the kind
// of the first statement. Every ESQLParseError carries ErrorText; what the lists received before the
// error stays in them. Literals ('…', E'…' with its backslash escapes, $tag$…$tag$) and quoted names
// are read whole; a ";" outside them ends the statement. An empty ErrorText switches on tolerant
// mode: blanks and operators count at any depth and commas at the depth of their clause (a clause
// word inside parentheses begins a nested statement), an open "(" is accepted, each ";" and each
// SELECT/INSERT/UPDATE/DELETE word after a blank starts a further statement whose parts go into the
// same lists, a statement that raises does not hide the later ones (the error is raised after the
// last), and the statements inside dollar-quoted bodies are read too, each body cleaned by
// PrepareScript first. Lines of a script are expected joined by CR LF (an object text is cut at
// its first CR LF).
TkxSQLType ParseSQL(const QString& SQL, TkxParseList& SelectItems, TkxParseList& Tables,
                    TkxParseList& OrderBy, QStringList& Where, QStringList& GroupBy, QStringList& Having,
                    const QString& ErrorText, QString& ViewName);
