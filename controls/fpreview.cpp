/*
 * Plays the recorded pages of the main window's print job onto a private QPrinter shown in a
 * QPrintPreviewWidget. ShowWindow builds the dialog, draws it once and runs it modally; the job
 * must have been drawn before that. Turning a page or zooming changes FPage or FRate and calls
 * Render, which copies the paper settings from GlobalPrinter and makes the widget emit
 * paintRequested, so PaintPage runs inside Render. An exception travels back the same way:
 * PaintPage stores it in FRenderError and Render raises it again.
 */
#include "controls/fpreview.h"

#include <QAction>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "controls/kxprinter.h"
#include "core/kxmainintf.h"
#include "core/kxsub_records.h"
#include "platform/ui/application.h"
#include "platform/ui/help.h"
#include "platform/ui/imagelist.h"

using namespace Qt::Literals::StringLiterals;

TfrmPreview::TfrmPreview(QWidget* AOwner) : QDialog(AOwner), FPrinter(std::make_unique<QPrinter>()) {
    setObjectName(u"frmPreview"_s);
    setWindowTitle(u"印刷プレビュー"_s);
    SetHelpContext(this, HelpContext);
    // The page is placed on the paper by the program: draw from the paper's corner.
    FPrinter->setFullPage(true);

    const TImageList* Main = GlobalMainWindow ? GlobalMainWindow->imgMain() : nullptr;
    const TImageList* Buttons = GlobalMainWindow ? GlobalMainWindow->imgButton() : nullptr;
    if (Main) setWindowIcon(Main->Icon(99));

    tolCmd = new QToolBar(this);
    tolCmd->setObjectName(u"tolCmd"_s);
    tolCmd->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto Make = [&](QAction*& A, const char* Name, const QString& Caption, const QString& Hint, int Image,
                    void (TfrmPreview::*Work)()) {
        A = new QAction(Caption, this);
        A->setObjectName(QString::fromLatin1(Name));
        // The hint holds two texts around a bar: "前頁" before it becomes the tool tip, the sentence
        // after it the status tip.
        A->setToolTip(Hint.section(u'|', 0, 0));
        A->setStatusTip(Hint.section(u'|', 1));
        if (Buttons) A->setIcon(Buttons->Icon(Image));
        // The work can throw, since Render raises drawing errors again, so the slot runs it
        // through RunGuarded.
        connect(A, &QAction::triggered, this,
                [this, Work] { RunGuarded([this, Work] { (this->*Work)(); }); });
        tolCmd->addAction(A);
        if (auto* B = qobject_cast<QToolButton*>(tolCmd->widgetForAction(A))) B->setFixedWidth(78);
    };
    Make(actPrint, "actPrint", u"印刷(&P)"_s, u"印刷|ダイアグラムを印刷します。"_s, 98,
         &TfrmPreview::actPrintExecute);
    Make(actPrevPage, "actPrevPage", u"前頁(&R)"_s, u"前頁|前のページを表示します。"_s, 32,
         &TfrmPreview::actPrevPageExecute);
    Make(actNextPage, "actNextPage", u"次頁(&N)"_s, u"次頁|次のページを表示します。"_s, 33,
         &TfrmPreview::actNextPageExecute);
    Make(actZoomUp, "actZoomUp", u"拡大(&U)"_s, u"拡大|印刷イメージを拡大します。"_s, 100,
         &TfrmPreview::actZoomUpExecute);
    Make(actZoomDown, "actZoomDown", u"縮小(&D)"_s, u"縮小|印刷イメージを縮小します。"_s, 101,
         &TfrmPreview::actZoomDownExecute);
    Make(actExit, "actExit", u"終了(&X)"_s, u"終了|プレビュー画面を閉じます。"_s, 42,
         &TfrmPreview::actExitExecute);

    scrPreview = new QPrintPreviewWidget(FPrinter.get(), this);
    scrPreview->setObjectName(u"scrPreview"_s);
    scrPreview->setViewMode(QPrintPreviewWidget::SinglePageView);
    // CustomZoom keeps the scale at FRate when the window is resized; the fit modes would put
    // their own scale in its place.
    scrPreview->setZoomMode(QPrintPreviewWidget::CustomZoom);
    connect(scrPreview, &QPrintPreviewWidget::paintRequested, this, &TfrmPreview::PaintPage);

    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addWidget(tolCmd);
    Layout->addWidget(scrPreview, 1);
}

