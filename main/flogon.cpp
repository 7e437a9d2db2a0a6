/*
 * Runs the logon: a dialog with the connection fields and a list of saved connections, opened by
 * ShowWindow, which repeats it until a connection opens or the user gives up. Prefill sets the
 * fields, then LoadConnectionList fills the list and completes the fields from matching entries,
 * so that order must stay. The connecting and the import are done by routines registered from
 * outside. Connections live in subkeys of the DATABASE settings key, while passwords go through
 * TKeptPasswords. FFilling mutes the selection handler while the list is changed by code.
 */
#include "main/flogon.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/kxCommonData.h"
#include "controls/kxcomctrls.h"
#include "controls/kxstdctl.h"
#include "core/kxmainintf.h"
#include "core/kxreg.h"
#include "core/kxsub_env.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_records.h"
#include "platform/exception.h"
#include "platform/ui/actionlist.h"
#include "platform/ui/application.h"
#include "platform/ui/help.h"
#include "platform/ui/msgbox.h"

namespace {

// Sub items of a saved connection in lstUserID.
enum TEntryField {
    // These numbers are positions in the list that LoadConnectionList passes to SetSubItems, so
    // both must change together. The first five appear as columns after the user name; from
    // siPassword on there is no column, and the values just travel with the row.
    siHost = 0,
    siDatabase = 1,
    siSchema = 2,
    siPort = 3,
    siComment = 4,
    siPassword = 5,  // always empty: the password stays in the keyring
    siKeyName = 6,
    siForeground = 7,
    siBackground = 8,
};

const QString PasswordValue = u"Password"_qs;

// A static inside a function is built on first use, so a routine can be registered at whatever
// point of start-up.
TfrmLogon::TCreateConnectionRoutine& CreateRoutine() {
    static TfrmLogon::TCreateConnectionRoutine routine;
    return routine;
}

TfrmLogon::TImportRoutine& ImportRoutine() {
    static TfrmLogon::TImportRoutine routine;
    return routine;
}

QString DatabaseKey() {
    return SettingsKeyPath(u"DATABASE"_qs);
}

QString EntryKey(const QString& Name) {
    return DatabaseKey() + u'\\' + Name;
}

QString LayoutKey() {
    return SettingsKeyPath(u"GUI\\LOGON"_qs);
}

// Leading and trailing blanks and control characters (up to U+0020) removed.
QString TrimText(const QString& S) {
    qsizetype first = 0, last = S.size();
    while (first < last && S.at(first).unicode() <= 0x20) ++first;
    while (last > first && S.at(last - 1).unicode() <= 0x20) --last;
    return S.mid(first, last - first);
}

QStringList SplitLines(const QString& Text) {
    // The pair CR LF stands first in the pattern so that it counts as one break. One empty last
    // line is dropped, so "DB000\r\nDB001\r\n" gives two names and an empty text gives none.
    static const QRegularExpression LineBreak(u"\r\n|\r|\n"_qs);
    QStringList lines = Text.split(LineBreak);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

qsizetype IndexOfName(const QStringList& List, const QString& Name) {
    for (qsizetype i = 0; i < List.size(); ++i)
        if (List.at(i).compare(Name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Written as a signed number because ColorOfText reads with toInt, which refuses values above
// 2147483647. A colour with its top bit set is stored as a negative number and gets the same bits
// back on reading.
QString ColorText(TColor Color) {
    return QString::number(qint32(Color));
}

TColor ColorOfText(const QString& Text, TColor Default) {
    bool ok = false;
    const qint32 value = Text.toInt(&ok);
    return ok ? TColor(value) : Default;
}

// #RRGGBB as 0x00BBGGRR.
constexpr TColor FromRGB(quint32 Rgb) {
    // Swaps the outer two bytes and leaves green in place: 0xFFDAB9 becomes 0x00B9DAFF.
    return ((Rgb & 0xFF) << 16) | (Rgb & 0xFF00) | ((Rgb >> 16) & 0xFF);
}

struct TNamedColor {
    const char16_t* Name;
    TColor Color;
};

const TNamedColor NamedColors[] = {
    {u"ゲインズボロ", FromRGB(0xDCDCDC)},   {u"ライトイエロー", FromRGB(0xFFFFE0)},
    {u"ピーチパフ", FromRGB(0xFFDAB9)},     {u"マネーグリーン", FromRGB(0xC0DCC0)},
    {u"ライトグリーン", FromRGB(0x90EE90)}, {u"ライトシアン", FromRGB(0xE0FFFF)},
    {u"スカイブルー", FromRGB(0xA6CAF0)},   {u"ライトブルー", FromRGB(0xADD8E6)},
    {u"プラム", FromRGB(0xDDA0DD)},
};

TkxStrEdit* NewEdit(QWidget* Parent, const QString& Name) {
    auto* edit = new TkxStrEdit(Parent);
    edit->setObjectName(Name);
    edit->setMaxLength(255);
    return edit;
}

}  // namespace

// --- TColorBoxEx

TColorBoxEx::TColorBoxEx(QWidget* Parent) : QComboBox(Parent) {
    setObjectName(u"cbxPersonalColor"_qs);
    const QSize swatch(16, 16);
    setIconSize(swatch);
    // Item 0 is the slot for a custom colour, item 1 the default and the named colours follow from
    // item 2. SetSelected and the handler below rely on item 0 being the custom one.
    addItem(u"カスタム..."_qs, QVariant::fromValue<uint>(clNone));
    addItem(QIcon(Swatch(clBtnFace, swatch)), u"デフォルト"_qs, QVariant::fromValue<uint>(clBtnFace));
    for (const TNamedColor& named : NamedColors)
        addItem(QIcon(Swatch(named.Color, swatch)), QString::fromUtf16(named.Name),
                QVariant::fromValue<uint>(named.Color));
    setCurrentIndex(1);
    // Qt emits activated for a choice by the user, not for setCurrentIndex, so setting a colour
    // from code does not open the colour picker.
    connect(this, &QComboBox::activated, this, [this](int Index) {
        if (Index == 0)
            PickCustomColor();
        else
            FLastIndex = Index;
    });
}

TColor TColorBoxEx::Selected() const {
    return TColor(currentData().toUInt());
}

void TColorBoxEx::SetSelected(TColor Color) {
    // The search skips the custom slot, so a listed colour selects its named item. A colour that
    // is not listed is put into item 0 and that item becomes current.
    for (int i = 1; i < count(); ++i) {
        if (TColor(itemData(i).toUInt()) == Color) {
            setCurrentIndex(i);
            FLastIndex = i;
            return;
        }
    }
    SetCustomColor(Color);
    setCurrentIndex(0);
    FLastIndex = 0;
}

bool TColorBoxEx::PickCustomColor() {
    // The box already shows the custom item when this runs, so the earlier choice comes from
    // FLastIndex. It is the picker's starting colour and the item to go back to when the picker is
    // cancelled.
    quint32 color = TColor(itemData(FLastIndex).toUInt());
    if (!SelectColor(this, color)) {
        setCurrentIndex(FLastIndex);
        return false;
    }
    SetSelected(color);
    return true;
}

void TColorBoxEx::SetCustomColor(TColor Color) {
    setItemData(0, QVariant::fromValue<uint>(Color));
    setItemIcon(0, QIcon(Swatch(Color, iconSize())));
}

QPixmap TColorBoxEx::Swatch(TColor Color, const QSize& Size) {
    QPixmap pixmap(Size);
    // The black fill shows through as a one-pixel frame around the colour. When the colour cannot
    // be resolved to RGB, the whole swatch stays black.
    pixmap.fill(Qt::black);
    TColor rgb = 0;
    if (ColorToRGB(Color, rgb)) {
        QPainter painter(&pixmap);
        painter.fillRect(QRect(QPoint(0, 0), Size).adjusted(1, 1, -1, -1), ColorToQColor(rgb));
    }
    return pixmap;
}

// --- TfrmLogon

void TfrmLogon::SetCreateConnectionRoutine(TCreateConnectionRoutine Routine) {
    CreateRoutine() = std::move(Routine);
}

bool TfrmLogon::HasCreateConnectionRoutine() {
    return bool(CreateRoutine());
}

void TfrmLogon::SetImportRoutine(TImportRoutine Routine) {
    ImportRoutine() = std::move(Routine);
}

QString TfrmLogon::PasswordKey(const QString& EntryName) {
    return EntryKey(EntryName) + u'\\' + PasswordValue;
}

// Builds the controls, then the actions and layout, and connects the signals last, so that the
// handlers find the widgets and FActions in place. The list stays empty until LoadConnectionList
// is called.
TfrmLogon::TfrmLogon(QWidget* AOwner) : QDialog(AOwner) {
    setObjectName(u"frmLogon"_qs);
    setWindowTitle(u"ログオン"_qs);
    SetHelpContext(this, HelpContext);
    setSizeGripEnabled(true);

    txtUserID = NewEdit(this, u"txtUserID"_qs);
    txtPassword = NewEdit(this, u"txtPassword"_qs);
    txtPassword->setEchoMode(QLineEdit::Password);
    txtDatabase = NewEdit(this, u"txtDatabase"_qs);
    txtHost = NewEdit(this, u"txtHost"_qs);
    txtPort = new TkxNumEdit(this);
    txtPort->setObjectName(u"txtPort"_qs);
    // Five digits are enough for the highest port, 65535; the range itself is checked in
    // actOkExecute.
    txtPort->setMaxLength(5);
    txtSchema = NewEdit(this, u"txtSchema"_qs);
    txtComment = NewEdit(this, u"txtComment"_qs);
    cbxPersonalColor = new TColorBoxEx(this);
    chkSave = new TkxCheckBox(this);
    chkSave->setObjectName(u"chkSave"_qs);
    chkSave->setText(u"接続先リストに登録する"_qs);
    chkSave->SetChecked(false);

    lstUserID = new TkxListView(this);
    lstUserID->setObjectName(u"lstUserID"_qs);
    lstUserID->SetViewStyle(TViewStyle::vsReport);
    lstUserID->SetReadOnly(true);
    lstUserID->SetRowSelect(true);
    lstUserID->SetSmallImages(&imgLogonList);
    lstUserID->SetSortKey(0);
    lstUserID->AddColumn({u"ユーザー"_qs, 100});
    lstUserID->AddColumn({u"サーバー"_qs, 120});
    lstUserID->AddColumn({u"データベース"_qs, 100});
    lstUserID->AddColumn({u"スキーマ"_qs, 100});
    lstUserID->AddColumn({u"ポート"_qs, 59});
    lstUserID->AddColumn({u"コメント"_qs, 100, TAlignment::taLeftJustify, true});

    // Without a main window there are no images; the actions then have no icon and their tool
    // buttons show text instead.
    const TImageList* images = GlobalMainWindow ? GlobalMainWindow->imgMain() : nullptr;
    auto newAction = [this, images](const QString& Name, const QString& Caption, int Image) {
        auto* action = new QAction(Caption, this);
        action->setObjectName(Name);
        if (images && Image >= 0) action->setIcon(images->Icon(Image));
        return action;
    };
    actUp = newAction(u"actUp"_qs, u"上へ移動"_qs, 35);
    actDown = newAction(u"actDown"_qs, u"下へ移動"_qs, 36);
    actDel = newAction(u"actDel"_qs, u"削除"_qs, 41);
    actImport = newAction(u"actImport"_qs, u"接続先リストの取込"_qs, 8);
    actOk = newAction(u"actOk"_qs, u"接続"_qs, -1);
    actCancel = newAction(u"actCancel"_qs, u"キャンセル"_qs, -1);

    auto newToolButton = [this](const QString& Name, QAction* Action) {
        auto* button = new QToolButton(this);
        button->setObjectName(Name);
        button->setDefaultAction(Action);
        button->setToolButtonStyle(Action->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
        return button;
    };
    btnUp = newToolButton(u"btnUp"_qs, actUp);
    btnDown = newToolButton(u"btnDown"_qs, actDown);
    btnDel = newToolButton(u"btnDel"_qs, actDel);
    btnImport = newToolButton(u"btnImport"_qs, actImport);

    btnOk = new QPushButton(actOk->text(), this);
    btnOk->setObjectName(u"btnOk"_qs);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(actCancel->text(), this);
    btnCancel->setObjectName(u"btnCancel"_qs);
    btnCancel->setAutoDefault(false);
    // QPushButton cannot take an action as QToolButton does, so click and enabled state are tied
    // by hand. Without the second connection the OK button would stay enabled while actOk is
    // disabled.
    for (auto [button, action] : {std::pair{btnOk, actOk}, std::pair{btnCancel, actCancel}}) {
        button->setMinimumWidth(75);
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, button,
                [button, action] { button->setEnabled(action->isEnabled()); });
    }

    // Layout: the fields in a grid, the colour box under the comment, then the saved list.
    auto* fields = new QGridLayout;
    int row = 0;
    auto addField = [&](const QString& Label, QWidget* Field) {
        auto* label = new QLabel(Label, this);
        label->setBuddy(Field);
        fields->addWidget(label, row, 0);
        fields->addWidget(Field, row, 1);
        ++row;
    };
    addField(u"ユーザー"_qs, txtUserID);
    addField(u"パスワード"_qs, txtPassword);
    addField(u"データベース"_qs, txtDatabase);
    addField(u"サーバー"_qs, txtHost);
    addField(u"ポート"_qs, txtPort);
    addField(u"接続スキーマ"_qs, txtSchema);
    addField(u"コメント"_qs, txtComment);
    addField(u"識別色"_qs, cbxPersonalColor);
    fields->addWidget(chkSave, row, 1);
    fields->setColumnStretch(1, 1);

    auto* listBar = new QHBoxLayout;
    auto* listLabel = new QLabel(u"接続先リスト"_qs, this);
    listLabel->setBuddy(lstUserID);
    listBar->addWidget(listLabel);
    listBar->addStretch(1);
    for (QToolButton* button : {btnUp, btnDown, btnDel, btnImport}) listBar->addWidget(button);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(listBar);
    layout->addWidget(lstUserID, 1);
    layout->addLayout(buttons);

    QWidget::setTabOrder(txtComment, cbxPersonalColor);
    QWidget::setTabOrder(cbxPersonalColor, chkSave);
    QWidget::setTabOrder(chkSave, lstUserID);

    connect(actOk, &QAction::triggered, this, [this] { actOkExecute(); });
    connect(actCancel, &QAction::triggered, this, [this] { actCancelExecute(); });
    connect(actUp, &QAction::triggered, this, [this] { actUpExecute(); });
    connect(actDown, &QAction::triggered, this, [this] { actDownExecute(); });
    connect(actDel, &QAction::triggered, this, [this] { actDelExecute(); });
    connect(actImport, &QAction::triggered, this, [this] { actImportExecute(); });

    FActions = new TkxActionList(this);
    FActions->SetOnUpdate(actOk, [this](QAction*) { actOkUpdate(); });
    FActions->SetOnUpdate(actUp, [this](QAction*) { actUpUpdate(); });
    FActions->SetOnUpdate(actDown, [this](QAction*) { actDownUpdate(); });
    FActions->SetOnUpdate(actDel, [this](QAction*) { actDelUpdate(); });
    FActions->SetOnUpdate(actImport, [this](QAction*) { actImportUpdate(); });
    // These are the five fields actOkUpdate looks at, so OK follows the typing. The port edit is
    // cast because the list needs one common pointer type.
    for (TkxStrEdit* edit : {txtUserID, txtPassword, txtHost, static_cast<TkxStrEdit*>(txtPort), txtDatabase})
        connect(edit, &QLineEdit::textChanged, this, [this] { UpdateActions(); });

    connect(lstUserID->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // While code refills or reorders the list, selection changes must not overwrite what the
        // user has typed in the fields.
        if (FFilling) return;
        if (TListItem* item = lstUserID->Selected()) lstUserIDSelectItem(item);
        UpdateActions();
    });
    // Keys arrive at the list itself but mouse events at its viewport, so both need the filter.
    lstUserID->installEventFilter(this);
    lstUserID->viewport()->installEventFilter(this);

    resize(DesignedWidth, DesignedHeight);
    setMinimumSize(220, 500);
    UpdateActions();
}

TfrmLogon::~TfrmLogon() {
    // The list is a child widget, which Qt deletes in the base class destructor, after the
    // dialog's own members are gone. It has to let go of imgLogonList before that.
    lstUserID->SetSmallImages(nullptr);
}

void TfrmLogon::UpdateActions() {
    FActions->UpdateActions();
}

// Returning true ends the event here; otherwise Enter would also go on to the list and the
// dialog's default button.
bool TfrmLogon::eventFilter(QObject* Watched, QEvent* E) {
    if (Watched == lstUserID && E->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(E);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            actOkExecute();
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            actDelExecute();
            return true;
        }
    } else if (Watched == lstUserID->viewport() && E->type() == QEvent::MouseButtonDblClick) {
        actOkExecute();
        return true;
    }
    return QDialog::eventFilter(Watched, E);
}

// Returns true once a connection is open, and false when the user cancels or the connecting
// routine raises EAbort. With AutoPass the first round connects at once without showing the
// dialog; if that fails, later rounds show it.
bool TfrmLogon::ShowWindow(const QString& Host, const QString& Port, const QString& DBName,
                           const QString& Schema, const QString& UserID, const QString& Password,
                           bool AutoPass) {
    // Opening the connection window is the main window's routine; without it there is no way
    // to log on, and saying so is better than a dialog whose OK does nothing.
    TCreateConnectionRoutine create = CreateRoutine();
    if (!create)
        throw EKxException(u"接続ウィンドウを開く処理が登録されていないため、ログオンできません。"_qs);

    TLogonValues given{Host, Port, DBName, Schema, UserID, Password};
    bool autoPass = AutoPass;
    // A failed connection shows its error and runs the dialog again with the values typed.
    for (;;) {
        // Each round builds a new dialog, so the saved list and the window size are read afresh,
        // while the typed values survive in "given".
        TfrmLogon dialog(GlobalMainWindow ? GlobalMainWindow->Form() : nullptr);
        // Must come before LoadConnectionList, which compares the saved entries with these fields
        // to find password, comment and colour.
        dialog.Prefill(given.Host, given.Port, given.Database, given.Schema, given.UserID, given.Password);
        dialog.LoadConnectionList();
        {
            TkxRegistry reg;
            if (reg.OpenKeyReadOnly(LayoutKey()))
                dialog.resize(reg.GetInteger(u"Width"_qs, DesignedWidth),
                              reg.GetInteger(u"Height"_qs, DesignedHeight));
        }
        dialog.txtDatabase->deselect();
        dialog.UpdateActions();

        if (!autoPass) {
            PlaceForm(&dialog, -1, -1);
            if (dialog.exec() != QDialog::Accepted) return false;
        }

        {
            // Reached after OK or an automatic logon; a cancelled dialog has returned already, so
            // its new size is not kept.
            TkxRegistry reg;
            if (reg.OpenKey(LayoutKey(), true)) {
                reg.WriteInteger(u"Width"_qs, dialog.width());
                reg.WriteInteger(u"Height"_qs, dialog.height());
            }
        }

        const TLogonValues values{dialog.txtHost->text(),
                                  dialog.txtPort->text(),
                                  dialog.txtDatabase->text(),
                                  dialog.txtSchema->text(),
                                  dialog.txtUserID->text(),
                                  dialog.txtPassword->text(),
                                  dialog.cbxPersonalColor->Selected()};
        try {
            create(values);
        } catch (const EAbort&) {
            return false;
        } catch (...) {
            ShowException(std::current_exception());
            given = values;
            // From here on the user has to see the dialog; with the flag left on, the same failing
            // values would be tried again without end.
            autoPass = false;
            continue;
        }
        // The connection is open: a failed save is told, the logon still succeeded.
        try {
            // Saving waits until the connection is open, so values that failed to connect are not
            // remembered.
            dialog.SaveConnectionList(true);
        } catch (...) {
            ShowException(std::current_exception());
        }
        return true;
    }
}

void TfrmLogon::Prefill(const QString& Host, const QString& Port, const QString& DBName,
                        const QString& Schema, const QString& UserID, const QString& Password) {
    // UserID alone decides the source. When it is empty, the other arguments are ignored and the
    // last logon is read from the store. No password is read there; a matching saved entry can
    // supply it in LoadConnectionList.
    if (!UserID.isEmpty()) {
        txtHost->setText(TrimText(Host));
        txtPort->setText(TrimText(Port));
        txtDatabase->setText(TrimText(DBName));
        txtSchema->setText(TrimText(Schema));
        txtUserID->setText(TrimText(UserID));
        txtPassword->setText(TrimText(Password));
        return;
    }
    TkxRegistry reg;
    if (!reg.OpenKeyReadOnly(DatabaseKey())) return;
    txtUserID->setText(reg.GetString(u"UserID"_qs, QString()));
    txtDatabase->setText(reg.GetString(u"Database"_qs, QString()));
    txtHost->setText(reg.GetString(u"Host"_qs, QString()));
    txtPort->setText(reg.GetString(u"Port"_qs, QString()));
    txtSchema->setText(reg.GetString(u"Schema"_qs, QString()));
    txtComment->setText(reg.GetString(u"Comment"_qs, QString()));
    cbxPersonalColor->SetSelected(TColor(reg.GetInteger(u"BackgroundColor"_qs, qint32(clBtnFace))));
}

// User, database and schema must agree in letter case, host and port need not: host "DBSRV"
// matches "dbsrv", but user "Scott" does not match "scott". Comment, colour and password play no
// part, so entries that differ just in those count as the same connection.
bool TfrmLogon::MatchesDialog(const TListItem* Item) const {
    const QStringList& sub = Item->SubItems();
    return Item->Caption() == txtUserID->text() && sub.value(siDatabase) == txtDatabase->text() &&
           sub.value(siHost).compare(txtHost->text(), Qt::CaseInsensitive) == 0 &&
           sub.value(siSchema) == txtSchema->text() &&
           sub.value(siPort).compare(txtPort->text(), Qt::CaseInsensitive) == 0;
}

// Passwords are fetched when an entry is needed rather than kept in the list rows. An entry whose
// key does not open gives an empty text.
QString TfrmLogon::EntryPassword(const QString& EntryName) const {
    TkxRegistry reg;
    if (!reg.OpenKey(EntryKey(EntryName), false)) return QString();
    TKeptPasswords passwords;
    const QString password = passwords.Load(reg, PasswordValue);
    // An old scrambled value: into the keyring, and out of the store once the keyring has it.
    if (!password.isEmpty() && reg.ValueExists(PasswordValue)) passwords.Save(reg, PasswordValue, password);
    return password;
}

void TfrmLogon::LoadConnectionList() {
    GetPgInstallDir();

    QStringList subKeys, order;
    {
        TkxRegistry reg;
        if (reg.OpenKeyReadOnly(DatabaseKey())) {
            reg.GetKeyNames(subKeys);
            // Without a stored order, the subkeys are taken in the order the store lists them.
            order = SplitLines(reg.GetString(u"Sort"_qs, subKeys.join(u"\r\n"_qs)));
        }
    }
    // Names of Sort without a key go; the keys Sort does not name follow in the store's order.
    for (qsizetype i = order.size() - 1; i >= 0; --i) {
        const qsizetype key = IndexOfName(subKeys, order.at(i));
        if (key < 0) {
            order.removeAt(i);
        } else {
            order[i] = subKeys.at(key);
            subKeys.removeAt(key);
        }
    }
    order += subKeys;

    FFilling = true;
    lstUserID->BeginUpdate();
    lstUserID->ClearItems();
    for (const QString& name : order) {
        TkxRegistry reg;
        if (!reg.OpenKeyReadOnly(EntryKey(name))) continue;
        TListItem* item = lstUserID->AddItem(reg.GetString(u"UserID"_qs, QString()));
        // The values must stand in the order of TEntryField. The empty text holds the place of
        // siPassword, and the name after it leads back to the entry's key.
        item->SetSubItems({
            reg.GetString(u"Host"_qs, QString()),
            reg.GetString(u"DataBase"_qs, QString()),
            reg.GetString(u"Schema"_qs, QString()),
            reg.GetString(u"Port"_qs, QString()),
            reg.GetString(u"Comment"_qs, QString()),
            QString(),
            name,
            ColorText(TColor(reg.GetInteger(u"ForegroundColor"_qs, 0))),
            ColorText(TColor(reg.GetInteger(u"BackgroundColor"_qs, qint32(clBtnFace)))),
        });
    }
    lstUserID->EndUpdate();
    FFilling = false;

    // The dialog takes what the matching entries hold; a password only into an empty field.
    const bool takePassword = txtPassword->text().isEmpty();
    for (int i = 0; i < lstUserID->ItemCount(); ++i) {
        const TListItem* item = lstUserID->Item(i);
        // The loop does not stop at a match: when several entries fit, the last one in the list
        // sets the comment and colour. Whether to take a password was decided before the loop, so
        // a first match does not shut out a later one.
        if (!MatchesDialog(item)) continue;
        if (takePassword) txtPassword->setText(EntryPassword(item->SubItems().value(siKeyName)));
        txtComment->setText(item->SubItems().value(siComment));
        cbxPersonalColor->SetSelected(ColorOfText(item->SubItems().value(siBackground), clBtnFace));
    }
    RebuildSwatches();
    UpdateActions();
}

// Gives row i the image i, filled with that entry's background colour. Run it again after the rows
// are built anew from the store.
void TfrmLogon::RebuildSwatches() {
    imgLogonList = TImageList(16, 16);
    const QSize size(imgLogonList.Width(), imgLogonList.Height());
    for (int i = 0; i < lstUserID->ItemCount(); ++i) {
        TListItem* item = lstUserID->Item(i);
        imgLogonList.SetIcon(i, QIcon(TColorBoxEx::Swatch(
                                    ColorOfText(item->SubItems().value(siBackground), clBtnFace), size)));
        item->SetImageIndex(i);
    }
    lstUserID->SetSmallImages(&imgLogonList);
}

// Works in three steps: the list order, then the last logon (with WithLogonValues), then the saved
// entry when the check box is on. Without WithLogonValues an entry that matches the fields is
// updated, but no new one is made.
void TfrmLogon::SaveConnectionList(bool WithLogonValues) {
    QStringList names;
    for (int i = 0; i < lstUserID->ItemCount(); ++i) names << lstUserID->Item(i)->SubItems().value(siKeyName);

    TkxRegistry reg;
    if (!reg.OpenKey(DatabaseKey(), true)) return;
    // A new entry made below is not yet in this order; LoadConnectionList puts such keys at the
    // end.
    reg.WriteString(u"Sort"_qs, names.join(u"\r\n"_qs));
    if (WithLogonValues) {
        reg.WriteString(u"UserID"_qs, txtUserID->text());
        reg.WriteString(u"Database"_qs, txtDatabase->text());
        reg.WriteString(u"Host"_qs, txtHost->text());
        reg.WriteString(u"Port"_qs, txtPort->text());
        reg.WriteString(u"Schema"_qs, txtSchema->text());
    }
    if (!chkSave->Checked()) return;

    const TColor background = cbxPersonalColor->Selected();
    const TColor foreground = TkxConnectionManager::GetInvertColor(background);
    QString entry;
    bool isNew = false;
    // Stops at the first entry that matches the fields, as entry is then no longer empty.
    for (int i = 0; i < lstUserID->ItemCount() && entry.isEmpty(); ++i)
        if (MatchesDialog(lstUserID->Item(i))) entry = lstUserID->Item(i)->SubItems().value(siKeyName);
    if (entry.isEmpty()) {
        if (!WithLogonValues) return;
        QStringList subKeys;
        reg.GetKeyNames(subKeys);
        // Takes the lowest free number: with DB000 and DB002 in the store, the new entry is DB001.
        // Three digits are a minimum, so DB999 is followed by DB1000.
        for (int n = 0; entry.isEmpty(); ++n) {
            const QString name = QString::asprintf("DB%.3d", n);
            if (IndexOfName(subKeys, name) < 0) entry = name;
        }
        isNew = true;
    }

    // The same reg moves from the DATABASE key to the entry's key, so the order, the last logon
    // and the search for a free name must be done by now.
    if (!reg.OpenKey(EntryKey(entry), true)) return;
    // An existing entry was found by these very values, so they are written for a new one alone.
    // An entry matched with a host in other letter case keeps its own spelling.
    if (isNew) {
        reg.WriteString(u"UserID"_qs, txtUserID->text());
        reg.WriteString(u"Database"_qs, txtDatabase->text());
        reg.WriteString(u"Host"_qs, txtHost->text());
        reg.WriteString(u"Port"_qs, txtPort->text());
        reg.WriteString(u"Schema"_qs, txtSchema->text());
    }
    reg.WriteString(u"Comment"_qs, txtComment->text());
    reg.WriteInteger(u"ForegroundColor"_qs, qint32(foreground));
    reg.WriteInteger(u"BackgroundColor"_qs, qint32(background));
    TKeptPasswords passwords;
    passwords.Save(reg, PasswordValue, txtPassword->text());
    // The key is closed before the user may be told that the password was not kept.
    reg.CloseKey();
    passwords.TellIfNotKept();
}

void TfrmLogon::actOkUpdate() {
    // User, host, port and database must be given. The password may stay empty when the password
    // file supplies one for exactly this connection.
    const bool given = !txtUserID->text().isEmpty() && !txtHost->text().isEmpty() &&
                       !txtPort->text().isEmpty() && !txtDatabase->text().isEmpty();
    // The values as OK trims them are the ones the client library looks up.
    actOk->setEnabled(given && (!txtPassword->text().isEmpty() ||
                                FPassFile.Supplies(TrimText(txtHost->text()), TrimText(txtPort->text()),
                                                   TrimText(txtDatabase->text()),
                                                   TrimText(txtUserID->text()))));
}

void TfrmLogon::actOkExecute() {
    // Trims before the port is checked and before ShowWindow reads the fields, so the connection
    // and the saved values are the trimmed ones. The comment is left as typed.
    for (TkxStrEdit* edit :
         {txtUserID, txtPassword, txtDatabase, txtHost, static_cast<TkxStrEdit*>(txtPort), txtSchema})
        edit->setText(TrimText(edit->text()));
    bool ok = false;
    const int port = txtPort->text().toInt(&ok);
    // An empty or non-numeric port, 0 and 65536 all fail here; the dialog then stays open with its
    // values.
    if (ok && port >= 1 && port <= 65535) {
        accept();
        return;
    }
    ShowMsg(u"ポートの範囲は1～65535です。"_qs, MB_ICONWARNING);
}

void TfrmLogon::actCancelExecute() {
    reject();
}

// Both positions must be valid rows, as the callers check. To is the position after removal:
// moving row 2 of A, B, C to 1 leaves A, B and then gives A, C, B. The new order reaches the store
// when SaveConnectionList next runs, so cancelling the dialog drops it.
void TfrmLogon::MoveItem(int From, int To) {
    struct TRow {
        QString Caption;
        QStringList SubItems;
        int ImageIndex;
    };
    std::vector<TRow> rows;
    for (int i = 0; i < lstUserID->ItemCount(); ++i) {
        const TListItem* item = lstUserID->Item(i);
        // The image index travels with the row, because the swatches are not rebuilt after a move.
        rows.push_back({item->Caption(), item->SubItems(), item->ImageIndex()});
    }
    TRow moved = rows[From];
    rows.erase(rows.begin() + From);
    rows.insert(rows.begin() + To, moved);

    FFilling = true;
    lstUserID->BeginUpdate();
    lstUserID->ClearItems();
    for (const TRow& row : rows) {
        TListItem* item = lstUserID->AddItem(row.Caption);
        item->SetSubItems(row.SubItems);
        item->SetImageIndex(row.ImageIndex);
    }
    lstUserID->EndUpdate();
    TListItem* item = lstUserID->Item(To);
    // Clearing the list lost the selection. It is set again while FFilling is still on, so the
    // moved row does not reload the fields.
    lstUserID->setCurrentItem(item);
    item->SetSelected(true);
    FFilling = false;
    UpdateActions();
}

void TfrmLogon::actUpExecute() {
    const TListItem* item = lstUserID->Selected();
    if (item && item->Index() > 0) MoveItem(item->Index(), item->Index() - 1);
}

void TfrmLogon::actUpUpdate() {
    const TListItem* item = lstUserID->Selected();
    actUp->setEnabled(item && item->Index() > 0);
}

void TfrmLogon::actDownExecute() {
    const TListItem* item = lstUserID->Selected();
    if (item && item->Index() < lstUserID->ItemCount() - 1) MoveItem(item->Index(), item->Index() + 1);
}

void TfrmLogon::actDownUpdate() {
    const TListItem* item = lstUserID->Selected();
    actDown->setEnabled(item && item->Index() < lstUserID->ItemCount() - 1);
}

// Removes the entry from the store at once, without asking, so cancelling the dialog does not
// bring it back. The stored order may still name it until the next save; LoadConnectionList drops
// names without a key.
void TfrmLogon::actDelExecute() {
    const TListItem* item = lstUserID->Selected();
    if (!item) return;
    // Name and index are copied now, since the item must not be used after its row is deleted.
    const QString name = item->SubItems().value(siKeyName);
    const int index = item->Index();
    {
        TkxRegistry reg;
        if (reg.OpenKey(EntryKey(name), false)) {
            TKeptPasswords passwords;
            // The password is kept outside the entry's key, so it is emptied separately, and while
            // that key can still be opened.
            passwords.Save(reg, PasswordValue, QString());
            reg.CloseKey();
        }
        reg.DeleteKey(EntryKey(name));
    }
    // When the row goes, the selection may pass to a neighbour; FFilling keeps that from replacing
    // the values in the fields.
    FFilling = true;
    lstUserID->DeleteItem(index);
    FFilling = false;
    UpdateActions();
}

void TfrmLogon::actDelUpdate() {
    actDel->setEnabled(lstUserID->Selected() != nullptr);
}

void TfrmLogon::actImportExecute() {
    TImportRoutine import = ImportRoutine();
    if (!import) return;
    const bool save = chkSave->Checked();
    // SaveConnectionList leaves the entry alone while the box is off, so it is switched on for
    // this call and put back afterwards, also when the save raises an exception. Thus the list
    // order and edits to a matching entry are stored before the list is reloaded.
    chkSave->SetChecked(true);
    try {
        SaveConnectionList(false);
    } catch (...) {
        chkSave->SetChecked(save);
        throw;
    }
    chkSave->SetChecked(save);
    LoadConnectionList();
    // The list was just reloaded, so the import routine gets rows that agree with the store. It is
    // loaded once more if the routine reports success, to show what was added.
    if (import(lstUserID)) {
        LoadConnectionList();
        ShowMsg(u"接続情報を取り込みました。"_qs, MB_ICONINFORMATION);
    }
}

void TfrmLogon::actImportUpdate() {
    // The import window comes with its own routine; until then there is nothing to open.
    actImport->setEnabled(bool(ImportRoutine()));
}

// Replaces the content of all fields, the password included, so an entry without a kept password
// empties that field. Each changed text also triggers UpdateActions through the edits' own
// signals.
void TfrmLogon::lstUserIDSelectItem(TListItem* Item) {
    const QStringList& sub = Item->SubItems();
    txtUserID->setText(Item->Caption());
    txtDatabase->setText(sub.value(siDatabase));
    txtPassword->setText(EntryPassword(sub.value(siKeyName)));
    txtHost->setText(sub.value(siHost));
    txtPort->setText(sub.value(siPort));
    txtSchema->setText(sub.value(siSchema));
    txtComment->setText(sub.value(siComment));
    cbxPersonalColor->SetSelected(ColorOfText(sub.value(siBackground), clBtnFace));
}
