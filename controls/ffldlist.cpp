/*
 * Lets the user choose columns of one relation by moving them between two lists. ShowWindow reads
 * the column names from the catalog, FillLists divides them by the caller's current choice, and
 * after confirmation ChosenFields returns the left list. Buttons, double clicks and keys all end
 * in MoveItems, which appends, so the order of the moves becomes the order of the result. The
 * layout is computed by hand: the dialog's resize sets the panels, and the middle panel's own
 * resize, caught by the event filter, places the lists.
 */
#include "controls/ffldlist.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "controls/kximages.h"
#include "core/kxmainintf.h"
#include "core/kxreg.h"
#include "core/kxsub.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/imagelist.h"

namespace {

constexpr int TopHeight = 21;
// Leaves room for the buttons, which the constructor puts at y = 2 with a height of 25, ending at
// 27.
constexpr int BottomHeight = 28;
constexpr int ToolButtonSize = 24;

QString FieldListKey() {
    return SettingsKeyPath(u"GUI\\FIELDLIST"_qs);
}

// Items of From, those selected or all, appended to To in list order and removed from From.
void MoveItems(QListWidget* From, QListWidget* To, bool SelectedOnly) {
    // Collected before anything moves, because takeItem shifts the rows behind it. With rows 0 and
    // 1 selected, taking row 0 inside the first loop would bring the other item to row 0 and the
    // loop would step past it.
    QList<QListWidgetItem*> moving;
    for (int i = 0; i < From->count(); ++i)
        if (!SelectedOnly || From->item(i)->isSelected()) moving << From->item(i);
    for (QListWidgetItem* item : moving) {
        // takeItem gives up ownership without deleting the item, and addItem passes it to the
        // other list. The row is looked up afresh, since earlier removals have changed it.
        From->takeItem(From->row(item));
        To->addItem(item);
        // Selection belongs to the list that holds the item, so this has to follow addItem. The
        // moved item arrives unselected and the opposite button does not carry it straight back.
        item->setSelected(false);
    }
}

QToolButton* MakeToolButton(QWidget* Bar, int Index, const QString& Name, const QString& Hint,
                            const QString& Text, int Image) {
    auto* button = new QToolButton(Bar);
    button->setObjectName(Name);
    button->setToolTip(Hint);
    button->setText(Text);
    button->setIcon(ObjectImages().Icon(Image));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Index is the slot from the top: index 2 sits at y = 48.
    button->setGeometry(0, Index * ToolButtonSize, ToolButtonSize, ToolButtonSize);
    // A click leaves the keyboard focus in the list, so its keys go on working.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

QString FieldListSQL(int DBVer) {
    // The conditions on A in the WHERE part also drop the rows in which the outer join found no
    // attribute, so a relation without columns yields no rows at all. Dropped columns stay in
    // pg_attribute and need their own test; system columns have numbers below 1.
    QStringList lines = {
        u"SELECT A.attname"_qs,
        u"FROM   pg_class            C"_qs,
        u"LEFT JOIN pg_namespace     N"_qs,
        u" ON  C.relnamespace    =   N.oid"_qs,
        u"LEFT JOIN pg_attribute     A"_qs,
        u" ON  C.oid             =   A.attrelid"_qs,
        u"WHERE  A.attisdropped  =   'false'"_qs,
        u"AND    C.relkind       IN  ("_qs,
        u"                               'r'"_qs,
        u"                             , 'v'"_qs,
        u"                             , 't'"_qs,
        u"                             , 'f'"_qs,
    };
    // Compared with the server's numeric version: 90224 adds neither kind, 90603 adds 'm' alone,
    // and 100000 or more adds both.
    if (DBVer >= 90300) lines << u"                             , 'm'"_qs;
    if (DBVer >= 100000) lines << u"                             , 'p'"_qs;
    lines << u"                           )"_qs << u"AND    N.nspname       =   :SCHEMA"_qs
          << u"AND    C.relname       =   :TBLNAME"_qs << u"AND    A.attnum        >   0"_qs << u"ORDER"_qs
          << u"BY     A.attnum"_qs;
    QString sql;
    // The blank in front keeps the last word of one line apart from the first word of the next, as
    // no line breaks are added.
    for (const QString& line : lines) sql += u' ' + line;
    return sql;
}

TfrmFieldList::TfrmFieldList(QWidget* AOwner) : QDialog(AOwner) {
    setWindowTitle(u"項目一覧"_qs);
    setWindowIcon(ObjectImages().Icon(12));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);

    pnlTop = new QLabel(u"表示する項目"_qs, this);
    pnlTop->setObjectName(u"pnlTop"_qs);
    pnlTop->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pnlTop->setIndent(4);
    // A child of pnlTop, not of the dialog, so pnlSelectResize places it in that panel's
    // coordinates.
    lblAll = new QLabel(u"選択可能な項目"_qs, pnlTop);
    lblAll->setObjectName(u"lblAll"_qs);

    pnlSelect = new QWidget(this);
    pnlSelect->setObjectName(u"pnlSelect"_qs);
    lstSelect = new QListWidget(pnlSelect);
    lstSelect->setObjectName(u"lstSelect"_qs);
    lstAll = new QListWidget(pnlSelect);
    lstAll->setObjectName(u"lstAll"_qs);
    for (QListWidget* list : {lstSelect, lstAll}) {
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // The dialog sees the lists' keys before they do, which lets eventFilter turn Enter and
        // Delete into moves.
        list->installEventFilter(this);
    }
    // The vertical tool bar: four buttons, one under the other.
    tolInsDel = new QWidget(pnlSelect);
    tolInsDel->setObjectName(u"tolInsDel"_qs);
    btnInsAll = MakeToolButton(tolInsDel, 0, u"btnInsAll"_qs, u"全て追加"_qs, u"<<"_qs, 31);
    btnIns = MakeToolButton(tolInsDel, 1, u"btnIns"_qs, u"追加"_qs, u"<"_qs, 32);
    btnDel = MakeToolButton(tolInsDel, 2, u"btnDel"_qs, u"削除"_qs, u">"_qs, 33);
    btnDelAll = MakeToolButton(tolInsDel, 3, u"btnDelAll"_qs, u"全て削除"_qs, u">>"_qs, 34);
    tolInsDel->resize(ToolButtonSize, 4 * ToolButtonSize);
    // Installed after the lists, the label and the tool bar exist, because the handler for this
    // panel's resize uses them all.
    pnlSelect->installEventFilter(this);

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(u"pnlBottom"_qs);
    btnSelect = new QPushButton(u"選択(&S)"_qs, pnlBottom);
    btnSelect->setObjectName(u"btnSelect"_qs);
    btnExit = new QPushButton(u"閉じる(&X)"_qs, pnlBottom);
    btnExit->setObjectName(u"btnExit"_qs);
    for (QPushButton* button : {btnSelect, btnExit}) {
        // Enter belongs to the lists.
        button->setAutoDefault(false);
        button->setGeometry(0, 2, 75, 25);
    }

    // Owned by the dialog and deleted with it; ShowWindow gives it its connection and statement.
    qryField = new TFDQuery(this);
    qryField->setObjectName(u"qryField"_qs);

    connect(btnIns, &QToolButton::clicked, this, [this] { btnInsClick(); });
    connect(btnDel, &QToolButton::clicked, this, [this] { btnDelClick(); });
    connect(btnInsAll, &QToolButton::clicked, this, [this] { btnInsAllClick(); });
    connect(btnDelAll, &QToolButton::clicked, this, [this] { btnDelAllClick(); });
    connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelectClick(); });
    connect(btnExit, &QPushButton::clicked, this, [this] { btnExitClick(); });
    // A plain double click has already selected the item, so moving the selection moves that item.
    connect(lstAll, &QListWidget::itemDoubleClicked, this, [this] { btnInsClick(); });
    connect(lstSelect, &QListWidget::itemDoubleClicked, this, [this] { btnDelClick(); });

    setTabOrder(lstSelect, lstAll);
    setTabOrder(lstAll, btnSelect);
    setTabOrder(btnSelect, btnExit);
    resize(353, 380);
}

