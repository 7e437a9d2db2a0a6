/*
 * Holds the option records of the program's features and moves them between memory and the
 * registry. For each record a table function lists its rows, each tying a registry value name to a
 * field and mostly to a default; LoadKey and SaveKey open one subkey, run that table over the
 * record and close the subkey again. Passwords are not rows of these tables: they go through
 * TKeptPasswords while the same subkey is open. The print options have their own pair of
 * functions, and the other records are loaded and saved together. The global paths that some
 * defaults are built from must be set before a load, as the tables are built anew on each call.
 */
#include "core/kxsub_records.h"

#include "core/kxreg.h"
#include "core/kxsub.h"
#include "core/kxsub_options.h"
#include "core/kxsub_settingtable.h"

// The live values of the records. The load functions below write into them and the save functions
// store what they hold at that moment, so a change made in memory lasts only if a save follows.
TkxPrintOption GlobalPrintOption;
TScriptOption GlobalScriptOption;
TExpOption GlobalExpOption;
TImpOption GlobalImpOption;
TExpdpOption GlobalExpdpOption;
TImpdpOption GlobalImpdpOption;
TLoadOption GlobalLoadOption;
TStatsOption GlobalStatsOption;
TTrcOption GlobalTrcOption;
TCompOption GlobalCompOption;
// Stored through TPerformValues under the PERFORM subkey, because the tables work on record fields
// and this is a plain variable.
QDateTime GlobalLastAutoSave;
TFormatOption GlobalFormatOption;
TDBTestOption GlobalDBTestOption;
TkxDB GlobalDB;

