#pragma once
// The program's general settings: one record, GlobalOption, read by every subsystem. The
// fields hold zero values until LoadOptions; the option dialogs change them in memory only,
// and SaveOptions writes them back when the main window closes.

#include <QString>
#include <QStringList>

class TkxRegistry;
class TRegStore;

// The tab a definition window opens on; the ordinal is what is stored.
enum TOpenMode { omDefine, omSource, omData, omCross, omGrant };

enum TPerformMode { pmSave, pmNone };

struct TkxOption {
    int TreeSort = 0;
    int TreeDisp = 0;
    bool ShowLevel0 = false;
    bool ShowLevel1 = false;
    bool ShowTable = false;
    bool ShowIndex = false;
    bool ShowView = false;
    bool ShowFunc = false;
    bool ShowType = false;
    bool ShowTrigger = false;
    bool ShowRule = false;
    bool ShowSeq = false;
    bool ShowConst = false;
    bool ShowMView = false;
    bool ShowAgrg = false;
    bool ShowProc = false;
    bool ShowPack = false;
    bool ShowSynonym = false;
    bool ShowDBLink = false;
    TOpenMode OpenMode = omDefine;
    bool UserFirst = false;
    bool TreeData = false;
    bool Progress = false;
    bool RowSelect = false;
    bool DelErr = false;
    bool Find = false;
    bool FindAuto = false;
    bool DefaultAutoQuote = false;
    bool ShowDDL = false;
    bool CloseDDL = false;
    bool BackupData = false;
    bool PurgeTable = false;
    bool ShowStorageSource = false;
    bool ShowColumnSource = false;
    bool SaveBeforeSrc = false;
    bool SaveBeforeSrcDialog = false;
    bool SaveBeforeSrcRenum = false;
    bool SaveBeforeSrcHead = false;
    QString SaveBeforeSrcDir;
    bool SaveAfterSrc = false;
    bool SaveAfterSrcDialog = false;
    bool SaveAfterSrcRenum = false;
    bool SaveAfterSrcHead = false;
    QString SaveAfterSrcDir;
    int DataFontSize = 0;
    QString DataFontName;
    int DataShowMode = 0;
    int DataColWidthV = 0;
    int DataColWidthH = 0;
    bool ShowWhereGrid = false;
    bool WhereAutoQuote = false;
    int DefTopRecord = 0;
    int TestRecord = 0;
    QString DateFormat;
    QString TimeFormat;
    QString TimeOracle;  // TimeFormat in the server's to_char notation (TimeFormatToOracle)
    int NLSDateFormat = 0;
    bool AddStripe = false;
    int SQLBuf = 0;
    bool UsePartial = false;
    int DiagramFontSize = 0;
    QString DiagramFontName;
    int GridFontSize = 0;
    QString GridFontName;
    bool PasteHeader = false;
    int PasteColumn = 0;
    bool PasteDialog = false;
    QString FileDir;
    QString ExcelDir;
    QString ScrExecDir;
    QString ExcelSheet;
    QString ExcelForm;
    int ExcelTop = 0;
    int ExcelLeft = 0;
    QString ExcelFormMatrix;
    int ExcelMatrixRow = 0;
    int ExcelMatrixCol = 0;
    bool ExcelHeader = false;
    int ExcelMode = 0;
    bool ExcelRefresh = false;
    bool ExcelDialog = false;
    int CSVLineBreak = 0;
    int CSVQuotation = 0;
    bool CSVRefresh = false;
    bool CSVHeader = false;
    QString CSVDir;
    int CrossLevel = 0;
    int DataGenCommit = 0;
    int OutputBuf = 0;
    QString PlanTable;
    QString PlanTableID;
    QString OracleHome;
    QString SQLPlus;
    QString SQLPlusOP;
    bool UpdateToCommit = false;
    bool UpdateMode = false;
    bool ScriptErrStop = false;
    bool ScriptCompDel = false;
    bool UseLowerName = false;  // stored as UserUpperName: upper-case object names are allowed
    bool DebugDialog = false;
    bool DebugCompile = false;
    bool CodeAssist = false;
    QString TempDir;  // ends in "/"
    TPerformMode PerformMode = pmSave;
    int PerformDay = 0;
    bool PerformDialog = false;
    QString ExcelExt;           // read, never written
    bool CLOB_TO_CHAR = false;  // read, never written
    QString CharacterSet;       // read, never written
    int Encoding = 0;           // text files: 0 CP932, 1 UTF-7, 2 UTF-8, 3 UTF-16LE, 4 UTF-16BE
    bool flgCallFromTbl = false;
    QString NLS_LANG;
    QStringList AlertLogPas;
    int IdxRebuild = 0;
    int SleepTime = 0;
    int KeepAliveInterval = 0;
    int RetryCnt = 0;
    bool CheckInternet = false;
};

extern TkxOption GlobalOption;

// TimeFormat (the program's time notation) in the server's to_char notation: "h"/"hh" give
// "hh24", "mm"/"n"/"nn" give "mi", a lone "s" gives "ss", letters in any case; the rest stays.
QString TimeFormatToOracle(const QString& TimeFormat);

// The settings path of the main key, "\Software\Maravel\KXP24", or of its subkey SubKey.
QString SettingsKeyPath(const QString& SubKey = QString());

// Reads every option record, the key words, the editor properties (when the main window
// exists) and the code-assist settings; missing or unreadable values give their defaults.
// Never fails. Store: the user store to work on (tests); null means the process's own,
// through GlobalRegistry (which is on that store).
void LoadOptions(TRegStore* Store = nullptr);
// Writes them back in one batch of the store: one locked merge and one atomic file write.
// When the file cannot be written, ERegistryException is raised, the file stays as it was and
// the store takes the batch back (the records keep their values for the next save). Passwords go to the keyring (TKeptPasswords).
void SaveOptions(TRegStore* Store = nullptr);
