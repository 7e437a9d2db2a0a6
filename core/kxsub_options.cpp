/*
 * Moves the program's settings between the global records and the user's registry store.
 * LoadOptions and SaveOptions each open a batch, run one step per group of settings on a shared
 * registry object, and commit once that object is gone. The main key is handled here through a
 * single table that serves both directions; the other groups have their own load and save
 * functions elsewhere. The two differ on failure: loading reports a failed write and carries on,
 * while saving lets the exception reach the caller.
 */
#include "core/kxsub_options.h"

#include <memory>

#include "core/kxmainintf.h"
#include "core/kxmemoprop.h"
#include "core/kxreg.h"
#include "core/kxsub.h"
#include "core/kxsub_editor.h"
#include "core/kxsub_records.h"
#include "core/kxsub_settingtable.h"
#include "platform/registry/registry.h"
#include "platform/registry/regstore.h"

TkxOption GlobalOption;

// The path starts with a backslash and never ends in one because of an empty SubKey: that case
// returns the root alone.
QString SettingsKeyPath(const QString& SubKey) {
    const QString root = u"\\Software\\Maravel\\KXP24"_qs;
    return SubKey.isEmpty() ? root : root + u'\\' + SubKey;
}

// Works through the format in runs of one letter, ignoring case. "HH:mm:ss" is read as HH, ":",
// mm, ":", ss and gives "hh24:mi:ss".
QString TimeFormatToOracle(const QString& TimeFormat) {
    QString result;
    const qsizetype n = TimeFormat.size();
    // The header has no increment: each branch advances i by the length it has consumed.
    for (qsizetype i = 0; i < n;) {
        // The half-day markers hold an "m" that is no minute.
        if (const QStringView rest = QStringView(TimeFormat).mid(i);
            rest.startsWith(u"am/pm", Qt::CaseInsensitive) || rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
            // The third character tells "am/pm" (5) from "ampm" (4). The marker is copied in its
            // own case; without this step its "m" would be taken for minutes and "am/pm" would
            // come out as "ami/pmi".
            const qsizetype length = rest.at(2) == u'/' ? 5 : 4;
            result += rest.left(length);
            i += length;
            continue;
        }
        // Lower case is for comparing only; text that is kept is copied from the original, so "SS"
        // stays "SS".
        const QChar c = TimeFormat.at(i).toLower();
        qsizetype run = 1;
        while (i + run < n && TimeFormat.at(i + run).toLower() == c) ++run;
        if (c == u'h' || c == u'n' || c == u'm') {
            // every pair and a lone letter is one hour or minute field
            const QString field = c == u'h' ? u"hh24"_qs : u"mi"_qs;
            // Rounds up to whole pairs: one or two letters give one field, three or four give two.
            for (qsizetype k = 0; k < (run + 1) / 2; ++k) result += field;
        } else if (c == u's' && run == 1) {
            result += u"ss"_qs;
        } else {
            result += TimeFormat.mid(i, run);
        }
        i += run;
    }
    return result;
}