namespace {

using namespace settingrow;

// The default print font. The full-width letters are part of the Japanese font name and must not
// be replaced by ASCII ones.
const QString Font = u"ＭＳ ゴシック"_qs;

// The names in the first column are what is stored in the registry. Renaming one loses the value
// users have saved under it, whereas a field may be renamed freely; the margin names already
// differ from their fields.
TSettingTable<TkxPrintOption> PrintTable() {
    using R = TkxPrintOption;
    return {
        Ordinal(u"Orientation"_qs, &R::Orientation, 2, poPortrait),
        Int(u"LeftMargin"_qs, &R::MMLeftMargin, 20),
        Int(u"TopMargin"_qs, &R::MMTopMargin, 20),
        Int(u"RightMargin"_qs, &R::MMRightMargin, 20),
        Int(u"BottomMargin"_qs, &R::MMBottomMargin, 20),
        Str(u"FontName"_qs, &R::FontName, Font),
        Int(u"FontSize"_qs, &R::FontSize, 10),
    };
}

// Two names do not match their fields: SubDir is kept in Dir, and Schema in Owner, which is a
// number here although the export and import tables use Owner as a switch.
TSettingTable<TScriptOption> ScriptTable() {
    using R = TScriptOption;
    // The default of Path is the document folder as it stands when the table is built, not when
    // the program starts.
    return {
        Bool(u"OneScript"_qs, &R::OneScript, false), Bool(u"SubDir"_qs, &R::Dir, false),
        Bool(u"SameName"_qs, &R::SameName, true),    Str(u"Path"_qs, &R::Path, GlobalDocumentDir),
        Lines(u"NameTable"_qs, &R::NameTable),       Int(u"Schema"_qs, &R::Owner, 1),
        Bool(u"Index"_qs, &R::Index, false),         Bool(u"Insert"_qs, &R::Insert, false),
        Int(u"InsertMode"_qs, &R::InsertMode, 0),    Bool(u"Storage"_qs, &R::Storage, true),
        Bool(u"ViewCol"_qs, &R::ViewCol, true),      Bool(u"Grant"_qs, &R::Grant, false),
        Int(u"GrantMode"_qs, &R::GrantMode, 0),      Bool(u"NullLine"_qs, &R::NullLine, false),
    };
}

// The default file names are appended to GlobalDocumentDir with nothing between, so that folder
// has to end with a separator for the files to land inside it. All switches start off, and
// TimeOutMil is text, so it can be left empty rather than be 0.
TSettingTable<TExpOption> ExpTable() {
    using R = TExpOption;
    return {
        Str(u"FileName"_qs, &R::ExpFile, GlobalDocumentDir + u"bkupdat.dmp"_qs),
        Str(u"UserID"_qs, &R::UserID, QString()),
        Bool(u"Grants"_qs, &R::Grants, false),
        Str(u"ExpPgm"_qs, &R::ExpPgm, QString()),
        Bool(u"Background"_qs, &R::Background, false),
        Str(u"LogFile"_qs, &R::LogFile, GlobalDocumentDir + u"psql_bkup.log"_qs),
        Int(u"Format"_qs, &R::Format, 0),
        Str(u"Compres"_qs, &R::Compres, QString()),
        Str(u"Encoding"_qs, &R::Encoding, QString()),
        Str(u"RoleName"_qs, &R::RoleName, QString()),
        Bool(u"PreData"_qs, &R::PreData, false),
        Bool(u"SecData"_qs, &R::SecData, false),
        Bool(u"PostData"_qs, &R::PostData, false),
        Bool(u"Data"_qs, &R::Data, false),
        Bool(u"Schema"_qs, &R::Schema, false),
        Bool(u"Blobs"_qs, &R::Blobs, false),
        Bool(u"Owner"_qs, &R::Owner, false),
        Bool(u"Tablespaces"_qs, &R::Tablespaces, false),
        Bool(u"UnlogTbl"_qs, &R::UnlogTbl, false),
        Bool(u"Securitylbl"_qs, &R::Securitylbl, false),
        Bool(u"CreateDataBase"_qs, &R::CreateDataBase, false),
        Bool(u"DropDataBase"_qs, &R::DropDataBase, false),
        Bool(u"ColumnInserts"_qs, &R::ColumnInserts, false),
        Bool(u"Inserts"_qs, &R::Inserts, false),
        Bool(u"Trigger"_qs, &R::Trigger, false),
        Bool(u"DollarQuoting"_qs, &R::DollarQuoting, false),
        Bool(u"Authorization"_qs, &R::Authorization, false),
        Bool(u"Oid"_qs, &R::Oid, false),
        Bool(u"Quote"_qs, &R::Quote, false),
        Bool(u"Serializable"_qs, &R::Serializable, false),
        Str(u"TimeOutMil"_qs, &R::TimeOutMil, QString()),
        Bool(u"Ifexists"_qs, &R::Ifexists, false),
    };
}

// The default dump file is the same path as in ExpTable, while the log file has a name of its own.
// Change the two dump defaults together if export and import are to keep pointing at one file.
TSettingTable<TImpOption> ImpTable() {
    using R = TImpOption;
    return {
        Str(u"FileName"_qs, &R::ImpFile, GlobalDocumentDir + u"bkupdat.dmp"_qs),
        Str(u"UserID"_qs, &R::UserID, QString()),
        Int(u"Format"_qs, &R::Format, 0),
        Int(u"Mode"_qs, &R::Mode, 0),
        Str(u"JobNo"_qs, &R::JobNo, QString()),
        Str(u"RoleName"_qs, &R::RoleName, QString()),
        Bool(u"PreData"_qs, &R::PreData, false),
        Bool(u"SecData"_qs, &R::SecData, false),
        Bool(u"PostData"_qs, &R::PostData, false),
        Bool(u"Data"_qs, &R::Data, false),
        Bool(u"Schema"_qs, &R::Schema, false),
        Bool(u"Owner"_qs, &R::Owner, false),
        Bool(u"Grants"_qs, &R::Grants, false),
        Bool(u"Tablespaces"_qs, &R::Tablespaces, false),
        Bool(u"Securitylbl"_qs, &R::Securitylbl, false),
        Bool(u"CreateDataBase"_qs, &R::CreateDataBase, false),
        Bool(u"Clean"_qs, &R::Clean, false),
        Bool(u"Transaction"_qs, &R::Transaction, false),
        Bool(u"Trigger"_qs, &R::Trigger, false),
        Bool(u"NoData"_qs, &R::NoData, false),
        Bool(u"Authorization"_qs, &R::Authorization, false),
        Bool(u"Error"_qs, &R::Error, false),
        Str(u"ImpPgm"_qs, &R::ImpPgm, QString()),
        Str(u"LogFile"_qs, &R::LogFile, GlobalDocumentDir + u"psql_res.log"_qs),
        Str(u"SchemaList"_qs, &R::SchemaList, QString()),
        Str(u"TableList"_qs, &R::TableList, QString()),
        Bool(u"Ifexists"_qs, &R::Ifexists, false),
    };
}

// Here the default file names carry no folder, unlike in ExpTable: the directory objects for the
// dump and the log are values of their own. The password is absent from the rows, since
// ExpdpPasswords handles it.
TSettingTable<TExpdpOption> ExpdpTable() {
    using R = TExpdpOption;
    return {
        Str(u"ExpdpDirObj"_qs, &R::ExpdpDirObj, QString()),
        Str(u"FileName"_qs, &R::ExpdpFile, u"EXPDPDAT.DMP"_qs),
        Str(u"UserID"_qs, &R::UserID, QString()),
        Bool(u"Grants"_qs, &R::Grants, true),
        Bool(u"Indexes"_qs, &R::Indexes, true),
        Bool(u"Rows"_qs, &R::Rows, true),
        Bool(u"Constraints"_qs, &R::Constraints, true),
        Str(u"ExpPgm"_qs, &R::ExpPgm, QString()),
        Bool(u"Background"_qs, &R::Background, false),
        Str(u"ExpdpLogDirObj"_qs, &R::ExpdpLogDirObj, QString()),
        Str(u"LogFile"_qs, &R::LogFile, u"EXPDP.LOG"_qs),
    };
}

// The default dump name matches the one in ExpdpTable, so keep the two in step. As there,
// directory objects are separate values, and the password is left to ImpdpPasswords.
TSettingTable<TImpdpOption> ImpdpTable() {
    using R = TImpdpOption;
    return {
        Str(u"ImpdpDirObj"_qs, &R::ImpdpDirObj, QString()),
        Str(u"FileName"_qs, &R::ImpFile, u"EXPDPDAT.DMP"_qs),
        Str(u"UserID"_qs, &R::UserID, QString()),
        Bool(u"Grants"_qs, &R::Grants, true),
        Bool(u"Indexes"_qs, &R::Indexes, true),
        Bool(u"Rows"_qs, &R::Rows, true),
        Bool(u"Constraints"_qs, &R::Constraints, true),
        Str(u"ImpdpInfoDirObj"_qs, &R::ImpdpInfoDirObj, QString()),
        Str(u"IndexFile"_qs, &R::IndexFile, QString()),
        Bool(u"Ignore"_qs, &R::Ignore, false),
        Int(u"IgnoreItem"_qs, &R::IgnoreItem, 0),
        Bool(u"Destroy"_qs, &R::Destroy, false),
        Str(u"ImpPgm"_qs, &R::ImpPgm, QString()),
        Bool(u"Background"_qs, &R::Background, false),
        Str(u"ImpdpLogDirObj"_qs, &R::ImpdpLogDirObj, QString()),
        Str(u"LogFile"_qs, &R::LogFile, u"IMPDP.LOG"_qs),
        Str(u"UserList"_qs, &R::UserList, QString()),
        Str(u"TableList"_qs, &R::TableList, QString()),
    };
}

// Both directions share one subkey, so the suffixes To and From keep values such as Format and
// Delimiter apart. The defaults are not symmetric: OidTo starts off and OidFrom starts on.
TSettingTable<TLoadOption> LoadTable() {
    using R = TLoadOption;
    return {
        Str(u"SaveDir"_qs, &R::SaveDir, GlobalDocumentDir),
        Str(u"DataFile"_qs, &R::DataFile, QString()),
        Int(u"Output"_qs, &R::Output, 0),
        Int(u"FormatTo"_qs, &R::FormatTo, 0),
        Str(u"EncodingTo"_qs, &R::EncodingTo, QString()),
        Str(u"DelimiterTo"_qs, &R::DelimiterTo, QString()),
        Str(u"NullTo"_qs, &R::NullTo, QString()),
        Bool(u"OidTo"_qs, &R::OidTo, false),
        Bool(u"HeaderTo"_qs, &R::HeaderTo, true),
        Bool(u"ForceQuote"_qs, &R::ForceQuote, true),
        Str(u"QuoteTo"_qs, &R::QuoteTo, QString()),
        Str(u"EscapeTo"_qs, &R::EscapeTo, QString()),
        Int(u"Input"_qs, &R::Input, 0),
        Int(u"FormatFrom"_qs, &R::FormatFrom, 0),
        Str(u"EncodingFrom"_qs, &R::EncodingFrom, QString()),
        Str(u"DelimiterFrom"_qs, &R::DelimiterFrom, QString()),
        Str(u"NullFrom"_qs, &R::NullFrom, QString()),
        Bool(u"OidFrom"_qs, &R::OidFrom, true),
        Bool(u"HeaderFrom"_qs, &R::HeaderFrom, true),
        Bool(u"ForceNotNull"_qs, &R::ForceNotNull, true),
        Str(u"QuoteFrom"_qs, &R::QuoteFrom, QString()),
        Str(u"EscapeFrom"_qs, &R::EscapeFrom, QString()),
    };
}

// Only REPORT has a default that is not empty; it is a file name appended directly to
// GlobalDocumentDir.
TSettingTable<TStatsOption> StatsTable() {
    using R = TStatsOption;
    return {
        Str(u"STATSPACK"_qs, &R::StatsPack, QString()),
        Str(u"REPORT"_qs, &R::Report, GlobalDocumentDir + u"REPORT.LST"_qs),
        Str(u"PURGE"_qs, &R::Purge, QString()),
        Str(u"TRUNCATE"_qs, &R::Truncate, QString()),
    };
}

// Explan is the stored name of the ExplainPlan field and has to keep that spelling to find saved
// values. The default of TrcPgm adds its own leading slash, so GlobalOracleHome is expected
// without one at its end, the reverse of GlobalDocumentDir. The plan user is a row here, but its
// password comes from TrcPasswords.
TSettingTable<TTrcOption> TrcTable() {
    using R = TTrcOption;
    return {
        Lines(u"Path"_qs, &R::Path),
        Bool(u"TKPROF"_qs, &R::TKProf, false),
        Bool(u"Explan"_qs, &R::ExplainPlan, true),
        Str(u"PlanUser"_qs, &R::PlanUserID, QString()),
        Str(u"PlanTable"_qs, &R::PlanTable, QString()),
        Bool(u"Aggregate"_qs, &R::Aggregate, true),
        Bool(u"Sys"_qs, &R::Sys, false),
        Str(u"Sort"_qs, &R::Sort, QString()),
        Str(u"Print"_qs, &R::Print, QString()),
        Str(u"TrcPgm"_qs, &R::TrcPgm, GlobalOracleHome + u"/BIN/TKPROF.EXE"_qs),
    };
}

// All four switches start on. The spelling Equrl is part of the stored names as well as of the
// fields.
TSettingTable<TCompOption> CompTable() {
    using R = TCompOption;
    return {
        Bool(u"Equrl"_qs, &R::Equrl, true),
        Bool(u"NotEqurl"_qs, &R::NotEqurl, true),
        Bool(u"Only1"_qs, &R::Only1, true),
        Bool(u"Only2"_qs, &R::Only2, true),
    };
}

// Each setting is stored as a plain number, and most start at 0; Indent starts at 4 and ItemTrans
// at 2.
TSettingTable<TFormatOption> FormatTable() {
    using R = TFormatOption;
    return {
        Int(u"Indent"_qs, &R::Indent, 4),         Int(u"ItemReturn"_qs, &R::ItemReturn, 0),
        Int(u"ReservePos"_qs, &R::ReservePos, 0), Int(u"CommaPos"_qs, &R::CommaPos, 0),
        Int(u"AndPos"_qs, &R::AndPos, 0),         Int(u"ReserveTrans"_qs, &R::ReserveTrans, 0),
        Int(u"ItemTrans"_qs, &R::ItemTrans, 2),
    };
}

// The password of this user is not a row; DBTestPasswords describes it, with a rule that the other
// passwords do not have.
TSettingTable<TDBTestOption> DBTestTable() {
    using R = TDBTestOption;
    return {
        Int(u"Session"_qs, &R::Session, 10),
        Int(u"SpanTime"_qs, &R::SpanTime, 0),
        Str(u"UserId"_qs, &R::UserId, QString()),
        Bool(u"Error"_qs, &R::Error, true),
    };
}

// A table with a single row still goes through the same LoadKey and SaveKey as the others; a
// further field of this record needs only a row here.
TSettingTable<TkxDB> DBTable() {
    using R = TkxDB;
    return {
        Str(u"AutoConfPath"_qs, &R::AutoConfPath, QString()),
    };
}

// The last-save time and the alert paths are plain globals: a one-field record stands in.
struct TPerformValues {
    // Copied from and to GlobalLastAutoSave around each load and save; nothing else keeps this
    // record.
    QDateTime LastAutoSave;
};
struct TLockValues {
    // Copied from and to GlobalAlertPaths in the same way.
    QStringList AlertPath;
};

// The default is the time that the number 0 converts to, made with the registry's own conversion,
// and not an invalid QDateTime.
TSettingTable<TPerformValues> PerformTable() {
    return {DateTime(u"LastAutoSave"_qs, &TPerformValues::LastAutoSave, RegDoubleToDateTime(0))};
}

// A list row takes no default, as in ScriptTable and TrcTable.
TSettingTable<TLockValues> LockTable() {
    return {Lines(u"AlertPath"_qs, &TLockValues::AlertPath)};
}

// A password value of a subkey.
struct TPasswordValue {
    // The value name inside the subkey that is open at the time, so the same name, Pass, can serve
    // two subkeys.
    QString Name;
    // Points into one of the global records and is not owned. Those records live as long as the
    // program, so the pointer stays valid; a pointer to a field of a local record would not.
    QString* Field;
    // Handed to TKeptPasswords::Load only; saving takes no such flag.
    bool PlainWhenShort;
};

// One subkey's step: its table, and the passwords it keeps.
template <typename R>
void LoadKey(TkxRegistry& Reg, const QString& SubKey, const TSettingTable<R>& Table, R& Rec,
             TKeptPasswords* Passwords = nullptr, const QList<TPasswordValue>& PasswordValues = {}) {
    // R is deduced from the table and from the record, so pairing a table with the wrong record
    // does not compile. No such check covers the passwords: their pointers lead to fixed global
    // fields, not into Rec, so loading a different record would still write its password into the
    // global one.
    Reg.OpenKey(SettingsKeyPath(SubKey), true);
    ReadSettings(Reg, Table, Rec);
    // Null for a subkey without passwords. The reads must come before CloseKey, because the names
    // are relative to the subkey opened above.
    if (Passwords)
        for (const TPasswordValue& p : PasswordValues)
            *p.Field = Passwords->Load(Reg, p.Name, p.PlainWhenShort);
    Reg.CloseKey();
}

// The counterpart of LoadKey, with the same table and password list. Rec is const here, which is
// why SaveFeatureOptions may pass temporary records, while loading needs a named record to fill.
template <typename R>
void SaveKey(TkxRegistry& Reg, const QString& SubKey, const TSettingTable<R>& Table, const R& Rec,
             TKeptPasswords* Passwords = nullptr, const QList<TPasswordValue>& PasswordValues = {}) {
    Reg.OpenKey(SettingsKeyPath(SubKey), true);  // when it fails, the first write raises
    WriteSettings(Reg, Table, Rec);
    // The password is read through the pointer at this moment, so it is the current global value
    // that gets stored.
    if (Passwords)
        for (const TPasswordValue& p : PasswordValues) Passwords->Save(Reg, p.Name, *p.Field);
    // Leaves the registry object free for the next subkey, which is opened by its own full path.
    Reg.CloseKey();
}

// Pass exists under EXPORT_DP and IMPORT_DP alike, each with its own record; take care to hand
// LoadKey the list that belongs to its subkey.
QList<TPasswordValue> ExpdpPasswords() {
    return {{u"Pass"_qs, &GlobalExpdpOption.Pass, false}};
}
QList<TPasswordValue> ImpdpPasswords() {
    return {{u"Pass"_qs, &GlobalImpdpOption.Pass, false}};
}
// The stored name is PlanPass, next to the PlanUser row of TrcTable.
QList<TPasswordValue> TrcPasswords() {
    return {{u"PlanPass"_qs, &GlobalTrcOption.PlanPass, false}};
}
// DBTEST kept plain passwords once: a value shorter than the stored form is one of those.
QList<TPasswordValue> DBTestPasswords() {
    // The only entry with the flag on.
    return {{u"Password"_qs, &GlobalDBTestOption.Password, true}};
}

}  // namespace

