#pragma once
// Tables of stored settings: one row per registry value of a record, naming the value, its
// field, its default and whether it is written. The same rows drive reading and writing, so
// the two cannot drift apart. Rows are made at each use, so folder defaults see the folders
// of the moment.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "core/kxreg.h"

template <typename R>
struct TSettingRow {
    QString Name;
    bool Written = true;  // false: read, never written (the store keeps what it has)
    std::function<void(const TkxRegistry&, R&)> Read;
    std::function<void(TkxRegistry&, const R&)> Write;
};

template <typename R>
using TSettingTable = std::vector<TSettingRow<R>>;

// A string list is one string with CR LF between its lines.
inline QString JoinSettingLines(const QStringList& Lines) {
    return Lines.join(u"\r\n");
}

// Any line end (CR LF, LF, CR) separates lines; the empty string is no line.
inline QStringList SplitSettingLines(const QString& Text) {
    QStringList lines;
    if (Text.isEmpty()) return lines;
    QString line;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines << line;
            line.clear();
            if (c == u'\r' && i + 1 < Text.size() && Text.at(i + 1) == u'\n') ++i;
        } else {
            line += c;
        }
    }
    lines << line;
    return lines;
}

namespace settingrow {

template <typename R>
TSettingRow<R> Bool(const QString& Name, bool R::*Field, bool Default, bool Written = true) {
    return {Name, Written, [=](const TkxRegistry& Reg, R& Rec) { Rec.*Field = Reg.GetBool(Name, Default); },
            [=](TkxRegistry& Reg, const R& Rec) { Reg.WriteBool(Name, Rec.*Field); }};
}

template <typename R>
TSettingRow<R> Int(const QString& Name, int R::*Field, int Default, bool Written = true) {
    return {Name, Written,
            [=](const TkxRegistry& Reg, R& Rec) { Rec.*Field = Reg.GetInteger(Name, Default); },
            [=](TkxRegistry& Reg, const R& Rec) { Reg.WriteInteger(Name, Rec.*Field); }};
}

// An empty stored string reads as the default.
template <typename R>
TSettingRow<R> Str(const QString& Name, QString R::*Field, const QString& Default, bool Written = true) {
    return {Name, Written, [=](const TkxRegistry& Reg, R& Rec) { Rec.*Field = Reg.GetString(Name, Default); },
            [=](TkxRegistry& Reg, const R& Rec) { Reg.WriteString(Name, Rec.*Field); }};
}

template <typename R>
TSettingRow<R> Lines(const QString& Name, QStringList R::*Field) {
    return {Name, true,
            [=](const TkxRegistry& Reg, R& Rec) {
                Rec.*Field = SplitSettingLines(Reg.GetString(Name, QString()));
            },
            [=](TkxRegistry& Reg, const R& Rec) { Reg.WriteString(Name, JoinSettingLines(Rec.*Field)); }};
}

// An enumeration stored as its ordinal; an ordinal outside 0 .. Count - 1 reads as the default.
template <typename R, typename E>
TSettingRow<R> Ordinal(const QString& Name, E R::*Field, int Count, E Default) {
    return {Name, true,
            [=](const TkxRegistry& Reg, R& Rec) {
                const int v = Reg.GetInteger(Name, int(Default));
                Rec.*Field = (v >= 0 && v < Count) ? E(v) : Default;
            },
            [=](TkxRegistry& Reg, const R& Rec) { Reg.WriteInteger(Name, int(Rec.*Field)); }};
}

// A date-time as the 8-byte binary form.
template <typename R>
TSettingRow<R> DateTime(const QString& Name, QDateTime R::*Field, const QDateTime& Default) {
    return {Name, true, [=](const TkxRegistry& Reg, R& Rec) { Rec.*Field = Reg.GetDateTime(Name, Default); },
            [=](TkxRegistry& Reg, const R& Rec) { Reg.WriteDateTime(Name, Rec.*Field); }};
}

}  // namespace settingrow

template <typename R>
void ReadSettings(const TkxRegistry& Reg, const TSettingTable<R>& Table, R& Rec) {
    for (const TSettingRow<R>& row : Table) row.Read(Reg, Rec);
}

template <typename R>
void WriteSettings(TkxRegistry& Reg, const TSettingTable<R>& Table, const R& Rec) {
    for (const TSettingRow<R>& row : Table)
        if (row.Written) row.Write(Reg, Rec);
}
