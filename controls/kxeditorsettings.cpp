/*
 * Carries the user's editor and grid settings onto one control. ApplyEditorSettings picks a helper
 * by the control's class, and the editor helpers draw on the property set from EditorProp while
 * the grids take DataFont. A Scintilla editor also gets a TkxEditorMenu, a child object that stays
 * with the editor and is found again by its object name, so a later call updates it and adds no
 * second one.
 */
#include "controls/kxeditorsettings.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableWidget>

#include <Qsci/qsciscintilla.h>

#include "controls/kxgrid.h"
#include "controls/kxmemo.h"
#include "controls/kxmemo_prop.h"
#include "core/kxmainintf.h"
#include "core/kxmemoprop.h"
#include "core/kxsub.h"
#include "core/kxsub_editor.h"
#include "core/kxsub_options.h"
#include "platform/ui/grid.h"

using namespace Qt::StringLiterals;

namespace {

// The user's editor settings: the main window's, else the defaults with the key-word list.
TkxMemoProp EditorProp() {
    if (GlobalMainWindow) return GlobalMainWindow->prpEditor();
    TkxMemoProp Prop;
    Prop.ReserveWordList = GlobalReserveWords;
    return Prop;
}

QFont DataFont() {
    return SettingsFont(GlobalOption.DataFontName, GlobalOption.DataFontSize, true);
}

// Shows the shared editor menu in place of the editor's own. It watches the viewport, which
// receives the context-menu events of the editor first.
class TkxEditorMenu : public QObject {
public:
    explicit TkxEditorMenu(QsciScintilla* Editor) : QObject(Editor), FEditor(Editor) {
        setObjectName(u"kxEditorMenu"_s);
        Editor->viewport()->installEventFilter(this);
    }

    static TkxEditorMenu* Of(QsciScintilla* Editor) {
        return dynamic_cast<TkxEditorMenu*>(
            Editor->findChild<QObject*>(u"kxEditorMenu"_s, Qt::FindDirectChildrenOnly));
    }

    // Guarded pointer: it turns null when the menu is destroyed, and the event filter then lets
    // the editor show its own menu.
    QPointer<QMenu> Menu;

protected:
    bool eventFilter(QObject* Watched, QEvent* E) override {
        if (E->type() == QEvent::ContextMenu && Watched == FEditor->viewport() && Menu) {
            Menu->popup(static_cast<QContextMenuEvent*>(E)->globalPos());
            return true;
        }
        return QObject::eventFilter(Watched, E);
    }

private:
    QsciScintilla* FEditor;
};

void ApplyToEditor(QsciScintilla* Editor, const TkxMemoProp& Prop) {
    if (auto* Memo = qobject_cast<TkxMemo*>(Editor))
        Memo->Assign(Prop);
    else
        AssignMemoProp(Editor, Prop);
    QMenu* Shared = GlobalMainWindow ? GlobalMainWindow->popEditor() : nullptr;
    TkxEditorMenu* Hook = TkxEditorMenu::Of(Editor);
    // The hook is created only once there is a shared menu. An existing hook is still updated
    // below, so a null menu switches it off without removing it.
    if (Shared && !Hook) Hook = new TkxEditorMenu(Editor);
    if (Hook) Hook->Menu = Shared;
}

void ApplyToMemo(TkxMemo* Memo) {
    ApplyToEditor(Memo, EditorProp());
    // Read after ApplyToEditor, so the default is the caret mode in force once the property set
    // has been assigned.
    Memo->DefaultCaretFreeCaret = Memo->FreeCaret();
    Memo->MacroList = GlobalMacroList;
    Memo->CodeAssistCallOfDot = GlobalCodeAssistCallOfDot;
    Memo->CodeAssistDelayShow = GlobalCodeAssistDelayShow;
    Memo->CodeAssistDelayTime = GlobalCodeAssistDelayTime;
    Memo->KeyDownAltKey = false;
}

void ApplyToTextBox(QPlainTextEdit* Edit) {
    const TkxMemoProp Prop = EditorProp();
    Edit->setFont(SettingsFont(Prop.Font.Name, Prop.Font.Size, Prop.Font.FixedPitch));
    const QColor Text = ColorToQColor(Prop.Font.Color);
    // An invalid colour leaves the palette as it was.
    if (Text.isValid()) {
        QPalette P = Edit->palette();
        P.setColor(QPalette::Text, Text);
        Edit->setPalette(P);
    }
}

void ApplyToDataGrid(QWidget* Control, TkxDataGridSettings* Grid) {
    Grid->SetDataFont(DataFont());
    if (Grid->HasDefaultColumnWidth()) {
        // The width is that of a run of letters: a setting of 3 measures "AAA", and a negative one
        // counts as 0 and gives an empty sample. The data font is set first because the
        // measurement uses the control's font.
        const QString Sample(qMax(0, GlobalOption.DataColWidthH), u'A');
        Grid->SetDefaultColumnWidth(QFontMetrics(Control->font()).horizontalAdvance(Sample));
    }
}

}  // namespace

void ApplyEditorSettings(QWidget* Control) {
    if (!Control) return;
    if (auto* Edit = qobject_cast<QPlainTextEdit*>(Control)) {
        ApplyToTextBox(Edit);
    } else if (auto* Memo = qobject_cast<TkxMemo*>(Control)) {
        ApplyToMemo(Memo);
    } else if (auto* Editor = qobject_cast<QsciScintilla*>(Control)) {
        ApplyToEditor(Editor, EditorProp());
    } else if (auto* Grid = qobject_cast<TkxStringGrid*>(Control)) {
        Grid->SetGridMode(TkxGridEditorMode::geAccess);
    } else if (auto* DataGrid = dynamic_cast<TkxDataGridSettings*>(Control)) {
        ApplyToDataGrid(Control, DataGrid);
    } else if (qobject_cast<TStringGrid*>(Control) || qobject_cast<QTableWidget*>(Control)) {
        Control->setFont(DataFont());
    }
}