// Takes no TKeptPasswords, since the print options hold no password. They are also not part of
// LoadFeatureOptions, so a caller who wants all settings has to call both.
void LoadPrintOptions(TkxRegistry& Reg) {
    LoadKey(Reg, u"PRINTOPTION"_qs, PrintTable(), GlobalPrintOption);
}

// Uses the same subkey and table as LoadPrintOptions; the two must stay alike for a saved value to
// be found again.
void SavePrintOptions(TkxRegistry& Reg) {
    SaveKey(Reg, u"PRINTOPTION"_qs, PrintTable(), GlobalPrintOption);
}

// Handles the subkeys one after another, each opened and closed within its own LoadKey call.
// GlobalDocumentDir and GlobalOracleHome have to be set beforehand, because the tables take their
// default paths from them during these calls. A new record needs its line here and in
// SaveFeatureOptions, with the same subkey, table and password list.
void LoadFeatureOptions(TkxRegistry& Reg, TKeptPasswords& Passwords) {
    LoadKey(Reg, u"TEXTOUT"_qs, ScriptTable(), GlobalScriptOption);
    LoadKey(Reg, u"EXPORT"_qs, ExpTable(), GlobalExpOption);
    LoadKey(Reg, u"IMPORT"_qs, ImpTable(), GlobalImpOption);
    LoadKey(Reg, u"EXPORT_DP"_qs, ExpdpTable(), GlobalExpdpOption, &Passwords, ExpdpPasswords());
    LoadKey(Reg, u"IMPORT_DP"_qs, ImpdpTable(), GlobalImpdpOption, &Passwords, ImpdpPasswords());
    LoadKey(Reg, u"LOADER"_qs, LoadTable(), GlobalLoadOption);
    LoadKey(Reg, u"STATSPACK"_qs, StatsTable(), GlobalStatsOption);
    LoadKey(Reg, u"TRACE"_qs, TrcTable(), GlobalTrcOption, &Passwords, TrcPasswords());
    LoadKey(Reg, u"COMP"_qs, CompTable(), GlobalCompOption);
    // The value is loaded into a local record first and then copied out, so GlobalLastAutoSave
    // changes only after LoadKey has returned.
    TPerformValues perform;
    LoadKey(Reg, u"PERFORM"_qs, PerformTable(), perform);
    GlobalLastAutoSave = perform.LastAutoSave;
    // Same detour for the alert paths, whose global variable is replaced as a whole, not added to.
    TLockValues lock;
    LoadKey(Reg, u"LOCK"_qs, LockTable(), lock);
    GlobalAlertPaths = lock.AlertPath;
    LoadKey(Reg, u"FORMAT"_qs, FormatTable(), GlobalFormatOption);
    // The user name and the other rows come from the table, the password from the list; both end
    // up in GlobalDBTestOption.
    LoadKey(Reg, u"DBTEST"_qs, DBTestTable(), GlobalDBTestOption, &Passwords, DBTestPasswords());
    LoadKey(Reg, u"DB"_qs, DBTable(), GlobalDB);
}

