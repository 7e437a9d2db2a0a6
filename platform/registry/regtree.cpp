/*
 * Converts a tree of keys and values to an indented JSON document and back, and carries out single
 * changes on the tree in memory. Writing recurses through NodeToJson; reading recurses through
 * NodeFromJson, which hands its values to ValueFromJson. The maps are keyed by RegNameKey, while
 * the nodes and values keep their own spelling, so look-ups ignore case and the file still shows
 * the names as first given. A document is read into a separate root that replaces the held one
 * only after the whole text has passed.
 */
#include "platform/registry/regtree.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

const QString FormatName = u"kxp-settings"_qs;
constexpr int FormatVersion = 1;

struct TTypeName {
    TRegDataType Type;
    QString Name;
};
// One table serves both directions. A type missing here would be written with an empty name and
// refused on reading, and changing a name makes files already written unreadable.
const TTypeName TypeNames[] = {{rdInteger, u"dword"_qs},
                               {rdString, u"sz"_qs},
                               {rdExpandString, u"expand_sz"_qs},
                               {rdBinary, u"binary"_qs}};

QString TypeName(TRegDataType Type) {
    for (const auto& t : TypeNames)
        if (t.Type == Type) return t.Name;
    return QString();
}

TRegDataType TypeOfName(const QString& Name) {
    for (const auto& t : TypeNames)
        if (t.Name == Name) return t.Type;
    return rdUnknown;
}

QJsonObject NodeToJson(const TRegKeyNode& Node) {
    QJsonObject result;
    if (!Node.Values.empty()) {
        QJsonObject values;
        for (const auto& [key, v] : Node.Values) {
            QJsonObject item{{u"type"_qs, TypeName(v.Type)}};
            switch (v.Type) {
                case rdInteger:
                    // Written as a signed number: 0xFFFFFFFF goes out as -1. ValueFromJson accepts
                    // both -1 and 4294967295 and turns either into the same Dword.
                    item.insert(u"data"_qs, qint64(qint32(v.Dword)));
                    break;
                case rdString:
                case rdExpandString:
                    item.insert(u"data"_qs, v.Text);
                    break;
                case rdBinary:
                    item.insert(u"data"_qs, QString::fromLatin1(v.Bytes.toHex()));
                    break;
                case rdUnknown:
                    break;
            }
            // The name's own spelling goes into the file, not the upper-cased map key.
            values.insert(v.Name, item);
        }
        result.insert(u"values"_qs, values);
    }
    if (!Node.Keys.empty()) {
        QJsonObject keys;
        for (const auto& [key, child] : Node.Keys) keys.insert(child->Name, NodeToJson(*child));
        result.insert(u"keys"_qs, keys);
    }
    return result;
}

bool ValueFromJson(const QString& Name, const QJsonValue& Json, TRegValue& Value, QString* Error) {
    // Pairs of digits only, because fromHex skips characters that are not hex digits instead of
    // failing. The empty string passes and gives empty bytes.
    static const QRegularExpression hex(u"^(?:[0-9a-fA-F]{2})*$"_qs);
    const QJsonObject item = Json.toObject();
    Value = TRegValue{};
    Value.Name = Name;
    Value.Type = TypeOfName(item.value(u"type"_qs).toString());
    const QJsonValue data = item.value(u"data"_qs);
    bool ok = Json.isObject();
    switch (Value.Type) {
        case rdInteger: {
            // The default stands for "no whole number" and lies below the accepted range, so a
            // missing entry, a string or a fraction fails the same test as a number that is too
            // large.
            const qint64 n = data.toInteger(std::numeric_limits<qint64>::min());
            ok = ok && n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<quint32>::max();
            Value.Dword = quint32(n);
            break;
        }
        case rdString:
        case rdExpandString:
            ok = ok && data.isString();
            Value.Text = data.toString();
            break;
        case rdBinary:
            ok = ok && data.isString() && hex.match(data.toString()).hasMatch();
            Value.Bytes = QByteArray::fromHex(data.toString().toLatin1());
            break;
        case rdUnknown:
            ok = false;
            break;
    }
    if (!ok) *Error = u"value \"%1\" is not a valid entry"_qs.arg(Name);
    return ok;
}