TfrmFieldList::~TfrmFieldList() = default;

void TfrmFieldList::ShowWindow(TfrmObjectIntf* AOwner, const QString& Schema, const QString& TableName,
                               QStringList& FieldList) {
    QWidget* ownerForm = AOwner->Form();
    TfrmFieldList form(ownerForm);
    // Written whatever happens below, also when the query fails.
    struct TSaveAtEnd {
        TfrmFieldList& Form;
        // Declared after form, this object is destroyed before it, so the dialog is still alive
        // here. SaveSettings handles ERegistryException itself, which matters because an exception
        // leaving a destructor ends the program.
        ~TSaveAtEnd() { Form.SaveSettings(); }
    } saveAtEnd{form};

    const TFDConnectionParams& params = AOwner->dbsMain().Params();
    TRecParam rec;
    rec.strServer = params.Value(u"Server"_qs);
    rec.strDB = params.Value(u"Database"_qs);
    rec.strPort = params.Value(u"Port"_qs);
    rec.strUserNm = params.Value(u"User_Name"_qs);
    rec.strSchema = Schema;
    rec.strObjNm = TableName;
    form.setWindowTitle(u"項目一覧 - "_qs + GetCaptionText(rec, clSchemaObject, false));

    if (ownerForm) {
        const QPoint origin = ownerForm->mapToGlobal(QPoint(0, 0));
        // Shifts the dialog right by one title bar height from the owner's client area: origin
        // (100, 80) and a height of 24 give (124, 80).
        form.move(origin.x() + form.style()->pixelMetric(QStyle::PM_TitleBarHeight), origin.y());
    }

    QStringList columns;
    TFDQuery& q = *form.qryField;
    q.SetConnection(&AOwner->dbsMain());
    q.SetSQL(FieldListSQL(AOwner->DBVer()));
    // Bound as values and not written into the statement, so schema and table names need no
    // quoting.
    q.ParamByName(u"SCHEMA"_qs).SetAsString(Schema);
    q.ParamByName(u"TBLNAME"_qs).SetAsString(TableName);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) columns << q.Fields(0).AsString();
    // The names are copied by now, so the result set need not stay open while the user decides.
    q.Close();
    form.FillLists(columns, FieldList);

    form.LoadSettings();
    // Confirming with an empty left list keeps the caller's choice. That includes the case where
    // FieldList named every column: FillLists then shows none as chosen, and an immediate
    // confirmation changes nothing.
    if (form.exec() == QDialog::Accepted && form.lstSelect->count() > 0) FieldList = form.ChosenFields();
}

