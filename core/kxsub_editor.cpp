/*
 * Moves editor, key-word and shortcut settings between the registry and the running program, and
 * converts colours and shortcuts to and from their stored forms. ForEachEditorValue is the one
 * table of stored property fields; loading and saving both walk it, so a field added there is
 * handled in both directions. Shortcuts pass as texts between registry values and main-window
 * actions. Key words live in GlobalReserveWords, which LoadEditorSettings copies, so
 * LoadReserveWords has to run first. The key paths name no root: RewriteReserveWords selects
 * HKEY_CURRENT_USER itself, the other routines use the root of the object they are given.
 */
#include "core/kxsub_editor.h"

#include <algorithm>
#include <type_traits>

#include <QAction>
#include <QColor>
#include <QKeySequence>
#include <QRegularExpression>

#include "core/kxmainintf.h"
#include "core/kxmemoprop.h"
#include "core/kxreg.h"
#include "core/kxsub.h"
#include "core/kxsub_keywords.h"
#include "platform/registry/registry.h"

// These start values repeat the fallbacks at the end of LoadEditorSettings; change both places
// together.
bool GlobalCodeAssistCallOfDot = true;
bool GlobalCodeAssistDelayShow = true;
int GlobalCodeAssistDelayTime = 800;
bool GlobalShowToolPalette = true;

// TColor holds red in the lowest byte, then green, then blue: 0x000080FF gives red 255, green 128,
// blue 0. A value with anything in the top byte is no plain RGB colour and gives an invalid
// QColor.
QColor ColorToQColor(TColor Value) {
    if (Value > 0x00FFFFFFu) return QColor();
    return QColor(int(Value & 0xFF), int((Value >> 8) & 0xFF), int((Value >> 16) & 0xFF));
}

// Packs the channels in the same order as ColorToQColor reads them. An invalid colour becomes
// clNone, and the alpha channel is dropped.
TColor QColorToColor(const QColor& Value) {
    if (!Value.isValid()) return clNone;
    const QColor rgb = Value.toRgb();
    return TColor(rgb.red()) | (TColor(rgb.green()) << 8) | (TColor(rgb.blue()) << 16);
}

namespace {

const QString KeyEditor = u"\\Software\\Maravel\\KXP24\\EDITOR"_qs;
const QString KeyReserve = u"\\Software\\Maravel\\KXP24\\RESERVE"_qs;
const QString KeyShortCut = u"\\Software\\Maravel\\KXP24\\SHORTCUT"_qs;

// ---------------------------------------------------------------------------------------
// Shortcut texts

struct TKeyName {
    Qt::Key Key;
    const char16_t* Name;
};

// Keys whose stored name differs from a single letter, digit or F1-F12. Reading takes the
// first entry of a name.
const TKeyName KeyNames[] = {
    {Qt::Key_Delete, u"Del"},  {Qt::Key_Insert, u"Ins"},     {Qt::Key_Return, u"Enter"},
    {Qt::Key_Enter, u"Enter"}, {Qt::Key_Escape, u"Esc"},     {Qt::Key_Tab, u"Tab"},
    {Qt::Key_Space, u"Space"}, {Qt::Key_Backspace, u"BkSp"}, {Qt::Key_Home, u"Home"},
    {Qt::Key_End, u"End"},     {Qt::Key_PageUp, u"PgUp"},    {Qt::Key_PageDown, u"PgDn"},
    {Qt::Key_Left, u"Left"},   {Qt::Key_Up, u"Up"},          {Qt::Key_Right, u"Right"},
    {Qt::Key_Down, u"Down"},
};

// Keys that cannot be the main key of a shortcut. Qt::Key_unknown counts as one, so ShortCutToText
// writes an empty text for it too.
bool IsModifierKey(int Key) {
    switch (Key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_AltGr:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_unknown:
            return true;
        default:
            return false;
    }
}

QString KeyToName(int Key) {
    // The table goes first because its names differ from Qt's own. Return and the keypad's Enter
    // share the name "Enter", so a keypad shortcut is read back as Qt::Key_Return, the earlier
    // entry.
    for (const TKeyName& k : KeyNames)
        if (k.Key == Key) return QString::fromUtf16(k.Name);
    // For letters and digits the Qt key code equals the character code, so the code itself is the
    // text.
    if ((Key >= Qt::Key_A && Key <= Qt::Key_Z) || (Key >= Qt::Key_0 && Key <= Qt::Key_9))
        return QString(QChar(Key));
    if (Key >= Qt::Key_F1 && Key <= Qt::Key_F35) return u"F%1"_qs.arg(Key - Qt::Key_F1 + 1);
    // Anything else in Qt's own portable spelling ("F13", "/", "Print").
    return QKeySequence(Key).toString(QKeySequence::PortableText);
}

// Qt::Key_unknown when Name names no key.
int NameToKey(const QString& Name) {
    for (const TKeyName& k : KeyNames)
        if (Name.compare(QString::fromUtf16(k.Name), Qt::CaseInsensitive) == 0) return k.Key;
    // The reverse of the letter and digit case in KeyToName: "a" is raised to "A", whose code 65
    // is Qt::Key_A.
    if (Name.size() == 1) {
        const QChar c = Name.at(0).toUpper();
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) return c.unicode();
    }
    // F1 to F35, without leading zeros.
    static const QRegularExpression function(u"^[Ff]([0-9]+)$"_qs);
    // "F12" gives Qt::Key_F1 + 11. "F05" and "F36" match the pattern but are refused here, without
    // a try at Qt's parser. A number too large for int converts to 0 and fails the range test as
    // well.
    if (const QRegularExpressionMatch m = function.match(Name); m.hasMatch()) {
        const QString digits = m.captured(1);
        const int n = digits.toInt();
        return !digits.startsWith(u'0') && n >= 1 && n <= 35 ? Qt::Key_F1 + n - 1 : Qt::Key_unknown;
    }
    // Qt's own names, for keys outside the list above; modifiers in it are not accepted.
    const QKeySequence seq = QKeySequence::fromString(Name, QKeySequence::PortableText);
    // An empty name gives no key, and a text such as "A, B" gives two; neither is one shortcut
    // key.
    if (seq.count() != 1) return Qt::Key_unknown;
    const QKeyCombination combo = seq[0];
    if (combo.keyboardModifiers() != Qt::NoModifier || IsModifierKey(combo.key())) return Qt::Key_unknown;
    return combo.key();
}

