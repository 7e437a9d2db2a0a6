/*
 * Holds the main window's commands as one constant table, with helpers that classify a command by
 * name or category and split its hint. CreateActions walks the table and makes one QAction for
 * each row; the row's name is the key by which menus, tool bars and handlers then find the action.
 * Two groups are treated apart: names that begin with actEdit start disabled, and rows of the
 * object-list category are kept out of the window's own actions.
 */
#include "main/fmain_actions.h"

namespace {

// The rows store pointers to these arrays, which last as long as the program. cObject also marks
// the key carriers, so moving a row into or out of that category changes where its key takes
// effect.
constexpr char16_t cFile[] = u"ファイル", cEdit[] = u"編集", cView[] = u"表示", cAdmin[] = u"管理",
                   cTool[] = u"ツール", cWindow[] = u"ウィンドウ", cHelp[] = u"ヘルプ",
                   cObject[] = u"オブジェクトリスト";

// Names have to be unique, because the actions are kept in a hash by name and a second row would
// replace the first there. Images may repeat: actOpen and actOpenDefine both use 17. Del belongs
// to the key carrier actDelete, while actEditDelete has no default key, so no action of the window
// itself takes Del away from a text control.
const QList<TkxActionDef> Defs = {
    {"actDBCommit", u"コミット(&C)", u"COMMIT|現在継続中のトランザクション操作を確定します。", 15, "", cFile},
    {"actDBRollback", u"ロールバック(&R)", u"ROLLBACK|現在継続中のトランザクション操作を取り消します。", 16,
     "", cFile},
    {"actDBLogon", u"データベース接続(&L)", u"データベース接続|データベースに接続します。", 13, "", cFile},
    {"actDBLogoff", u"データベース切断(&D)", u"データベース切断|データベースから切断します。", 14, "", cFile},
    {"actFileExit", u"終了(&X)", u"終了|アプリケーションを終了します。", -1, "", cFile},

    {"actEditUndo", u"元に戻す(&U)", u"元に戻す", 19, "Ctrl+Z", cEdit},
    {"actEditRedo", u"やり直し(&R)", u"やり直し", 153, "Ctrl+Y", cEdit},
    {"actEditCut", u"切り取り(&T)", u"切り取り", 20, "Ctrl+X", cEdit},
    {"actEditCopy", u"コピー(&C)", u"コピー", 21, "Ctrl+C", cEdit},
    {"actEditPaste", u"貼り付け(&P)", u"貼り付け", 22, "Ctrl+V", cEdit},
    {"actEditDelete", u"削除(&D)", u"削除", 41, "", cEdit},
    {"actEditSelectAll", u"すべて選択(&L)", u"すべて選択", 134, "Ctrl+A", cEdit},
    {"actEditSelectMode", u"矩形選択モード(&B)",
     u"矩形選択モード|エディタの文字列選択方式を、通常の方式または矩形選択方式に切り替えます。", 135, "",
     cEdit},
    {"actEditFind", u"検索(&F)", u"検索", 23, "Ctrl+F", cEdit},
    {"actEditFindNext", u"次を検索(&S)", u"次を検索", 151, "F3", cEdit},
    {"actEditFindPrev", u"前を検索(&P)", u"前を検索", 152, "Shift+F3", cEdit},
    {"actEditFindClear", u"検索クリア", u"検索クリア", 136, "", cEdit},
    {"actEditReplace", u"置換(&E)...", u"置換", 144, "Ctrl+R", cEdit},
    {"actEditJump", u"行ジャンプ(&J)...", u"行ジャンプ", 145, "Ctrl+G", cEdit},
    {"actEditUpperCase", u"大文字に変更", u"大文字に変更", 147, "", cEdit},
    {"actEditLowerCase", u"小文字に変更", u"小文字に変更", 148, "", cEdit},
    {"actEditHanToZen", u"全角に変換", u"全角に変換", 150, "", cEdit},
    {"actEditZenToHan", u"半角に変換", u"半角に変換", 149, "", cEdit},
    {"actEditIndentF", u"インデント", u"インデント", 137, "Ctrl+Shift+I", cEdit},
    {"actEditIndentR", u"逆インデント", u"逆インデント", 138, "Ctrl+Shift+U", cEdit},
    {"actEditComment", u"コメント挿入/削除", u"コメント挿入/削除", 132, "Ctrl+-", cEdit},
    {"actEditFormat", u"SQL整形(&O)", u"SQL整形", 146, "", cEdit},
    {"actEditMacroRec", u"ｷｰマクロ記録開始", u"キーマクロ記録開始|キーボードマクロの記録を開始します。", 141,
     "Ctrl+Shift+M", cEdit},
    {"actEditMacroExec", u"キーマクロ実行", u"キーマクロ実行|キーボードマクロを実行します。", 139,
     "Ctrl+Shift+L", cEdit},
    {"actEditMacroSave", u"キーマクロの保存", u"キーマクロの保存|キーボードマクロを保存します。", 142, "",
     cEdit},
    {"actEditMacroLoad", u"キーマクロを開く", u"キーマクロを開く|キーボードマクロをファイルから開きます。",
     143, "", cEdit},
    {"actEditOpen", u"定義情報ジャンプ", u"定義情報|選択中の文字列を元にオブジェクト定義画面を開きます。",
     133, "Ctrl+O", cEdit},
    {"actEditRename", u"名前の変更(&H)", u"名前の変更|選択中のオブジェクト名を変更します。", -1, "", cEdit},

    {"actViewSQL", u"SQL実行(&S)", u"SQL実行|SQL実行画面を開きます。", 10, "Ctrl+S", cView},
    {"actViewScript", u"スクリプト実行", u"スクリプト実行|スクリプト実行画面を開きます。", 11, "", cView},
    {"actViewField", u"表・列", u"表・列|表・列選択画面を開きます。", 12, "Ctrl+T", cView},
    {"actViewTemplate", u"SQLテンプレート", u"SQLテンプレート|SQLテンプレートを開きます。", 157, "Ctrl+J",
     cView},
    {"actViewComp", u"オブジェクト比較(&C)", u"オブジェクト比較|オブジェクト比較画面を開きます。", 119, "",
     cView},
    {"actViewSQLCatch", u"SQLキャッチ(&T)", u"SQLキャッチ|データベースで実行されているSQL文を監視します。",
     105, "", cView},
    {"actViewSQLCRUD", u"テーブルアクセス表(&A)", u"テーブルアクセス表", 106, "", cView},
    {"actAdminUser", u"ユーザー情報(&U)", u"ユーザー情報|ユーザー情報を表示します。", 3, "", cAdmin},
    {"actAdminStorage", u"テーブルスペース情報(&T)",
     u"テーブルスペース情報|テーブルスペース情報を表示します。", 69, "", cAdmin},
    {"actAdminSession", u"セッション情報(&S)", u"セッション情報|セッション情報を表示します。", 5, "", cAdmin},
    {"actAdminLock", u"ロック情報(&L)", u"ロック情報|ロック情報を表示します。", 6, "", cAdmin},
    {"actAdminDatabase", u"サーバ情報(&D)", u"サーバ情報|サーバの設定情報を表示します。", 1, "", cAdmin},
    {"actAdminPerform", u"パフォーマンス情報(&Q)", u"パフォーマンス情報|データベースの状態を表示します。",
     107, "", cAdmin},
    {"actAdminDBLink", u"データベースリンク情報(&I)",
     u"データベースリンク情報|データベースリンク情報を表示します。", 64, "", cAdmin},
    {"actAdminEventList", u"待機イベント情報(&W)", u"待機イベント情報|待機中のイベントを表示します。", 130,
     "", cAdmin},
    {"actAdminExport", u"バックアップ(&B)", u"バックアップ|バックアップ操作画面を開きます。", 7, "", cAdmin},
    {"actAdminImport", u"リストア(&E)", u"リストア|リストア操作画面を開きます。", 8, "", cAdmin},
    {"actAdminLoad", u"ロード(&O)", u"ロード|SQL*Loader操作画面を開きます。", 9, "", cAdmin},
    {"actToolCommandSetup", u"ユーザー定義コマンドの登録(&M)",
     u"ユーザー定義コマンドの登録|ユーザー定義コマンドの登録画面を開きます。", -1, "", cTool},
    {"actToolReportSetup", u"レポート定義の登録(&R)",
     u"レポート定義の登録|レポート定義の登録画面を開きます。", -1, "", cTool},
    {"actToolIndexAdviser", u"インデックスアドバイザ(&I)",
     u"インデックスアドバイザ|インデックスアドバイザ画面を開きます。", 120, "", cTool},
    {"actToolOption", u"オプション(&P)...", u"オプション|アプリケーションの環境設定を行います。", 155, "",
     cTool},
    {"actToolEditorOption", u"エディタオプション(&E)...",
     u"エディタオプション|エディタの環境設定を行います。", 156, "", cTool},
    {"actToolScriptOption", u"スクリプト出力オプション(&S)...",
     u"スクリプト出力オプション|スクリプト出力の設定を行います。", -1, "", cTool},
    {"actWindowCascade", u"重ねて表示(&C)", u"重ねて表示|ウィンドウを重ねて表示します。", 25, "", cWindow},
    {"actWindowTileH", u"上下に並べて表示(&H)", u"上下に並べる|ウィンドウを垂直方向に並べます。", 26, "",
     cWindow},
    {"actWindowTileV", u"左右に並べて表示(&V)", u"左右に並べる|ウィンドウを水平方向に並べます。", 27, "",
     cWindow},
    {"actWindowMinimizeAll", u"全てを最小化(&M)", u"最小化|ウィンドウを最小化します。", -1, "", cWindow},
    {"actWindowClose", u"閉じる(&L)", u"閉じる|ウィンドウを閉じます。", -1, "", cWindow},
    {"actHelp", u"Kestrix ヘルプ(&C)", u"Kestrix ヘルプ(&C)|ヘルプファイルを開きます。", -1, "", cHelp},
    {"actHelpHomePageTop", u"Kestrix ホームページ(&P)",
     u"Kestrix ホームページ|Kestrix ホームページを開きます。", -1, "", cHelp},
    {"actHelpHomePageFAQ", u"Kestrix FAQ(&F)", u"Kestrix FAQ|Kestrix FAQページを開きます。", -1, "", cHelp},
    {"actHelpSupport", u"サポート情報(&S)...", u"サポート情報|サポートに必要な情報を表示します。", -1, "",
     cHelp},

    {"actNew", u"新規作成(&N)", u"新規作成", -1, "", cObject},
    {"actOpen", u"開く(&O)", u"開く", 17, "", cObject},
    {"actOpenDefine", u"定義情報を開く", u"定義情報を開く", 17, "", cObject},
    {"actOpenSource", u"ソースを開く", u"ソースを開く", -1, "", cObject},
    {"actOpenData", u"データを開く", u"データを開く", -1, "", cObject},
    {"actOpenDataTop", u"データを開く(件数指定)", u"データを開く(件数指定)", -1, "", cObject},
    {"actExec", u"実行(&E)", u"実行", 28, "", cObject},
    {"actScript", u"スクリプト出力(&S)", u"スクリプト出力", 18, "", cObject},
    {"actPrint", u"印刷(&P)", u"印刷", 98, "", cObject},
    {"actCross", u"クロスリファレンス(&F)", u"クロスリファレンス", 92, "", cObject},
    {"actMatrix", u"マトリックス表(&M)", u"マトリックス表", -1, "", cObject},
    {"actGrant", u"権限(&G)", u"権限", 91, "", cObject},
    {"actAnalyze", u"統計情報(&A)", u"統計情報", -1, "", cObject},
    {"actGrep", u"全文検索", u"全文検索", 24, "", cObject},
    {"actExport", u"バックアップ(&R)", u"バックアップ", 7, "", cObject},
    {"actLoad", u"ロード(&L)", u"ロード", 9, "", cObject},
    {"actSynonym", u"シノニム作成(&Y)", u"シノニム作成", 60, "", cObject},
    {"actDelete", u"削除(&D)", u"削除", 41, "Del", cObject},
};

}  // namespace

