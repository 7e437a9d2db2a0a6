/*
 * A header view that owns its sections and reports size changes through callbacks.
 */
#pragma once
// Header control: a row of sections with text, width and alignment.

#include "platform/ui/listview.h"

#include <QHeaderView>

#include <functional>

class QStandardItemModel;

struct THeaderSection {
    QString Text;
    int Width = 50;
    TAlignment Alignment = TAlignment::taLeftJustify;
};

class THeaderControl : public QHeaderView {
    Q_OBJECT
public:
    explicit THeaderControl(QWidget* Parent = nullptr);

    int AddSection(const THeaderSection& S);
    int SectionCount() const { return count(); }
    THeaderSection Section(int I) const;
    void SetSectionWidth(int I, int Width) { resizeSection(I, Width); }
    // Viewport coordinates, so the value shifts as the header scrolls.
    int SectionLeft(int I) const { return sectionViewportPosition(I); }
    // Exclusive edge: a section at 100 that is 50 wide gives 150, the first pixel past it.
    int SectionRight(int I) const { return sectionViewportPosition(I) + sectionSize(I); }

    std::function<void(QObject* Sender)> OnResize;
    std::function<void(QObject* Sender, int Section)> OnSectionResize;

protected:
    void resizeEvent(QResizeEvent* E) override;

private:
    QStandardItemModel* FModel;
    // Runs parallel to the model's columns, one entry per added section.
    QList<TAlignment> FAlign;
};