// ---------------------------------------------------------------------------------------
// EDITOR values

// Calls F(Name, Field) for every EDITOR value kept in the property set, in the stored order;
// Field is a callable that gives the member of a property set. Booleans, integers, strings
// and colours (TColor) are told apart by the member's type.
template <typename F>
void ForEachEditorValue(F&& f) {
// A generic lambda, so that one table serves both directions: a TkxMemoProp gives a writable
// reference for loading, a const one gives a read-only reference for saving. The "auto&" return
// type matters, since a plain "auto" would return a copy and loading would change nothing.
#define KX_FIELD(member)   \
    [](auto& p) -> auto& { \
        return p.member;   \
    }
    f(u"FontName"_qs, KX_FIELD(Font.Name));
    f(u"FontSize"_qs, KX_FIELD(Font.Size));
    f(u"FontColor"_qs, KX_FIELD(Font.Color));
    f(u"Color"_qs, KX_FIELD(Color));
    f(u"MarginTop"_qs, KX_FIELD(Margin.Top));
    f(u"MarginLeft"_qs, KX_FIELD(Margin.Left));
    f(u"MarginChar"_qs, KX_FIELD(Margin.Character));
    f(u"MarginLine"_qs, KX_FIELD(Margin.Line));
    f(u"LBarVisible"_qs, KX_FIELD(Leftbar.Visible));
    f(u"LBarZeroBase"_qs, KX_FIELD(Leftbar.ZeroBase));
    f(u"LBarZeroLead"_qs, KX_FIELD(Leftbar.ZeroLead));
    f(u"LBarColor"_qs, KX_FIELD(Leftbar.Color));
    f(u"LBarBkColor"_qs, KX_FIELD(Leftbar.BkColor));
    f(u"RulerVisible"_qs, KX_FIELD(Ruler.Visible));
    f(u"RulerColor"_qs, KX_FIELD(Ruler.Color));
    f(u"RulerBkColor"_qs, KX_FIELD(Ruler.BkColor));
    f(u"RulerMarkColor"_qs, KX_FIELD(Ruler.MarkColor));
    f(u"RulerSize"_qs, KX_FIELD(Ruler.GaugeRange));
    f(u"AutoIndent"_qs, KX_FIELD(Caret.AutoIndent));
    f(u"BackSpaceUnIndent"_qs, KX_FIELD(Caret.BackSpaceUnIndent));
    f(u"FreeCaret"_qs, KX_FIELD(Caret.FreeCaret));
    f(u"InTab"_qs, KX_FIELD(Caret.InTab));
    f(u"NextLine"_qs, KX_FIELD(Caret.NextLine));
    f(u"TabIndent"_qs, KX_FIELD(Caret.TabIndent));
    f(u"SoftTab"_qs, KX_FIELD(Caret.SoftTab));
    f(u"TabSize"_qs, KX_FIELD(Caret.TabSpaceCount));
    f(u"SelMove"_qs, KX_FIELD(Caret.SelMove));
    f(u"EOFColor"_qs, KX_FIELD(Marks.EofMark.Color));
    f(u"EOFVisible"_qs, KX_FIELD(Marks.EofMark.Visible));
    f(u"CRColor"_qs, KX_FIELD(Marks.RetMark.Color));
    f(u"CRVisible"_qs, KX_FIELD(Marks.RetMark.Visible));
    f(u"ULColor"_qs, KX_FIELD(Marks.Underline.Color));
    f(u"ULVisible"_qs, KX_FIELD(Marks.Underline.Visible));
    f(u"TABColor"_qs, KX_FIELD(Marks.TabMark.Color));
    f(u"TABVisible"_qs, KX_FIELD(Marks.TabMark.Visible));
    f(u"SemiSpaceColor"_qs, KX_FIELD(Marks.SemiSpaceMark.Color));
    f(u"SemiSpaceVisible"_qs, KX_FIELD(Marks.SemiSpaceMark.Visible));
    f(u"SpaceColor"_qs, KX_FIELD(Marks.SpaceMark.Color));
    f(u"SpaceVisible"_qs, KX_FIELD(Marks.SpaceMark.Visible));
// X is both the member name and the prefix of the stored names: Str gives StrVisible, StrColor,
// StrBkColor, StrBold and StrULine. Renaming such a member therefore renames its registry values,
// and settings saved under the old names are no longer found.
#define KX_ELEMENT(X)                                        \
    f(u"" #X "Visible"_qs, KX_FIELD(View.Colors.X.Visible)); \
    f(u"" #X "Color"_qs, KX_FIELD(View.Colors.X.Color));     \
    f(u"" #X "BkColor"_qs, KX_FIELD(View.Colors.X.BkColor)); \
    f(u"" #X "Bold"_qs, KX_FIELD(View.Colors.X.Style.Bold)); \
    f(u"" #X "ULine"_qs, KX_FIELD(View.Colors.X.Style.Underline));
    KX_ELEMENT(Comment)
    KX_ELEMENT(Str)
    KX_ELEMENT(Symbol)
    KX_ELEMENT(Int)
    KX_ELEMENT(Reserve)
    KX_ELEMENT(Hit)
    KX_ELEMENT(Select)
#undef KX_ELEMENT
    f(u"WordWrap"_qs, KX_FIELD(WordWrap));
    f(u"WrapByte"_qs, KX_FIELD(WrapOption.WrapByte));
#undef KX_FIELD
}

// The settings that are not stored and always hold the same value.
void ApplyFixedSettings(TkxMemoProp& Prop) {
    // LoadEditorSettings runs this after reading the stored values, so whatever the caller's Prop
    // held in these members is replaced.
    Prop.Font.FixedPitch = true;
    Prop.Imagebar = TkxMemoImageBar{};
    Prop.Leftbar.NumberMode = TkxNumberMode::nmLine;
    Prop.Leftbar.LeftMargin = 2;
    Prop.Leftbar.RightMargin = 2;
    Prop.Leftbar.Column = 4;
    Prop.ScrollBars = TkxScrollBars::ssBoth;
    Prop.Caret.AutoCursor = true;
    Prop.Caret.LockScroll = false;
    Prop.Caret.KeepCaret = true;
    Prop.View.Commenter = u"--"_qs;
    Prop.View.Quotation = u"'"_qs;
    Prop.View.DoubleQuotation = u"'"_qs;
}

// Strips const and reference from a field's type. The fields arrive as references, so without this
// no comparison with bool, TColor or int would match and each would fall to the string branch.
template <typename T>
using Plain = std::remove_cvref_t<T>;

}  // namespace

// ---------------------------------------------------------------------------------------
// Shortcuts

const QStringList& ShortCutValueNames() {
    // Each entry names a registry value and, through ShortCutActionName, an action. Changing one
    // loses the user's stored key and can leave the value without an action.
    static const QStringList names = {
        u"DBCommit"_qs,         u"DBRollback"_qs,       u"DBLogon"_qs,           u"DBLogoff"_qs,
        u"FileExit"_qs,         u"EditUndo"_qs,         u"EditRedo"_qs,          u"EditCut"_qs,
        u"EditCopy"_qs,         u"EditPaste"_qs,        u"EditDelete"_qs,        u"EditRename"_qs,
        u"EditSelectAll"_qs,    u"EditSelectMode"_qs,   u"EditFind"_qs,          u"EditFindNext"_qs,
        u"EditFindPrev"_qs,     u"EditFindClear"_qs,    u"EditReplace"_qs,       u"EditJump"_qs,
        u"EditFormat"_qs,       u"EditComment"_qs,      u"EditUpperCase"_qs,     u"EditLowerCase"_qs,
        u"EditHanToZen"_qs,     u"EditZenToHan"_qs,     u"EditIndentF"_qs,       u"EditIndentR"_qs,
        u"EditMacroRec"_qs,     u"EditMacroExec"_qs,    u"EditMacroSave"_qs,     u"EditMacroLoad"_qs,
        u"EditOpen"_qs,         u"ObjectNew"_qs,        u"ObjectOpen"_qs,        u"ObjectOpenDefine"_qs,
        u"ObjectOpenSource"_qs, u"ObjectOpenData"_qs,   u"ObjectOpenDataTop"_qs, u"ObjectExec"_qs,
        u"ObjectScript"_qs,     u"ObjectPrint"_qs,      u"ObjectCross"_qs,       u"ObjectMatrix"_qs,
        u"ObjectGrant"_qs,      u"ObjectAnalyze"_qs,    u"ObjectDelete"_qs,      u"ObjectGrep"_qs,
        u"ObjectExport"_qs,     u"ObjectLoad"_qs,       u"ViewSQL"_qs,           u"ViewScript"_qs,
        u"ViewField"_qs,        u"ViewTemplate"_qs,     u"ViewSQLCatch"_qs,      u"ViewSQLCRUD"_qs,
        u"AdminUser"_qs,        u"AdminStorage"_qs,     u"AdminSession"_qs,      u"AdminLock"_qs,
        u"AdminDatabase"_qs,    u"AdminPerform"_qs,     u"AdminExport"_qs,       u"AdminImport"_qs,
        u"AdminLoad"_qs,        u"ToolCommandSetup"_qs, u"ToolReportSetup"_qs,   u"ViewComp"_qs,
        u"ToolIndexAdviser"_qs, u"ToolOption"_qs,       u"ToolEditorOption"_qs,  u"ToolScriptOption"_qs,
    };
    return names;
}

QString ShortCutActionName(const QString& ValueName) {
    static const QString object = u"Object"_qs;
    return u"act"_qs + (ValueName.startsWith(object) ? ValueName.mid(object.size()) : ValueName);
}

QString ShortCutToText(const QKeySequence& ShortCut) {
    if (ShortCut.isEmpty()) return QString();
    // Only the first key of a sequence is stored, so a two-step shortcut comes back as its first
    // step.
    const QKeyCombination combo = ShortCut[0];
    const int key = combo.key();
    if (IsModifierKey(key)) return QString();
    const Qt::KeyboardModifiers mods = combo.keyboardModifiers();
    QString text;
    // Modifiers are written in a fixed order, whichever way they were set: Ctrl with Shift and F5
    // gives "Shift+Ctrl+F5". Others, such as the keypad flag, are left out of the text.
    if (mods & Qt::ShiftModifier) text += u"Shift+"_qs;
    if (mods & Qt::ControlModifier) text += u"Ctrl+"_qs;
    if (mods & Qt::AltModifier) text += u"Alt+"_qs;
    if (mods & Qt::MetaModifier) text += u"Meta+"_qs;
    return text + KeyToName(key);
}

QKeySequence TextToShortCut(const QString& Text) {
    const QString text = Text.trimmed();
    if (text.isEmpty()) return QKeySequence();
    // The key is what follows the last "+", or "+" itself ("Ctrl++").
    QString keyName;
    QString modText;
    if (text == u"+"_qs) {
        keyName = text;
    } else if (text.endsWith(u"++"_qs)) {
        // Cutting two characters removes the separator and the key: "Ctrl++" leaves "Ctrl" as the
        // modifier text.
        keyName = u"+"_qs;
        modText = text.left(text.size() - 2);
    } else {
        // Without a "+" the index is -1, so mid(0) takes the whole text as the key and the
        // modifier text stays empty.
        const qsizetype plus = text.lastIndexOf(u'+');
        keyName = text.mid(plus + 1);
        if (plus >= 0) modText = text.left(plus);
    }
    Qt::KeyboardModifiers mods;
    if (!modText.isEmpty()) {
        // One unknown part rejects the whole text rather than giving a shortcut with fewer
        // modifiers. An empty part counts as unknown: "Ctrl++A" splits its modifier text "Ctrl+"
        // into "Ctrl" and "", and the result is an empty sequence.
        for (const QString& part : modText.split(u'+')) {
            const QString m = part.trimmed();
            if (m.compare(u"Shift"_qs, Qt::CaseInsensitive) == 0)
                mods |= Qt::ShiftModifier;
            else if (m.compare(u"Ctrl"_qs, Qt::CaseInsensitive) == 0)
                mods |= Qt::ControlModifier;
            else if (m.compare(u"Alt"_qs, Qt::CaseInsensitive) == 0)
                mods |= Qt::AltModifier;
            else if (m.compare(u"Meta"_qs, Qt::CaseInsensitive) == 0)
                mods |= Qt::MetaModifier;
            else
                return QKeySequence();
        }
    }
    const int key = NameToKey(keyName.trimmed());
    // Also reached when the text ends after a modifier, as in "Ctrl+", where the key name is
    // empty.
    if (key == Qt::Key_unknown) return QKeySequence();
    return QKeySequence(QKeyCombination(mods, Qt::Key(key)));
}

void LoadShortcutSettings(TkxRegistry& Reg) {
    if (!GlobalMainWindow) return;
    // Opened without creating it: when the key is missing, all actions keep their built-in
    // shortcuts.
    if (!Reg.OpenKey(KeyShortCut, false)) return;
    for (const QString& name : ShortCutValueNames()) {
        QAction* action = GlobalMainWindow->Action(ShortCutActionName(name));
        // A missing value (or one of another type) keeps the action's built-in key.
        if (!action || Reg.GetDataType(name) != rdString) continue;
        // A text that TextToShortCut cannot read clears the shortcut, just as an empty one does.
        action->setShortcut(TextToShortCut(Reg.ReadString(name)));
    }
    Reg.CloseKey();
}

void SaveShortcutSettings(TkxRegistry& Reg) {
    if (!GlobalMainWindow) return;
    Reg.OpenKey(KeyShortCut, true);
    for (const QString& name : ShortCutValueNames()) {
        // An action without a shortcut is written as an empty text and not skipped. Loading can
        // then tell a shortcut the user removed from a value that was never stored, which would
        // keep the built-in key.
        if (QAction* action = GlobalMainWindow->Action(ShortCutActionName(name)))
            Reg.WriteString(name, ShortCutToText(action->shortcut()));
    }
    Reg.CloseKey();
}

// ---------------------------------------------------------------------------------------
// Key words

void LoadReserveWords(TkxRegistry& Reg) {
    GlobalReserveWords.clear();
    if (Reg.OpenKey(KeyReserve, false)) {
        // The words are the value names themselves; their data is not read.
        Reg.GetValueNames(GlobalReserveWords);
        Reg.CloseKey();
    }
    // Covers both a missing key and one without values. Saving an empty list therefore brings the
    // built-in words back at the next load.
    if (GlobalReserveWords.isEmpty()) FillKeywords(GlobalReserveWords);
    std::stable_sort(
        GlobalReserveWords.begin(), GlobalReserveWords.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

void SaveReserveWords(TkxRegistry& Reg) {
    // Each word is a value of its own, so writing over the old key would leave behind the words
    // the user has removed.
    Reg.DeleteKey(KeyReserve);
    Reg.OpenKey(KeyReserve, true);
    for (const QString& word : std::as_const(GlobalReserveWords)) Reg.WriteString(word, QString());
    Reg.CloseKey();
}

void RewriteReserveWords(TRegStore* Store) {
    // The batch and the registry object work on the same store. A write that raises leaves this
    // function before Commit is reached.
    TRegBatch batch(Store);
    {
        // The inner block ends the registry object's life before the batch is committed.
        TkxRegistry reg(Store);
        reg.SetRootKey(HKEY_CURRENT_USER);
        SaveReserveWords(reg);
    }
    batch.Commit();
}

// ---------------------------------------------------------------------------------------
// EDITOR

void LoadEditorSettings(TkxRegistry& Reg, TkxMemoProp& Prop) {
    // A key written by an older version starts again from the defaults, subkeys included.
    const bool current = Reg.OpenKey(KeyEditor, false) && Reg.ValueExists(u"CodeAssistCallOfDot"_qs);
    // Closes the key before it may be deleted and, further down, opened again.
    Reg.CloseKey();
    if (!current) Reg.DeleteKey(KeyEditor);

    // After a deletion this creates an empty key, so each read below falls back to its default.
    Reg.OpenKey(KeyEditor, true);
    Prop.ReserveWordList = GlobalReserveWords;
    // A freshly built property set supplies the defaults: each missing value takes the same member
    // from here, so defaults are changed in TkxMemoProp and not in this function.
    const TkxMemoProp defaults;
    ForEachEditorValue([&](const QString& Name, auto Field) {
        auto& value = Field(Prop);
        const auto& def = Field(defaults);
        using T = Plain<decltype(value)>;
        // The member's type selects the registry call at compile time. Colours are stored as
        // signed 32-bit integers, so one with its highest bit set is kept as a negative number and
        // cast back here.
        if constexpr (std::is_same_v<T, bool>)
            value = Reg.GetBool(Name, def);
        else if constexpr (std::is_same_v<T, TColor>)
            value = TColor(Reg.GetInteger(Name, qint32(def)));
        else if constexpr (std::is_same_v<T, int>)
            value = Reg.GetInteger(Name, def);
        else
            value = Reg.GetString(Name, def);
    });
    // The styles hold only what the stored Bold and ULine values say.
    for (TkxFountainColor* element :
         {&Prop.View.Colors.Comment, &Prop.View.Colors.Str, &Prop.View.Colors.Symbol, &Prop.View.Colors.Int,
          &Prop.View.Colors.Reserve, &Prop.View.Colors.Hit, &Prop.View.Colors.Select}) {
        element->Style.Italic = false;
        element->Style.StrikeOut = false;
    }
    ApplyFixedSettings(Prop);
    // Block comments in the comment colours.
    TkxBracketItem comment;
    comment.LeftBracket = u"/*"_qs;
    comment.RightBracket = u"*/"_qs;
    // Copies the colours just loaded, so this has to stay after the ForEachEditorValue call. A
    // later change of the comment colours does not reach the bracket by itself.
    comment.ItemColor.Color = Prop.View.Colors.Comment.Color;
    comment.ItemColor.BkColor = Prop.View.Colors.Comment.BkColor;
    // Replaces the whole list, so brackets that Prop held before are dropped.
    Prop.View.Brackets = {comment};

    GlobalCodeAssistCallOfDot = Reg.GetBool(u"CodeAssistCallOfDot"_qs, true);
    GlobalCodeAssistDelayShow = Reg.GetBool(u"CodeAssistDelayShow"_qs, true);
    GlobalCodeAssistDelayTime = Reg.GetInteger(u"CodeAssistDelayTime"_qs, 800);
    GlobalShowToolPalette = Reg.GetBool(u"ShowToolPalette"_qs, true);
    Reg.CloseKey();
}

void SaveEditorSettings(TkxRegistry& Reg, const TkxMemoProp& Prop) {
    Reg.OpenKey(KeyEditor, true);
    // Walks the same table as loading, with the same choice by type, so names and data types
    // agree. The fixed settings and the comment bracket are not written, since loading rebuilds
    // them.
    ForEachEditorValue([&](const QString& Name, auto Field) {
        const auto& value = Field(Prop);
        using T = Plain<decltype(value)>;
        if constexpr (std::is_same_v<T, bool>)
            Reg.WriteBool(Name, value);
        else if constexpr (std::is_same_v<T, TColor>)
            Reg.WriteInteger(Name, qint32(value));
        else if constexpr (std::is_same_v<T, int>)
            Reg.WriteInteger(Name, value);
        else
            Reg.WriteString(Name, value);
    });
    // This value also marks the key's layout: LoadEditorSettings deletes an EDITOR key that lacks
    // it. Leaving out this write would lose all saved editor settings at the next load.
    Reg.WriteBool(u"CodeAssistCallOfDot"_qs, GlobalCodeAssistCallOfDot);
    Reg.WriteBool(u"CodeAssistDelayShow"_qs, GlobalCodeAssistDelayShow);
    Reg.WriteInteger(u"CodeAssistDelayTime"_qs, GlobalCodeAssistDelayTime);
    Reg.WriteBool(u"ShowToolPalette"_qs, GlobalShowToolPalette);
    Reg.CloseKey();
}