void TfrmFieldList::FillLists(const QStringList& Columns, const QStringList& FieldList) {
    lstSelect->clear();
    lstAll->clear();
    // The walk follows Columns, so the order within FieldList is not carried over: a choice of c,
    // a from columns a, b, c is shown as a, c. Names in FieldList that match no column appear in
    // neither list.
    for (const QString& name : Columns) {
        const bool chosen = FieldList.contains(name, Qt::CaseInsensitive) ||
                            FieldList.contains(QuoteIdent(name), Qt::CaseInsensitive);
        (chosen ? lstSelect : lstAll)->addItem(name);
    }
    // A choice of every column is no choice.
    if (lstAll->count() == 0) MoveItems(lstSelect, lstAll, false);
}

QStringList TfrmFieldList::ChosenFields() const {
    QStringList names;
    for (int i = 0; i < lstSelect->count(); ++i) names << lstSelect->item(i)->text();
    return names;
}

void TfrmFieldList::LoadSettings() {
    if (!GlobalRegistry) return;
    try {
        if (!GlobalRegistry->OpenKey(FieldListKey(), true)) return;
        // A minimised window opens normal.
        if (GlobalRegistry->GetInteger(u"WindowState"_qs, 0) == 2) {
            setWindowState(Qt::WindowMaximized);
        } else {
            setWindowState(Qt::WindowNoState);
            // A missing value falls back to the current size, so on first use the constructor's
            // 353 by 380 stays.
            resize(GlobalRegistry->GetInteger(u"Width"_qs, width()),
                   GlobalRegistry->GetInteger(u"Height"_qs, height()));
        }
        GlobalRegistry->CloseKey();
    } catch (const ERegistryException&) {
    }
}