namespace {

// The values of the main key. Fields without a row are never stored.
TSettingTable<TkxOption> OptionTable() {
    using R = TkxOption;
    using namespace settingrow;
    // These defaults are read each time the table is built, so both directories must be set before
    // the first LoadOptions. Names are appended to data without a separator, so it has to end in a
    // slash.
    const QString docs = GlobalDocumentDir;
    const QString data = GlobalDataDir;
    const QString font = u"ＭＳ ゴシック"_qs;
    // Each row ties a stored name to a field and its default. The stored name is what existing
    // settings are found by and often differs from the field, as with "TypeTable" and ShowTable,
    // so renaming one loses the user's value. The 5 of OpenMode is the number of TOpenMode values
    // and must grow with the enum. A trailing false marks the rows that are read but never
    // written.
    return {
        Int(u"TreeSort"_qs, &R::TreeSort, 0),
        Bool(u"ShowLevel0"_qs, &R::ShowLevel0, true),
        Bool(u"ShowLevel1"_qs, &R::ShowLevel1, true),
        Bool(u"TypeTable"_qs, &R::ShowTable, true),
        Bool(u"TypeIndex"_qs, &R::ShowIndex, true),
        Bool(u"TypeView"_qs, &R::ShowView, true),
        Bool(u"TypeFunc"_qs, &R::ShowFunc, true),
        Bool(u"TypeType"_qs, &R::ShowType, true),
        Bool(u"TypeTrigger"_qs, &R::ShowTrigger, true),
        Bool(u"TypeRule"_qs, &R::ShowRule, true),
        Bool(u"TypeSeq"_qs, &R::ShowSeq, true),
        Bool(u"TypeConst"_qs, &R::ShowConst, true),
        Bool(u"TypeMView"_qs, &R::ShowMView, true),
        Bool(u"TypeAgrg"_qs, &R::ShowAgrg, true),
        Bool(u"TypeProc"_qs, &R::ShowProc, true),
        Bool(u"TypePack"_qs, &R::ShowPack, true),
        Bool(u"TypeSynonym"_qs, &R::ShowSynonym, true),
        Bool(u"TypeDBLink"_qs, &R::ShowDBLink, true),
        Ordinal(u"OpenMode"_qs, &R::OpenMode, 5, omDefine),
        Bool(u"UserFirst"_qs, &R::UserFirst, false),
        Bool(u"TreeData"_qs, &R::TreeData, false),
        Bool(u"Progress"_qs, &R::Progress, true),
        Bool(u"RowSelect"_qs, &R::RowSelect, false),
        Bool(u"DelErr"_qs, &R::DelErr, false),
        Bool(u"Find"_qs, &R::Find, true),
        Bool(u"FindAuto"_qs, &R::FindAuto, true),
        Bool(u"DefaultAutoQuote"_qs, &R::DefaultAutoQuote, false),
        Bool(u"ShowDDL"_qs, &R::ShowDDL, false),
        Bool(u"CloseDDL"_qs, &R::CloseDDL, true),
        Bool(u"BackupData"_qs, &R::BackupData, true),
        Bool(u"ShowStorageSource"_qs, &R::ShowStorageSource, true),
        Bool(u"ShowColumnSource"_qs, &R::ShowColumnSource, true),
        Bool(u"SaveBeforeSource"_qs, &R::SaveBeforeSrc, false),
        Bool(u"SaveBeforeSrcDialog"_qs, &R::SaveBeforeSrcDialog, false),
        Bool(u"SaveBeforeSrcRenum"_qs, &R::SaveBeforeSrcRenum, false),
        Bool(u"SaveBeforeSrcHead"_qs, &R::SaveBeforeSrcHead, false),
        Str(u"SaveBeforeSrcDir"_qs, &R::SaveBeforeSrcDir, data),
        Bool(u"SaveAfterSource"_qs, &R::SaveAfterSrc, false),
        Bool(u"SaveAfterSrcDialog"_qs, &R::SaveAfterSrcDialog, false),
        Bool(u"SaveAfterSrcRenum"_qs, &R::SaveAfterSrcRenum, false),
        Bool(u"SaveAfterSrcHead"_qs, &R::SaveAfterSrcHead, false),
        Str(u"SaveAfterSrcDir"_qs, &R::SaveAfterSrcDir, data),
        Int(u"DataFontSize"_qs, &R::DataFontSize, 10),
        Str(u"DataFontName"_qs, &R::DataFontName, font),
        Int(u"DataShowMode"_qs, &R::DataShowMode, 0),
        Int(u"DataColWidthV"_qs, &R::DataColWidthV, 30),
        Int(u"DataColWidthH"_qs, &R::DataColWidthH, 20),
        Bool(u"ShowWhereGrid"_qs, &R::ShowWhereGrid, true),
        Bool(u"WhereAutoQuote"_qs, &R::WhereAutoQuote, true),
        Int(u"DefTopRecord"_qs, &R::DefTopRecord, 1000),
        Int(u"TestRecord"_qs, &R::TestRecord, 1000),
        Str(u"DateFormat"_qs, &R::DateFormat, u"yyyy/MM/dd"_qs),
        Str(u"TimeFormat"_qs, &R::TimeFormat, u"HH:mm:ss"_qs),
        Bool(u"AddStripe"_qs, &R::AddStripe, true),
        Int(u"SQLBuf"_qs, &R::SQLBuf, 200),
        Bool(u"UsePartial"_qs, &R::UsePartial, true),
        Int(u"DiagramFontSize"_qs, &R::DiagramFontSize, 9),
        Str(u"DiagramFontName"_qs, &R::DiagramFontName, font),
        Int(u"GridFontSize"_qs, &R::GridFontSize, 9),
        Str(u"GridFontName"_qs, &R::GridFontName, font),
        Bool(u"PasteHeader"_qs, &R::PasteHeader, true),
        Int(u"PasteColumn"_qs, &R::PasteColumn, 0),
        Bool(u"PasteDialog"_qs, &R::PasteDialog, false),
        Str(u"FileDir"_qs, &R::FileDir, docs),
        Str(u"ExcelDir"_qs, &R::ExcelDir, docs),
        Str(u"ScrExecDir"_qs, &R::ScrExecDir, QString()),
        Str(u"ExcelSheet"_qs, &R::ExcelSheet, QString()),
        Str(u"ExcelForm"_qs, &R::ExcelForm, QString()),
        Int(u"ExcelTop"_qs, &R::ExcelTop, 0),
        Int(u"ExcelLeft"_qs, &R::ExcelLeft, 0),
        Str(u"ExcelFormMatrix"_qs, &R::ExcelFormMatrix, data + u"xlsdef/kxmatrix.xlsx"_qs),
        Int(u"ExcelMatrixRow"_qs, &R::ExcelMatrixRow, 60),
        Int(u"ExcelMatrixCol"_qs, &R::ExcelMatrixCol, 30),
        Bool(u"ExcelHeader"_qs, &R::ExcelHeader, true),
        Int(u"ExcelMode"_qs, &R::ExcelMode, 0),
        Bool(u"ExcelRefresh"_qs, &R::ExcelRefresh, false),
        Bool(u"ExcelDialog"_qs, &R::ExcelDialog, false),
        Int(u"CSVLineBreak"_qs, &R::CSVLineBreak, 0),
        Int(u"CSVQuotation"_qs, &R::CSVQuotation, 0),
        Bool(u"CSVRefresh"_qs, &R::CSVRefresh, false),
        Bool(u"CSVHeader"_qs, &R::CSVHeader, true),
        Str(u"CSVDir"_qs, &R::CSVDir, docs),
        Int(u"CrossLevel"_qs, &R::CrossLevel, 3),
        Int(u"DataGenCommit"_qs, &R::DataGenCommit, 500),
        Bool(u"UpdateToCommit"_qs, &R::UpdateToCommit, true),
        Bool(u"UpdateMode"_qs, &R::UpdateMode, true),
        Bool(u"ScriptErrStop"_qs, &R::ScriptErrStop, false),
        Bool(u"ScriptCompDel"_qs, &R::ScriptCompDel, false),
        Bool(u"UserUpperName"_qs, &R::UseLowerName, true),
        Bool(u"CodeAssist"_qs, &R::CodeAssist, true),
        Str(u"TempDir"_qs, &R::TempDir, data + u"temp/"_qs),
        Str(u"ExcelExt"_qs, &R::ExcelExt, QString(), false),
        Bool(u"CLOB_TO_CHAR"_qs, &R::CLOB_TO_CHAR, false, false),
        Str(u"CharacterSet"_qs, &R::CharacterSet, u"UTF8"_qs, false),
        Int(u"Encoding"_qs, &R::Encoding, 2),
        Str(u"NLS_LANG"_qs, &R::NLS_LANG, QString()),
        Lines(u"AlertLogPas"_qs, &R::AlertLogPas),
        Int(u"IdxRebuild"_qs, &R::IdxRebuild, 20),
        Int(u"SleepTime"_qs, &R::SleepTime, 50),
        Int(u"KeepAliveInterval"_qs, &R::KeepAliveInterval, 0),
        Int(u"RetryCnt"_qs, &R::RetryCnt, 100),
        Bool(u"CheckInternet"_qs, &R::CheckInternet, true),

    };
}

// The registry the steps run on: GlobalRegistry for the process's store, else one of its own.
class TOptionsRegistry {
public:
    explicit TOptionsRegistry(TRegStore* Store) {
        // A given store gets a registry object of its own, so work on it does not go through
        // GlobalRegistry. The same branch serves a null Store while GlobalRegistry does not exist
        // yet.
        if (Store || !GlobalRegistry) {
            FOwn = std::make_unique<TkxRegistry>(Store);
            FReg = FOwn.get();
        } else {
            FReg = GlobalRegistry;
        }
        // Also applied to the borrowed GlobalRegistry, and not put back afterwards.
        FReg->SetRootKey(HKEY_CURRENT_USER);
    }
    TkxRegistry& operator*() const { return *FReg; }

private:
    // Empty when GlobalRegistry is borrowed, so the destructor frees only what this object
    // created.
    std::unique_ptr<TkxRegistry> FOwn;
    // Does not own; points to FOwn's object or to GlobalRegistry.
    TkxRegistry* FReg;
};

void LoadMainOptions(TkxRegistry& Reg) {
    Reg.OpenKey(SettingsKeyPath(), true);
    ReadSettings(Reg, OptionTable(), GlobalOption);
    // TimeOracle has no row in the table. It is derived from TimeFormat and so must be computed
    // after the read; code that changes TimeFormat in memory has to refresh it as well.
    GlobalOption.TimeOracle = TimeFormatToOracle(GlobalOption.TimeFormat);
    // Closes the key so that the next step starts by opening its own.
    Reg.CloseKey();
}

void SaveMainOptions(TkxRegistry& Reg) {
    Reg.OpenKey(SettingsKeyPath(), true);
    // Uses the same table as loading, so names and types cannot drift apart between the two.
    WriteSettings(Reg, OptionTable(), GlobalOption);
    Reg.CloseKey();
}

}  // namespace

