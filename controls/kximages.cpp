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
               cRole = 0x795548, cContainer = 0x1565c0, cWord = 0x000080, cArgument = 0x00695c;

constexpr TBadge Badges[] = {
    {okUser, "U", cRole},
    {okCurrentUser, "U", cRole},
    {okSchema, "S", cContainer},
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
    F.setPixelSize(qstrlen(B.Label) > 1 ? Size * 9 / 16 : Size * 11 / 16);
    G.setFont(F);
    G.setPen(Qt::white);
    G.drawText(QRect(0, 0, Size, Size), Qt::AlignCenter, QString::fromLatin1(B.Label));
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