void TfrmFieldList::SaveSettings() {
    if (!GlobalRegistry) return;
    try {
        if (!GlobalRegistry->OpenKey(FieldListKey(), true)) return;
        const Qt::WindowStates state = windowState();
        // Minimised is tested first, since a window can carry both flags at once. The value 1 is
        // stored as such, but LoadSettings treats it like 0.
        const int value = state.testFlag(Qt::WindowMinimized)   ? 1
                          : state.testFlag(Qt::WindowMaximized) ? 2
                                                                : 0;
        GlobalRegistry->WriteInteger(u"WindowState"_qs, value);
        // In the other states the current size is not the normal one, so the last normal size
        // stays stored.
        if (value == 0) {
            GlobalRegistry->WriteInteger(u"Width"_qs, width());
            GlobalRegistry->WriteInteger(u"Height"_qs, height());
        }
        GlobalRegistry->CloseKey();
    } catch (const ERegistryException&) {
    }
}

void TfrmFieldList::btnInsClick() {
    // Moved items go to the end of the left list: adding c and then a gives the result c, a.
    MoveItems(lstAll, lstSelect, true);
}
void TfrmFieldList::btnDelClick() {
    MoveItems(lstSelect, lstAll, true);
}
void TfrmFieldList::btnInsAllClick() {
    MoveItems(lstAll, lstSelect, false);
}
void TfrmFieldList::btnDelAllClick() {
    MoveItems(lstSelect, lstAll, false);
}
void TfrmFieldList::btnSelectClick() {
    accept();
}
void TfrmFieldList::btnExitClick() {
    reject();
}

void TfrmFieldList::resizeEvent(QResizeEvent* E) {
    QDialog::resizeEvent(E);
    const int w = width();
    const int h = height();
    pnlTop->setGeometry(0, 0, w, TopHeight);
    pnlBottom->setGeometry(0, h - BottomHeight, w, BottomHeight);
    // At 353 by 380 the middle panel gets 380 - 21 - 28 = 331 in height. The limit of 0 covers a
    // dialog lower than the two bars together. A change of size here reaches pnlSelectResize
    // through the event filter.
    pnlSelect->setGeometry(0, TopHeight, w, std::max(0, h - TopHeight - BottomHeight));
    FormResize();
}

void TfrmFieldList::FormResize() {
    // Centres the two buttons and the gap of 4 as one block: at width 353, 176 - 77 = 99, which
    // puts btnExit at 99 + 75 + 4 = 178.
    const int left = width() / 2 - (btnSelect->width() + btnExit->width() + 4) / 2;
    btnSelect->move(left, btnSelect->y());
    btnExit->move(left + btnSelect->width() + 4, btnExit->y());
}

void TfrmFieldList::pnlSelectResize() {
    const int w = pnlSelect->width();
    const int h = pnlSelect->height();
    // Keeps at least 40 pixels free between the lists for the tool bar. A width of 353 gives lists
    // of 156, with lstAll starting at 197.
    const int listWidth = std::max(0, (w - 40) / 2);
    lstSelect->setGeometry(0, 0, listWidth, h);
    lstAll->setGeometry(w - listWidth, 0, listWidth, h);
    // Taking an x from pnlSelect for a child of pnlTop works because both panels start at the
    // dialog's left edge.
    lblAll->setGeometry(lstAll->x() + 4, 0, std::max(0, w - lstAll->x() - 4), TopHeight);
    // 12 and 48 are half the width and half the height of the bar of four 24-pixel buttons, so it
    // sits centred.
    tolInsDel->move(w / 2 - 12, h / 2 - 48);
}

bool TfrmFieldList::eventFilter(QObject* Watched, QEvent* E) {
    if (Watched == pnlSelect && E->type() == QEvent::Resize) {
        // Not consumed: the event goes on to the base class and then to the panel.
        pnlSelectResize();
    } else if (E->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(E)->key();
        if (Watched == lstAll && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            btnInsClick();
            // Consumes the key, so neither the list nor the dialog acts on Enter as well.
            return true;
        }
        if (Watched == lstSelect && key == Qt::Key_Delete) {
            btnDelClick();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, E);
}