void LoadOptions(TRegStore* Store) {
    // The keys made on the way are written once, at the end.
    TRegStore* store = Store ? Store : &TRegStore::User();
    // The batch and the failure report need a real store, so null has been resolved for them. The
    // registry object below still gets the original pointer, because a null there is what selects
    // GlobalRegistry.
    TRegBatch batch(store);
    {
        // The inner block destroys the registry object before the commit.
        TOptionsRegistry reg(Store);
        LoadMainOptions(*reg);
        LoadPrintOptions(*reg);
        LoadShortcutSettings(*reg);
        TKeptPasswords passwords;
        LoadFeatureOptions(*reg, passwords);
        LoadReserveWords(*reg);
        // The editor properties belong to the main window, so without one there is nothing to
        // fill.
        if (GlobalMainWindow) LoadEditorSettings(*reg, GlobalMainWindow->prpEditor());
    }
    try {
        // Only a registry error is caught; the settings already read stay in force.
        batch.Commit();
    } catch (const ERegistryException&) {
        store->TellSaveFailed();  // loading never fails
    }
}

void SaveOptions(TRegStore* Store) {
    // Declared before the batch, so it outlives it and can still be asked after the commit.
    TKeptPasswords passwords;
    TRegBatch batch(Store);
    {
        TOptionsRegistry reg(Store);
        SaveMainOptions(*reg);
        SavePrintOptions(*reg);
        SaveShortcutSettings(*reg);
        SaveFeatureOptions(*reg, passwords);
        // Skipped without a main window, which leaves the stored editor settings as they were.
        if (GlobalMainWindow) SaveEditorSettings(*reg, GlobalMainWindow->prpEditor());
        SaveReserveWords(*reg);
    }
    // An ERegistryException from here goes to the caller, and the password notice below is then
    // not reached.
    batch.Commit();
    // Comes last, so the user hears about passwords that were not kept only after the other
    // settings have been written.
    passwords.TellIfNotKept();
}