// Goes through the same subkeys in the same order as LoadFeatureOptions. Each record is written
// whole, so call it only after a load has filled the globals; otherwise values not yet read would
// replace the stored ones.
void SaveFeatureOptions(TkxRegistry& Reg, TKeptPasswords& Passwords) {
    SaveKey(Reg, u"TEXTOUT"_qs, ScriptTable(), GlobalScriptOption);
    SaveKey(Reg, u"EXPORT"_qs, ExpTable(), GlobalExpOption);
    SaveKey(Reg, u"IMPORT"_qs, ImpTable(), GlobalImpOption);
    SaveKey(Reg, u"EXPORT_DP"_qs, ExpdpTable(), GlobalExpdpOption, &Passwords, ExpdpPasswords());
    SaveKey(Reg, u"IMPORT_DP"_qs, ImpdpTable(), GlobalImpdpOption, &Passwords, ImpdpPasswords());
    SaveKey(Reg, u"LOADER"_qs, LoadTable(), GlobalLoadOption);
    SaveKey(Reg, u"STATSPACK"_qs, StatsTable(), GlobalStatsOption);
    SaveKey(Reg, u"TRACE"_qs, TrcTable(), GlobalTrcOption, &Passwords, TrcPasswords());
    SaveKey(Reg, u"COMP"_qs, CompTable(), GlobalCompOption);
    // Wraps the plain global in a temporary record, which lives until the call ends. The braces
    // fill fields by position, so a field added in front of LastAutoSave would take its value.
    SaveKey(Reg, u"PERFORM"_qs, PerformTable(), TPerformValues{GlobalLastAutoSave});
    SaveKey(Reg, u"LOCK"_qs, LockTable(), TLockValues{GlobalAlertPaths});
    SaveKey(Reg, u"FORMAT"_qs, FormatTable(), GlobalFormatOption);
    // The list is the one used for loading, but its flag for short plain values plays no part
    // here.
    SaveKey(Reg, u"DBTEST"_qs, DBTestTable(), GlobalDBTestOption, &Passwords, DBTestPasswords());
    SaveKey(Reg, u"DB"_qs, DBTable(), GlobalDB);
}