bool NodeFromJson(const QJsonObject& Json, TRegKeyNode& Node, QString* Error) {
    // Unknown entries fail the load before anything is read. If they were ignored, the next write
    // would drop them from the file, since NodeToJson knows just these two.
    for (auto it = Json.begin(); it != Json.end(); ++it) {
        if (it.key() != u"values"_qs && it.key() != u"keys"_qs) {
            *Error = u"unknown entry \"%1\" in key \"%2\""_qs.arg(it.key(), Node.Name);
            return false;
        }
        if (!it.value().isObject()) {
            *Error = u"\"%1\" of key \"%2\" is not an object"_qs.arg(it.key(), Node.Name);
            return false;
        }
    }
    const QJsonObject values = Json.value(u"values"_qs).toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
        TRegValue v;
        if (!ValueFromJson(it.key(), it.value(), v, Error)) return false;
        // Of two names that differ only in case, the first one met wins and the later one is
        // dropped.
        Node.Values.try_emplace(RegNameKey(v.Name), std::move(v));
    }
    const QJsonObject keys = Json.value(u"keys"_qs).toObject();
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        // Keys that differ only in case share one node: it keeps the first spelling and takes in
        // the contents of both.
        auto& child = Node.Keys[RegNameKey(it.key())];
        if (!child) {
            child = std::make_unique<TRegKeyNode>();
            child->Name = it.key();
        }
        if (!it.value().isObject()) {
            *Error = u"key \"%1\" is not an object"_qs.arg(it.key());
            return false;
        }
        if (!NodeFromJson(it.value().toObject(), *child, Error)) return false;
    }
    return true;
}

}  // namespace

QString RegNameKey(const QString& Name) {
    return Name.toUpper();
}

// An empty path answers the root. The pointer leads into the tree, so deleting the key or loading
// another document ends its use.
const TRegKeyNode* TRegKeyTree::Find(const QStringList& Path) const {
    const TRegKeyNode* node = &FRoot;
    for (const QString& name : Path) {
        const auto it = node->Keys.find(RegNameKey(name));
        if (it == node->Keys.end()) return nullptr;
        node = it->second.get();
    }
    return node;
}

TRegKeyNode* TRegKeyTree::FindNode(const QStringList& Path) {
    return const_cast<TRegKeyNode*>(std::as_const(*this).Find(Path));
}

// Never answers null. Existing keys on the way keep their spelling, and an empty path gives the
// root.
TRegKeyNode* TRegKeyTree::Create(const QStringList& Path) {
    TRegKeyNode* node = &FRoot;
    for (const QString& name : Path) {
        auto& child = node->Keys[RegNameKey(name)];
        if (!child) {
            child = std::make_unique<TRegKeyNode>();
            child->Name = name;
        }
        node = child.get();
    }
    return node;
}

// Setting a value also creates the keys on its path, so a journal entry can be applied to a
// freshly read file that lacks them. The deletions create nothing.
bool TRegKeyTree::Apply(const TRegChange& Change) {
    switch (Change.Kind) {
        case TRegChange::CreateKey:
            Create(Change.Path);
            return true;
        case TRegChange::SetValue: {
            auto& values = Create(Change.Path)->Values;
            const auto [it, inserted] = values.try_emplace(RegNameKey(Change.Value.Name), Change.Value);
            if (!inserted) {
                // Setting "PORT" over an existing "Port" changes the data but leaves the name
                // "Port".
                const QString firstName = it->second.Name;
                it->second = Change.Value;
                it->second.Name = firstName;
            }
            return true;
        }
        case TRegChange::DeleteValue: {
            TRegKeyNode* node = FindNode(Change.Path);
            return node && node->Values.erase(RegNameKey(Change.Value.Name)) > 0;
        }
        case TRegChange::DeleteKey: {
            // The root itself cannot be deleted; the test also keeps last() below from being
            // called on an empty list.
            if (Change.Path.isEmpty()) return false;
            TRegKeyNode* parent = FindNode(Change.Path.mid(0, Change.Path.size() - 1));
            return parent && parent->Keys.erase(RegNameKey(Change.Path.last())) > 0;
        }
    }
    return false;
}

// RootName is a label in the document; FromJson does not compare it with anything.
QByteArray TRegKeyTree::ToJson(const QString& RootName) const {
    const QJsonObject doc{{u"format"_qs, FormatName},
                          {u"version"_qs, FormatVersion},
                          {u"root"_qs, RootName},
                          {u"key"_qs, NodeToJson(FRoot)}};
    return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

bool TRegKeyTree::FromJson(const QByteArray& Json, QString* Error) {
    QString unused;
    // Lets the code below, and the functions it calls, write a message without testing for null.
    if (!Error) Error = &unused;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(Json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *Error = u"%1 at offset %2"_qs.arg(parseError.errorString()).arg(parseError.offset);
        return false;
    }
    const QJsonObject top = doc.object();
    if (!doc.isObject() || top.value(u"format"_qs).toString() != FormatName) {
        *Error = u"not a settings document"_qs;
        return false;
    }
    if (top.value(u"version"_qs).toInteger(-1) != FormatVersion) {
        *Error = u"unknown format version"_qs;
        return false;
    }
    if (!top.value(u"key"_qs).isObject()) {
        *Error = u"no root key"_qs;
        return false;
    }
    // Filled apart from FRoot, so a document that fails halfway leaves the current tree as it was.
    TRegKeyNode root;
    if (!NodeFromJson(top.value(u"key"_qs).toObject(), root, Error)) return false;
    FRoot = std::move(root);
    return true;
}
