#pragma once
// The option records of the tool windows, one program-wide instance and one subkey of
// \Software\Maravel\KXP24 each. LoadOptions fills them and SaveOptions writes them back; the
// windows read them when they open and put their user's last choices into them.
//
// Passwords kept by these records live in the desktop keyring (TKeptPasswords), never in the
// settings store.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class TkxRegistry;

enum TPrinterOrientation { poPortrait, poLandscape };

// PRINTOPTION: printing of definitions and sources.
struct TkxPrintOption {
    TPrinterOrientation Orientation = poPortrait;
    int MMLeftMargin = 0;
    int MMTopMargin = 0;
    int MMRightMargin = 0;
    int MMBottomMargin = 0;
    QString FontName;
    int FontSize = 0;
};

// TEXTOUT: output of object scripts to files.
struct TScriptOption {
    bool OneScript = false;
    bool Dir = false;  // stored as SubDir: a subfolder per object kind
    bool SameName = false;
    QString Path;  // output folder
    QStringList NameTable;
    int Owner = 0;  // stored as Schema: 0 always, 1 when it differs from the owner, 2 never
    bool Index = false;
    bool Insert = false;
    int InsertMode = 0;
    bool Storage = false;
    bool ViewCol = false;
    bool Grant = false;
    int GrantMode = 0;
    bool NullLine = false;
};

// EXPORT: the dump window. Pass, BufSize, RecSize, Indexes, Rows, Constraints, Compress,
// IncType, Records, Consistent and Statics are not stored.
struct TExpOption {
    QString ExpFile;  // stored as FileName
    QString UserID;
    QString Pass;
    int BufSize = 0;
    int RecSize = 0;
    bool Grants = false;
    bool Indexes = false;
    bool Rows = false;
    bool Constraints = false;
    bool Compress = false;
    int IncType = 0;
    bool Records = false;
    bool Consistent = false;
    int Statics = 0;
    QString ExpPgm;
    bool Background = false;
    QString LogFile;
    int Format = 0;
    QString Compres;
    QString Encoding;
    QString RoleName;
    bool PreData = false;
    bool SecData = false;
    bool PostData = false;
    bool Data = false;
    bool Schema = false;
    bool Blobs = false;
    bool Owner = false;
    bool Tablespaces = false;
    bool UnlogTbl = false;
    bool Securitylbl = false;
    bool CreateDataBase = false;
    bool DropDataBase = false;
    bool ColumnInserts = false;
    bool Inserts = false;
    bool Trigger = false;
    bool DollarQuoting = false;
    bool Authorization = false;
    bool Oid = false;
    bool Quote = false;
    bool Serializable = false;
    QString TimeOutMil;
    bool Ifexists = false;
};

// IMPORT: the restore window.
struct TImpOption {
    QString ImpFile;  // stored as FileName
    QString UserID;
    int Format = 0;
    int Mode = 0;
    QString JobNo;
    QString RoleName;
    bool PreData = false;
    bool SecData = false;
    bool PostData = false;
    bool Data = false;
    bool Schema = false;
    bool Owner = false;
    bool Grants = false;
    bool Tablespaces = false;
    bool Securitylbl = false;
    bool CreateDataBase = false;
    bool Clean = false;
    bool Transaction = false;
    bool Trigger = false;
    bool NoData = false;
    bool Authorization = false;
    bool Error = false;
    QString ImpPgm;
    QString LogFile;
    QString SchemaList;  // one a line
    QString TableList;   // one a line
    bool Ifexists = false;
};

// EXPORT_DP: the data-pump export window.
struct TExpdpOption {
    QString ExpdpDirObj;
    QString ExpdpFile;  // stored as FileName
    QString UserID;
    QString Pass;  // kept in the keyring
    bool Grants = false;
    bool Indexes = false;
    bool Rows = false;
    bool Constraints = false;
    QString ExpPgm;
    bool Background = false;
    QString ExpdpLogDirObj;
    QString LogFile;
};

// IMPORT_DP: the data-pump import window.
struct TImpdpOption {
    QString ImpdpDirObj;
    QString ImpFile;  // stored as FileName
    QString UserID;
    QString Pass;  // kept in the keyring
    bool Grants = false;
    bool Indexes = false;
    bool Rows = false;
    bool Constraints = false;
    QString ImpdpInfoDirObj;
    QString IndexFile;
    bool Ignore = false;
    int IgnoreItem = 0;
    bool Destroy = false;
    QString ImpPgm;
    bool Background = false;
    QString ImpdpLogDirObj;
    QString LogFile;
    QString UserList;
    QString TableList;
};