// The reference stays valid for the whole run. The table is filled during static initialisation,
// so the initialiser of a static object in another source file must not rely on it.
const QList<TkxActionDef>& MainActionDefs() {
    return Defs;
}

// Tests the start of the name, with regard to case: actEditFind matches, actToolEditorOption does
// not. A new command named this way starts disabled and stays so until something enables it.
bool IsEditAction(const QString& Name) {
    return Name.startsWith(u"actEdit"_qs);
}

// A name that is not in the table gives false, so its action is treated like one of the window's
// own commands.
bool IsKeyCarrier(const QString& Name) {
    // The names are gathered at the first call and kept. This is enough because the table does not
    // change, and it spares a walk through the table for each action.
    static const QStringList Carriers = [] {
        QStringList L;
        // Compares the characters of the category, not the pointers, so a row that spelled out the
        // same text would count as well.
        for (const TkxActionDef& D : Defs)
            if (QStringView(D.Category) == QStringView(cObject)) L << QString::fromLatin1(D.Name);
        return L;
    }();
    return Carriers.contains(Name);
}

// "COMMIT|..." gives "COMMIT". A hint without a bar is returned whole, so its tool tip and status
// tip are the same.
QString ShortHint(const QString& Hint) {
    return Hint.section(u'|', 0, 0);
}

QString LongHint(const QString& Hint) {
    // Only the first bar divides the hint: "a|b|c" has the long part "b|c", and "a|" has an empty
    // one.
    const int Bar = Hint.indexOf(u'|');
    return Bar < 0 ? Hint : Hint.mid(Bar + 1);
}
