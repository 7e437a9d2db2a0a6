#pragma once
// TfraGrant: the privilege frame. It lists which login and group roles hold which privileges
// on one object, lets the user change them for the selected roles, and writes the GRANT and
// REVOKE statements for the changes. Its host is a TkxForm whose owner is a connection window;
// the host's Reload calls ShowData again.

#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "platform/db/fdoid.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class TFDQuery;
class TListItem;
class TkxCheckListBox;
class TkxForm;
class TkxListView;
class TfrmObject;

// One privilege of a kind: its statement keyword and its check-list row.
struct TGrantPrivilege {
    QString Keyword;
    QString Caption;
};
// The privileges of an object kind, in column order; empty for a kind without any.
QList<TGrantPrivilege> GrantPrivileges(int Kind);
// The statement that reads the access list of an object of Kind, one row per entry (owner,
// grantee, privilege, grantable, array length, whether the list is NULL); empty for a kind
// without one. DBVer picks the package catalog.
QString GrantQuerySQL(int Kind, int DBVer);

class TfraGrant : public QWidget {
    Q_OBJECT
public:
    explicit TfraGrant(QWidget* AOwner);
    ~TfraGrant() override;

    // Loads the frame for one object: routines give their oid and argument type list, types
    // their data type code; others no oid and empty texts. Does nothing unless the frame stands in
    // a TkxForm whose owner is a connection window. Catalog errors raise.
    void ShowData(const QString& Schema, const QString& ObjName, TOid pintOid, const QString& pstrTypLst,
                  const QString& pstrDataType);
    // Appends the statements for the changed privileges, each followed by a line ";".
    void GetSource(QStringList& S) const;
    // Appends the statements that give every listed role the privileges shown, for an object
    // that was dropped and created again; a type or aggregate also takes PUBLIC's default right
    // back when the list hides PUBLIC for holding nothing.
    void GetSourceReregist(QStringList& S) const;

    // The selection: the grant-option boxes (none for PUBLIC alone), and the boxes' states from
    // the selected roles (checked when all hold a privilege, grayed when some do).
    void lstGrantClick();
    void lstGrantSelectItem();
    // The boxes to the selected roles; a grayed box leaves each role as it is.
    void chkGrantClick();
    // Reloads the host, which shows the frame again in the new mode.
    void rdoShowModeClick();

    // 0: only roles holding a privilege; 1: every role.
    int ShowMode() const;
    void SetShowMode(int Mode);

    // The states of Item: current of privilege I, and as loaded.
    static QString State(const TListItem* Item, int I);
    QString LoadedState(const TListItem* Item, int I) const;
    // The item whose caption is Name; nullptr when it is not listed.
    TListItem* FindItem(const QString& Name) const;
    // Whether the item held a privilege when loaded.
    bool Marked(const TListItem* Item) const { return FMarked.contains(Item); }
    int PrivilegeCount() const { return int(FPrivileges.size()); }

    TkxListView* lstGrant;
    QWidget* pnlTop;
    QLabel* lblComment;
    QGroupBox* grpGrantOption;
    TkxCheckListBox* chkGrant;
    QGroupBox* rdoShowMode;
    TFDQuery* qryGrant;

private:
    TkxForm* HostForm() const;
    QString ObjectText() const;
    QString Grantee(const TListItem* Item) const;
    void AddStatements(QStringList& S, const QString& Object, const TListItem* Item, int I, bool All) const;
    void Rebuild(TfrmObject* Owner);
    void ReadAcl(TfrmObject* Owner);

    QButtonGroup* FShowMode;
    int FObjType = 0;
    QString FSchema, FObjName;
    TOid L_intOID;
    QString L_strTypLst, L_strDataType;
    bool FUseLowerName = true;
    QList<TGrantPrivilege> FPrivileges;
    QSet<const TListItem*> FMarked;
};