TfrmPreview::~TfrmPreview() = default;

void TfrmPreview::PaintPage(QPrinter* Printer) {
    // No exception may leave the preview widget's signal: it is kept and raised by Render.
    try {
        const TkxPrinter& Pr = *GlobalPrinter;
        const TkxPrintOption& O = GlobalPrintOption;
        // On each axis the larger of the chosen margin and the device's own one wins: with 236
        // dots chosen and a device margin of 100 the page starts at 236, with 24 chosen it starts
        // at 100.
        const QPointF At(std::max(Pr.MMToDPIX(O.MMLeftMargin), Pr.LeftMargin()),
                         std::max(Pr.MMToDPIY(O.MMTopMargin), Pr.TopMargin()));
        // FPage counts from 1, the job's pages from 0.
        const TMetafileEx& Page = GlobalMainWindow->prtData().GetPage(FPage - 1);
        QPainter P(Printer);
        Page.Play(P, At);
    } catch (...) {
        FRenderError = std::current_exception();
    }
}

void TfrmPreview::Render() {
    GlobalPrinter->Refresh();
    const QPrinter& Source = GlobalPrinter->Printer();
    // PaintPage measures its offset in GlobalPrinter's dots, so the private printer takes over
    // that resolution and layout before each drawing.
    FPrinter->setResolution(Source.resolution());
    FPrinter->setPageLayout(Source.pageLayout());
    // Must come before updatePreview, which runs PaintPage before it returns; clearing it
    // afterwards would lose the error.
    FRenderError = nullptr;
    scrPreview->setZoomFactor(FRate);
    scrPreview->updatePreview();
    // Done before the rethrow, so the buttons match FPage and FRate even when the page failed to
    // draw.
    UpdateActions();
    // The exchange empties the member, so one failure is raised once.
    if (FRenderError) std::rethrow_exception(std::exchange(FRenderError, nullptr));
}

void TfrmPreview::UpdateActions() {
    const int Count = GlobalMainWindow ? GlobalMainWindow->prtData().PageCount() : 0;
    actNextPage->setEnabled(FPage < Count);
    actPrevPage->setEnabled(FPage > 1);
    actZoomUp->setEnabled(FRate < 2);
    actZoomDown->setEnabled(FRate > 0.5);
}

void TfrmPreview::actPrintExecute() {
    accept();
}

void TfrmPreview::actExitExecute() {
    reject();
}

void TfrmPreview::actNextPageExecute() {
    if (FPage >= GlobalMainWindow->prtData().PageCount()) return;
    ++FPage;
    Render();
}

void TfrmPreview::actPrevPageExecute() {
    if (FPage <= 1) return;
    --FPage;
    Render();
}

void TfrmPreview::actZoomUpExecute() {
    if (FRate >= 2) return;
    // Quarter steps are exact in a double, so four steps from 1.0 land on 2 exactly and two steps
    // down land on 0.5; the limit tests here and in UpdateActions rely on that.
    FRate += 0.25;
    Render();
}

void TfrmPreview::actZoomDownExecute() {
    if (FRate <= 0.5) return;
    FRate -= 0.25;
    Render();
}

bool TfrmPreview::ShowWindow() {
    QWidget* Main = GlobalMainWindow ? GlobalMainWindow->Form() : nullptr;
    const bool MainShown = Main && Main->isVisible();
    const Qt::WindowStates State = Main ? Main->windowState() : Qt::WindowNoState;
    const QRect Bounds = Main ? Main->geometry() : QRect();
    // The main window comes back however the preview ends.
    struct TShowMain {
        QWidget* Main;
        bool Shown;
        ~TShowMain() {
            if (Main && Shown) Main->show();
        }
    } ShowMain{Main, MainShown};

    // Declared after ShowMain and so destroyed before it: the preview is gone when the main window
    // shows again, also when Render throws.
    std::unique_ptr<TfrmPreview> Form(new TfrmPreview(Main));
    if (Main) {
        Form->setGeometry(Bounds);
        Form->setWindowState(State);
        Main->hide();
    } else {
        Form->resize(800, 600);
    }
    Form->Render();
    return Form->exec() == QDialog::Accepted;
}
