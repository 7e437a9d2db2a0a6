#pragma once
// The child windows of an MDI frame, as the windows of this program walk them.

#include <QList>
#include <QString>

class QMdiArea;
class QMetaObject;
class QWidget;

// The child forms (the widgets inside the sub-windows): the active one first, then the
// others from the top of the stacking order down.
QList<QWidget*> MdiChildForms(QMdiArea* Area);

// The child form of class AClass (or a subclass) whose caption equals ACaption, searched from
// the last of MdiChildForms to the first; brought to the front when ShowWindow is true; nullptr when none.
QWidget* FindMdiChild(QMdiArea* Area, const QMetaObject* AClass, const QString& ACaption, bool ShowWindow);
