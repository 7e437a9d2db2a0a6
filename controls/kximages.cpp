/*
 * Builds the program's icon lists from a table that gives each index a picture source, a label and
 * a colour. LoadImages registers the resources and passes each row through Picture, which tries
 * the SVG files and falls back to a painted badge. ObjectImages keeps the list made from the
 * default theme folder after its first call. ButtonImages copies those icons into a 20-pixel list
 * under the same indexes, so its first call also builds the small list if needed.
 */
#include "controls/kximages.h"

#include <QFile>
#include <QFont>
#include <QPainter>

#include "core/kxsub_kinds.h"
#include "platform/ui/imagelist.h"

namespace {

// Where a picture comes from: "own:NAME" is our drawing in the resources, "FOLDER/NAME" a
// file of the icon theme (FOLDER/16/NAME.svg, FOLDER/22/NAME.svg), nullptr none. Label and
// Colour make the badge drawn in its place.
struct TImageDef {
    // The position in the image list. Rows need not be sorted or gapless, since each is stored by
    // this number and not by its place in the table.
    int Index;
    // Decoded as Latin-1, unlike Label, so keep it plain ASCII.
    const char* Picture;
    // UTF-8 text, which may hold characters such as 半. One character is painted larger than two,
    // and anything longer than two would have to fit at the two-character size.
    const char* Label;
    // Written as 0xRRGGBB. The QColor constructor used for painting ignores the alpha byte, so the
    // zero there still gives an opaque badge.
    QRgb Colour;
};

// Families share a colour: tables green, views teal, keys and indexes amber, routines
// purple, other schema objects slate, logins and roles brown, containers blue.
constexpr QRgb cTable = 0x2e7d32, cView = 0x00838f, cKey = 0xe08a00, cRoutine = 0x6a1b9a, cObject = 0x546e7a,
               cRole = 0x795548, cContainer = 0x1565c0, cWord = 0x000080, cArgument = 0x00695c,
               cCommand = 0x37474f, cDatabase = 0x0d47a1;

// The index alone identifies a row. Labels may repeat, as "Ex" does for 28 and 42, and so may
// pictures' colours. A new row needs an index that is not taken yet and a label even when it has a
// picture, because the label is what remains when the file cannot be read.
constexpr TImageDef Defs[] = {
    {okUser, "own:user", "U", cRole},
    {okCurrentUser, "own:user-current", "U", cRole},
    {okSchema, "own:schema", "S", cContainer},
    // The login schema stands out among the schemas of the object tree.
    {126, "own:schema-login", "S", 0xc62828},
    {10, "mimetypes/text-x-sql", "K", cWord},
    {okTable, "own:table", "T", cTable},
    {okIndex, "own:index", "I", cKey},
    {okView, "own:view", "V", cView},
    {okJavaSource, nullptr, "J", cRoutine},
    {okJavaClass, nullptr, "J", cRoutine},
    {okJavaResource, nullptr, "J", cRoutine},
    {okProcedure, "own:procedure", "P", cRoutine},
    {okFunction, "own:function", "F", cRoutine},
    {okPackage, "own:package", "Pk", cRoutine},
    {okPackageBody, "own:package-body", "Pb", cRoutine},
    {okType, "own:type", "Ty", cObject},
    {okTypeBody, nullptr, "Tb", cObject},
    {okTrigger, "own:trigger", "Tr", cRoutine},
    {okSequence, "own:sequence", "Sq", cObject},
    {okCluster, nullptr, "Cl", cObject},
    {okSynonym, "own:synonym", "Sy", cObject},
    {okMaterializedView, "own:mview", "M", cTable},
    {okMaterializedViewLog, nullptr, "ML", cTable},
    {okRefreshGroup, nullptr, "RG", cObject},
    {okDatabaseLink, "own:dblink", "DL", cContainer},
    {okLibrary, nullptr, "Lb", cRoutine},
    {okConstraint, "own:constraint", "C", cKey},
    {okProfile, nullptr, "Pf", cRole},
    {okRole, "own:role", "R", cRole},
    {okTablespace, "own:tablespace", "TS", cContainer},
    {okRollbackSegment, nullptr, "RS", cContainer},
    {okDirectory, "places/folder", "D", cContainer},
    {okTablePartition, nullptr, "TP", cTable},
    {okIndexPartition, nullptr, "IP", cKey},
    {80, "own:arg-in", "i", cArgument},
    {81, "own:arg-out", "o", cArgument},
    {82, "own:arg-inout", "io", cArgument},
    {okRule, "own:rule", "Ru", cObject},
    {okAggregate, "own:aggregate", "Ag", cRoutine},
    {okPolicy, "own:policy", "Po", cObject},
    {okColumn, "own:column", "c", cTable},

    // Commands of the main window and its dialogs.
    {0, "own:program", "kx", cDatabase},
    {1, "places/server-database", "Sv", cRole},
    {5, "places/network-workgroup", "Se", cRole},
    {6, "actions/object-locked", "Lk", cRole},
    {7, "actions/document-export", "Bk", cDatabase},
    {8, "actions/document-import", "Rs", cDatabase},
    {9, "actions/document-export-table", "Ld", cDatabase},
    {11, "mimetypes/text-x-script", "Sc", cCommand},
    {12, "actions/table", "TC", cTable},
    {13, "actions/network-connect", "On", cDatabase},
    {14, "actions/network-disconnect", "Of", cDatabase},
    {15, "actions/dialog-ok-apply", "Cm", cDatabase},
    {16, "actions/dialog-cancel", "Rb", cDatabase},
    {17, "actions/document-open", "Op", cCommand},
    {18, "actions/document-save", "So", cCommand},
    {19, "actions/edit-undo", "Un", cCommand},
    {20, "actions/edit-cut", "Ct", cCommand},
    {21, "actions/edit-copy", "Cp", cCommand},
    {22, "actions/edit-paste", "Ps", cCommand},
    {23, "actions/edit-find", "Fd", cCommand},
    {24, "actions/edit-find-project", "Gr", cCommand},
    {25, "actions/window-duplicate", "Cs", cCommand},
    {26, "actions/view-split-top-bottom", "TH", cCommand},
    {27, "actions/view-split-left-right", "TV", cCommand},
    {28, "actions/media-playback-start", "Ex", cCommand},
    // The column picker's move buttons, and the preview's pages.
    {31, "actions/arrow-left-double", "<<", cCommand},
    {32, "actions/go-previous", "<", cCommand},
    {33, "actions/go-next", ">", cCommand},
    {34, "actions/arrow-right-double", ">>", cCommand},
    {35, "actions/go-up", "Up", cCommand},
    {36, "actions/go-down", "Dn", cCommand},
    // The data grid frame's tool bar.
    {37, "actions/go-top", "|<", cCommand},
    {38, "actions/go-bottom", ">|", cCommand},
    {39, "actions/edit-table-insert-row-below", "+", cCommand},
    {40, "actions/edit-table-delete-row", "-", cCommand},
    {41, "actions/edit-delete", "Dl", cCommand},
    {42, "actions/application-exit", "Ex", cCommand},
    {44, "mimetypes/x-office-spreadsheet", "Xl", cCommand},
    {75, "actions/view-list-tree", "SO", cCommand},
    {76, "actions/view-sidetree", "OS", cCommand},
    // The LOB value dialog.
    {86, "mimetypes/application-octet-stream", "Lb", cCommand},
    {87, "actions/object-rotate-right", "VH", cCommand},
    {88, "actions/document-edit", "Ed", cCommand},
    {91, "actions/object-unlocked", "Gt", cRole},
    {92, "actions/insert-link", "Xr", cCommand},
    // The text value dialog and the template entries.
    {93, "mimetypes/text-plain", "Tx", cCommand},
    {94, "own:database", "Cn", cDatabase},
    {95, "actions/view-list-details", "Lv", cCommand},
    // The definition windows: the data tab's condition grid and its clearing, data generation.
    {96, "actions/view-filter", "Wh", cCommand},
    {103, "actions/randomize", "Gn", cCommand},
    {117, "actions/edit-clear-all", "WC", cCommand},
    {98, "actions/document-print", "Pr", cCommand},
    {99, "actions/document-preview", "Pv", cCommand},
    {100, "actions/zoom-in", "Z+", cCommand},
    {101, "actions/zoom-out", "Z-", cCommand},
    {105, "actions/view-process-all", "SC", cRole},
    {106, "actions/view-grid", "CR", cRole},
    {107, "actions/office-chart-line", "Pm", cRole},
    {119, "actions/document-compareleft", "Co", cCommand},
    {120, "actions/database-index", "IA", cKey},
    {130, "actions/clock", "Ev", cRole},
    {132, "actions/edit-comment", "--", cCommand},
    {133, "actions/go-jump-definition", "Dj", cCommand},
    {134, "actions/edit-select-all", "SA", cCommand},
    {135, "actions/select-rectangular", "Bx", cCommand},
    {136, "actions/edit-clear", "FC", cCommand},
    {137, "actions/format-indent-more", "In", cCommand},
    {138, "actions/format-indent-less", "Ou", cCommand},
    {139, "actions/media-playlist-repeat", "ME", cCommand},
    {140, "actions/media-playback-stop", "MS", cCommand},
    {141, "actions/media-record", "MR", cCommand},
    {142, "actions/document-save-as", "MS", cCommand},
    {143, "actions/document-open-folder", "MO", cCommand},
    {144, "actions/edit-find-replace", "Rp", cCommand},
    {145, "actions/go-jump", "Jp", cCommand},
    {146, "actions/format-justify-left", "Fm", cCommand},
    {147, "actions/format-text-uppercase", "AB", cCommand},
    {148, "actions/format-text-lowercase", "ab", cCommand},
    {149, nullptr, "半", cCommand},
    {150, nullptr, "全", cCommand},
    {151, "actions/go-down-search", "FN", cCommand},
    {152, "actions/go-up-search", "FP", cCommand},
    {153, "actions/edit-redo", "Re", cCommand},
    {155, "actions/configure", "Ot", cCommand},
    {156, "actions/configure-toolbars", "EO", cCommand},
    {157, "actions/document-new-from-template", "Tp", cCommand},
    {158, "mimetypes/text-csv", "CV", cCommand},
    {159, "actions/view-list-text", "CH", cCommand},
};

void PaintBadge(QPainter& G, const QRect& R, const QString& Label, QRgb Colour) {
    G.setPen(Qt::NoPen);
    G.setBrush(QColor(Colour));
    // The outline is drawn half a pixel inside R on each side, with corner radii of a fifth of the
    // full size: a 16 x 16 badge becomes a 15 x 15 shape with radius 3.2.
    G.drawRoundedRect(QRectF(R).adjusted(0.5, 0.5, -0.5, -0.5), R.width() / 5.0, R.height() / 5.0);
    QFont F(QStringLiteral("Noto Sans CJK JP"));
    F.setBold(true);
    // Integer arithmetic on the height: at 16 pixels a single character gets 11 pixels and a
    // longer label 9; at 20 pixels they get 13 and 11.
    F.setPixelSize(Label.size() > 1 ? R.height() * 9 / 16 : R.height() * 11 / 16);
    G.setFont(F);
    // The pen was switched off for the shape, and text is drawn with the pen, so without this line
    // the label would not appear.
    G.setPen(Qt::white);
    G.drawText(R, Qt::AlignCenter, Label);
}

QIcon Badge(const TImageDef& D) {
    const QString Label = QString::fromUtf8(D.Label);
    const QRgb Colour = D.Colour;
    // The lambda owns copies of the label and the colour, so it can paint at whatever size is
    // asked for later without referring to D.
    return DrawnIcon([Label, Colour](QPainter& G, const QRect& R) { PaintBadge(G, R, Label, Colour); });
}

// Gives an icon for every row: a row without a picture goes straight to its badge, and one whose
// files yield no icon ends there too.
QIcon Picture(const TImageDef& D, const QString& ThemeFolder) {
    if (!D.Picture) return Badge(D);
    const QString P = QString::fromLatin1(D.Picture);
    QStringList Files;
    if (P.startsWith(u"own:")) {
        // Drops the four characters of "own:", so "own:table" becomes ":/icons/table.svg".
        Files << QStringLiteral(":/icons/%1.svg").arg(P.mid(4));
    } else {
        // Splits at the first slash, because the size folder goes between the two parts:
        // "actions/go-up" becomes actions/16/go-up.svg and actions/22/go-up.svg under the theme
        // folder.
        const int Slash = P.indexOf(u'/');
        const QString Dir = ThemeFolder + u'/' + P.left(Slash);
        for (const char* Size : {"16", "22"})
            Files << Dir + u'/' + QLatin1String(Size) + u'/' + P.mid(Slash + 1) + QStringLiteral(".svg");
    }
    const QIcon I = SvgIcon(Files);
    // An unreadable picture changes only the look. The index is still filled, so users of the list
    // need no special case.
    return I.isNull() ? Badge(D) : I;
}

}  // namespace