// LOADER: the COPY load and unload window ("To": unloading, "From": loading).
struct TLoadOption {
    QString SaveDir;
    QString DataFile;
    int Output = 0;
    int FormatTo = 0;
    QString EncodingTo;
    QString DelimiterTo;
    QString NullTo;
    bool OidTo = false;
    bool HeaderTo = false;
    bool ForceQuote = false;
    QString QuoteTo;
    QString EscapeTo;
    int Input = 0;
    int FormatFrom = 0;
    QString EncodingFrom;
    QString DelimiterFrom;
    QString NullFrom;
    bool OidFrom = false;
    bool HeaderFrom = false;
    bool ForceNotNull = false;
    QString QuoteFrom;
    QString EscapeFrom;
};

// STATSPACK: carried, no feature uses it.
struct TStatsOption {
    QString StatsPack;
    QString Report;
    QString Purge;
    QString Truncate;
};

// TRACE: carried, no feature uses it.
struct TTrcOption {
    QStringList Path;
    bool TKProf = false;
    bool ExplainPlan = false;  // stored as Explan
    QString PlanUserID;        // stored as PlanUser
    QString PlanPass;          // kept in the keyring
    QString PlanTable;
    bool Aggregate = false;
    bool Sys = false;
    QString Sort;
    QString Print;
    QString TrcPgm;
};

// COMP: the rows the object compare tool shows.
struct TCompOption {
    bool Equrl = false;
    bool NotEqurl = false;
    bool Only1 = false;
    bool Only2 = false;
};

// FORMAT: the SQL formatter's layout.
struct TFormatOption {
    int Indent = 0;
    int ItemReturn = 0;
    int ReservePos = 0;
    int CommaPos = 0;
    int AndPos = 0;
    int ReserveTrans = 0;
    int ItemTrans = 0;
};

// DBTEST: the load-test window.
struct TDBTestOption {
    int Session = 0;
    int SpanTime = 0;
    QString UserId;
    QString Password;  // kept in the keyring
    bool Error = false;
};

// DB: carried.
struct TkxDB {
    QString AutoConfPath;
};

extern TkxPrintOption GlobalPrintOption;
extern TScriptOption GlobalScriptOption;
extern TExpOption GlobalExpOption;
extern TImpOption GlobalImpOption;
extern TExpdpOption GlobalExpdpOption;
extern TImpdpOption GlobalImpdpOption;
extern TLoadOption GlobalLoadOption;
extern TStatsOption GlobalStatsOption;
extern TTrcOption GlobalTrcOption;
extern TCompOption GlobalCompOption;
extern QDateTime GlobalLastAutoSave;  // PERFORM: the performance window's last automatic save
extern TFormatOption GlobalFormatOption;
extern TDBTestOption GlobalDBTestOption;
extern TkxDB GlobalDB;
// (LOCK holds GlobalAlertPaths, declared with the core's lists.)

// The steps of LoadOptions and SaveOptions on their subkeys: PRINTOPTION alone, then TEXTOUT,
// EXPORT, IMPORT, EXPORT_DP, IMPORT_DP, LOADER, STATSPACK, TRACE, COMP, PERFORM, LOCK,
// FORMAT, DBTEST and DB in this order. Each opens its key by absolute path (created when
// missing) and closes it. Reads never fail; a refused write raises ERegistryException.
class TKeptPasswords;
void LoadPrintOptions(TkxRegistry& Reg);
void SavePrintOptions(TkxRegistry& Reg);
void LoadFeatureOptions(TkxRegistry& Reg, TKeptPasswords& Passwords);
void SaveFeatureOptions(TkxRegistry& Reg, TKeptPasswords& Passwords);

// Passwords that settings keep: in the keyring (service "kxp"), under the full settings path
// of their value ("\Software\Maravel\KXP24\DBTEST\Password"). One object serves one load or
// save of several passwords: once the keyring fails, it is not asked again by that object.
class TKeptPasswords {
public:
    // The password of value Name of Reg's open key: the keyring's entry; when there is none,
    // an old value of the store in the stored-password form (or, with PlainWhenShort, a value
    // shorter than 132 characters as it stands); otherwise empty. Never fails, never asks.
    QString Load(const TkxRegistry& Reg, const QString& Name, bool PlainWhenShort = false);
    // Keeps Password in the keyring (an empty one deletes the entry); once the keyring holds
    // it, the old store value Name is deleted. The store is never written. Without a keyring
    // nothing changes.
    void Save(TkxRegistry& Reg, const QString& Name, const QString& Password);
    // After a save: when a password could not be kept, tells the user once per run
    // "キーリングを利用できないため、パスワードは保存されません。".
    void TellIfNotKept();

    // Where the message goes; by default a warning message box over the main window.
    // Returns the previous receiver.
    using TNotice = std::function<void(const QString& Text)>;
    static TNotice SetNotice(TNotice Notice);

private:
    QString KeyOf(const TkxRegistry& Reg, const QString& Name) const;
    bool FUnavailable = false;
    bool FNotKept = false;
};
