#pragma once
// What code completion reads of a window that shows one stored routine or package: its object
// kind, whether it is new, and the routine's object id. The source window implements it.

#include <QtGlobal>

class QObject;

class TkxSourceObjectInfo {
public:
    virtual ~TkxSourceObjectInfo() = default;

    // 51 procedure, 52 function, 54 package body.
    virtual int SourceObjType() const = 0;
    // The object is not yet in the database.
    virtual bool SourceIsNew() const = 0;
    // The routine's object id; -1 for packages and types, which the window names instead.
    virtual qint64 SourceOid() const = 0;
};

// The first object from Start up its parent chain (Start included) that is a source object,
// or nullptr.
TkxSourceObjectInfo* FindSourceObjectInfo(QObject* Start);
