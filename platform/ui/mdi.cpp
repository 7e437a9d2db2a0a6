/*
 * Lists the forms inside an MDI area and finds one by class and caption. The search runs backwards
 * over the list: with A, B, C stacked bottom up and C active, the list is C, B, A and A is tested
 * first, so of two matches the lower one wins.
 */
#include "platform/ui/mdi.h"

#include <QMdiArea>
#include <QMdiSubWindow>

QList<QWidget*> MdiChildForms(QMdiArea* Area) {
    QList<QWidget*> forms;
    const QList<QMdiSubWindow*> subs = Area->subWindowList(QMdiArea::StackingOrder);
    QMdiSubWindow* active = Area->activeSubWindow();
    // The active form goes in here and is skipped below, so it is listed once.
    if (active && active->widget()) forms << active->widget();
    // Stacking order runs from the bottom up.
    for (auto it = subs.crbegin(); it != subs.crend(); ++it)
        if (*it != active && (*it)->widget()) forms << (*it)->widget();
    return forms;
}

QWidget* FindMdiChild(QMdiArea* Area, const QMetaObject* AClass, const QString& ACaption, bool ShowWindow) {
    // From the last child to the first.
    const QList<QWidget*> forms = MdiChildForms(Area);
    for (auto it = forms.crbegin(); it != forms.crend(); ++it) {
        QWidget* form = *it;
        if (!form->metaObject()->inherits(AClass) || form->windowTitle() != ACaption) continue;
        if (ShowWindow)
            if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) {
                sub->showNormal();
                Area->setActiveSubWindow(sub);
            }
        return form;
    }
    return nullptr;
}