QString ImageThemeFolder() {
    // If this folder is absent, the rows with theme pictures turn into badges, while the "own:"
    // drawings still come from the resources.
    return QStringLiteral("/usr/share/icons/breeze");
}

TImageList LoadImages(const QString& i_sThemeFolder) {
    // Resources of a static library are registered by hand, once.
    [[maybe_unused]] static const bool Registered = [] {
        // Must run before the first ":/icons/" path is read. Q_INIT_RESOURCE cannot be used inside
        // a namespace, so this function has to stay outside the anonymous one above.
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    TImageList L;
    // Nothing is cached here: each call goes through the whole table again. Callers that want the
    // shared list use ObjectImages.
    for (const TImageDef& D : Defs) L.SetIcon(D.Index, Picture(D, i_sThemeFolder));
    return L;
}

const TImageList& ObjectImages() {
    // Built on the first call and kept until the program ends, so the reference may be held. The
    // theme folder is read just that once.
    static const TImageList List = LoadImages(ImageThemeFolder());
    return List;
}

const TImageList& ButtonImages() {
    static const TImageList List = [] {
        TImageList L(20, 20);
        const TImageList& Small = ObjectImages();
        // Walks all indexes up to Count and skips the gaps, which keeps every icon at the same
        // index in both lists.
        for (int I = 0; I < Small.Count(); ++I)
            if (Small.HasImage(I)) L.SetIcon(I, Small.Icon(I));
        return L;
    }();
    return List;
}
