#pragma once
// The keys and values of one root held in memory, the changes that can be made to them,
// and their file form.
//
// Key and value names compare without regard to case; a key or value keeps the spelling it
// was first given. Subkeys and values are listed in the order of their upper-cased names.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

#include "platform/registry/regtypes.h"

// The form under which a key or value name is looked up and ordered.
QString RegNameKey(const QString& Name);

struct TRegValue {
    QString Name;
    TRegDataType Type = rdUnknown;
    quint32 Dword = 0;  // rdInteger
    QString Text;       // rdString, rdExpandString
    QByteArray Bytes;   // rdBinary

    bool operator==(const TRegValue&) const = default;

    static TRegValue Of(const QString& Name, TRegDataType Type) {
        TRegValue v;
        v.Name = Name;
        v.Type = Type;
        return v;
    }
    static TRegValue String(const QString& Name, const QString& Text, TRegDataType Type = rdString) {
        TRegValue v = Of(Name, Type);
        v.Text = Text;
        return v;
    }
    static TRegValue Integer(const QString& Name, quint32 Dword) {
        TRegValue v = Of(Name, rdInteger);
        v.Dword = Dword;
        return v;
    }
    static TRegValue Binary(const QString& Name, const QByteArray& Bytes) {
        TRegValue v = Of(Name, rdBinary);
        v.Bytes = Bytes;
        return v;
    }
};

struct TRegKeyNode {
    QString Name;
    std::map<QString, std::unique_ptr<TRegKeyNode>> Keys;  // by RegNameKey
    std::map<QString, TRegValue> Values;                   // by RegNameKey
};

// One change to a tree, as kept in a store's journal.
struct TRegChange {
    enum TKind { SetValue, DeleteValue, CreateKey, DeleteKey };
    TKind Kind = SetValue;
    QStringList Path;  // key names from the root
    TRegValue Value;   // SetValue: the value; DeleteValue: only its Name
};

class TRegKeyTree {
public:
    TRegKeyTree() = default;
    TRegKeyTree(TRegKeyTree&&) = default;
    TRegKeyTree& operator=(TRegKeyTree&&) = default;

    const TRegKeyNode* Find(const QStringList& Path) const;
    // Creates the missing keys of Path; true when the key exists afterwards.
    TRegKeyNode* Create(const QStringList& Path);
    // Applies Change; false when it changed nothing (a missing key or value to delete).
    bool Apply(const TRegChange& Change);

    // The file form: an indented JSON document with a format name and version.
    QByteArray ToJson(const QString& RootName) const;
    // Reads the file form; false (and Error set, when given) when the text is not a valid
    // document.
    bool FromJson(const QByteArray& Json, QString* Error);

private:
    TRegKeyNode* FindNode(const QStringList& Path);

    TRegKeyNode FRoot;
};
