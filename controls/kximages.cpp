#include "controls/kximages.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

#include "core/kxsub_kinds.h"
#include "platform/ui/imagelist.h"

namespace {

struct TBadge {
    int Index;
    const char* Label;
    QRgb Colour;
};

// Families share a colour: tables green, views teal, keys and indexes amber, routines
// purple, other schema objects slate, logins and roles brown, containers blue.
constexpr QRgb cTable = 0x2e7d32, cView = 0x00838f, cKey = 0xe08a00, cRoutine = 0x6a1b9a, cObject = 0x546e7a,
               cRole = 0x795548, cContainer = 0x1565c0, cWord = 0x000080, cArgument = 0x00695c,
               cCommand = 0x37474f, cDatabase = 0x0d47a1;

constexpr TBadge Badges[] = {
    {okUser, "U", cRole},
    {okCurrentUser, "U", cRole},
    {okSchema, "S", cContainer},
    // The login schema stands out among the schemas of the object tree.
    {126, "S", 0xc62828},
    {10, "K", cWord},
    {okTable, "T", cTable},
    {okIndex, "I", cKey},
    {okView, "V", cView},
    {okJavaSource, "J", cRoutine},
    {okJavaClass, "J", cRoutine},
    {okJavaResource, "J", cRoutine},
    {okProcedure, "P", cRoutine},
    {okFunction, "F", cRoutine},
    {okPackage, "Pk", cRoutine},
    {okPackageBody, "Pb", cRoutine},
    {okType, "Ty", cObject},
    {okTypeBody, "Tb", cObject},
    {okTrigger, "Tr", cRoutine},
    {okSequence, "Sq", cObject},
    {okCluster, "Cl", cObject},
    {okSynonym, "Sy", cObject},
    {okMaterializedView, "M", cTable},
    {okMaterializedViewLog, "ML", cTable},
    {okRefreshGroup, "RG", cObject},
    {okDatabaseLink, "DL", cContainer},
    {okLibrary, "Lb", cRoutine},
    {okConstraint, "C", cKey},
    {okProfile, "Pf", cRole},
    {okRole, "R", cRole},
    {okTablespace, "TS", cContainer},
    {okRollbackSegment, "RS", cContainer},
    {okDirectory, "D", cContainer},
    {okTablePartition, "TP", cTable},
    {okIndexPartition, "IP", cKey},
    {80, "i", cArgument},
    {81, "o", cArgument},
    {82, "io", cArgument},
    {okRule, "Ru", cObject},
    {okAggregate, "Ag", cRoutine},
    {okPolicy, "Po", cObject},
    {okColumn, "c", cTable},

    // Commands of the main window and its dialogs.
    {0, "kx", cDatabase},
    {1, "Sv", cRole},
    {5, "Se", cRole},
    {6, "Lk", cRole},
    {7, "Bk", cDatabase},
    {8, "Rs", cDatabase},
    {9, "Ld", cDatabase},
    {11, "Sc", cCommand},
    {12, "TC", cTable},
    {13, "On", cDatabase},
    {14, "Of", cDatabase},
    {15, "Cm", cDatabase},
    {16, "Rb", cDatabase},
    {17, "Op", cCommand},
    {18, "So", cCommand},
    {19, "Un", cCommand},
    {20, "Ct", cCommand},
    {21, "Cp", cCommand},
    {22, "Ps", cCommand},
    {23, "Fd", cCommand},
    {24, "Gr", cCommand},
    {25, "Cs", cCommand},
    {26, "TH", cCommand},
    {27, "TV", cCommand},
    {28, "Ex", cCommand},
    {35, "Up", cCommand},
    {36, "Dn", cCommand},
    // The data grid frame's tool bar.
    {37, "|<", cCommand},
    {38, ">|", cCommand},
    {39, "+", cCommand},
    {40, "-", cCommand},
    {44, "Xl", cCommand},
    // The LOB value dialog.
    {86, "Lb", cCommand},
    {87, "VH", cCommand},
    {88, "Ed", cCommand},
    {158, "CV", cCommand},
    {159, "CH", cCommand},
    {41, "Dl", cCommand},
    {91, "Gt", cRole},
    {92, "Xr", cCommand},
    {75, "SO", cCommand},
    {76, "OS", cCommand},
    {94, "Cn", cDatabase},
    {95, "Lv", cCommand},
    {98, "Pr", cCommand},
    {105, "SC", cRole},
    {106, "CR", cRole},
    {107, "Pm", cRole},
    {119, "Co", cCommand},
    {120, "IA", cKey},
    {130, "Ev", cRole},
    {132, "--", cCommand},
    {133, "Dj", cCommand},
    {134, "SA", cCommand},
    {135, "Bx", cCommand},
    {136, "FC", cCommand},
    {137, "In", cCommand},
    {138, "Ou", cCommand},
    {139, "ME", cCommand},
    {141, "MR", cCommand},
    {142, "MS", cCommand},
    {143, "MO", cCommand},
    {144, "Rp", cCommand},
    {145, "Jp", cCommand},
    {146, "Fm", cCommand},
    {147, "AB", cCommand},
    {148, "ab", cCommand},
    {149, "半", cCommand},
    {150, "全", cCommand},
    {151, "FN", cCommand},
    {152, "FP", cCommand},
    {153, "Re", cCommand},
    {155, "Ot", cCommand},
    {156, "EO", cCommand},
    {157, "Tp", cCommand},
};

QIcon Badge(const TBadge& B, int Size) {
    QPixmap P(Size, Size);
    P.fill(Qt::transparent);
    QPainter G(&P);
    G.setRenderHint(QPainter::Antialiasing);
    G.setPen(Qt::NoPen);
    G.setBrush(QColor(B.Colour));
    G.drawRoundedRect(QRectF(0.5, 0.5, Size - 1, Size - 1), 3, 3);
    QFont F(QStringLiteral("Noto Sans CJK JP"));
    F.setBold(true);
    const QString Label = QString::fromUtf8(B.Label);
    F.setPixelSize(Label.size() > 1 ? Size * 9 / 16 : Size * 11 / 16);
    G.setFont(F);
    G.setPen(Qt::white);
    G.drawText(QRect(0, 0, Size, Size), Qt::AlignCenter, Label);
    return QIcon(P);
}

}  // namespace

const TImageList& ObjectImages() {
    static const TImageList List = [] {
        TImageList L;
        for (const TBadge& B : Badges) L.SetIcon(B.Index, Badge(B, L.Width()));
        return L;
    }();
    return List;
}

const TImageList& ButtonImages() {
    static const TImageList List = [] {
        TImageList L(20, 20);
        const TImageList& Small = ObjectImages();
        for (int I = 0; I < Small.Count(); ++I)
            if (Small.HasImage(I)) L.SetIcon(I, Small.Icon(I));
        return L;
    }();
    return List;
}
