/*
 * Turns a table of OptionItem rows into a settings dialog, shows the rows' values in it and writes
 * the user's choices back. RunTableOptionDialog constructs a TOptDialog, whose Build makes the
 * widgets, and ShowItems(0) then copies the values into them. A click goes through ItemNotified,
 * which may call the row's procedure and redraw, and OK goes through CmOk to CollectItems. The
 * constant tables at the top supply captions, frames and labels that the rows lack, looked up by
 * resource number. ItemControls (row to widget) and ControlsById (id to widget) tie the steps
 * together, so Build must fill them first. Procedures reach the widgets through the Service
 * functions that InstallOptionDialog registers.
 */
#include "base/hosthooks.h"
#include "hostlib/engineops.h"
#include "shell/optiondialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "base/strings.h"
#include "hostlib/enginereads.h"
#include "hostlib/enginewrites.h"
#include "hostlib/frameops.h"
#include "uilogic/messagebox.h"
#include "qtbase/qttext.h"
#include "qtbase/dialogbase.h"
#include "windows/dvwindow.h"

namespace {

// In bytes of CP932 text, not characters: a two-byte character uses up two of the 32.
constexpr int ValueTextLimit = 32;
constexpr int OptionGridColumns = 4;

// Our templates: the caption and help context of each settings dialog, and
// the controls the tables leave unnamed. A group frames the controls with ids
// First..Last under its title; a label names the edit or combo box of its id.
enum TemplateKind : uint8_t { TplCheck, TplCombo, TplHidden, TplGroup, TplLabel };
// First and Last are read for TplGroup entries alone. An empty Text on a label suppresses the
// label, while on a callback's check box it lets the row's own name show.
struct TemplateControl {
    uint16_t Id;
    TemplateKind Kind;
    const char* Text;   // UTF-8
    uint16_t First = 0, Last = 0;
};
// Controls may be null when ControlCount is 0, as for resources 134 and 148; the lookups then loop
// zero times and find nothing.
struct DialogTemplate {
    uint16_t Resource;
    uint16_t Help;
    const char* Caption;   // UTF-8
    const TemplateControl* Controls;
    int ControlCount;
};
// A hidden entry keeps Build from making a widget for that callback id. The row's procedure still
// runs, because ShowItems and CollectItems handle callbacks before they test for a widget.
constexpr TemplateControl TrgControls[] = {{4152, TplCheck, "TRG"}, {1111, TplHidden, ""}};
constexpr TemplateControl TrcControls[] = {{104, TplCheck, "SADDR"}, {107, TplCheck, "EADDR"}, {134, TplHidden, ""}};
// The access breaks: the pair combo and one group per record of the pair
// (the groups' titles follow the pair).
constexpr int AbpRecordControlCount = 10;
// The ten ids run on from base: 110 gives 110 to 119 and 120 gives 120 to 129. These must match
// the First and Last of groups 108 and 109, or the controls land outside their frames.
constexpr std::array<TemplateControl, AbpRecordControlCount> AbpRecordControls(uint16_t base) {
    const auto id = [base](int offset) { return static_cast<uint16_t>(base + offset); };
    return {{{id(0), TplCheck, "有効"}, {id(1), TplLabel, "ｱﾄﾞﾚｽ"}, {id(2), TplLabel, "ﾏｽｸ"},
             {id(3), TplCombo, "種別"}, {id(4), TplLabel, "ﾃﾞｰﾀ"}, {id(5), TplLabel, "ﾏｽｸ"},
             {id(6), TplCombo, "ｻｲｽﾞ"}, {id(7), TplCombo, "反転"}, {id(8), TplCheck, "ASID"},
             {id(9), TplLabel, ""}}};
}
constexpr TemplateControl AbpPairControls[] = {
    {107, TplCombo, "ABP"},
    {106, TplGroup, "ﾓｰﾄﾞ", 131, 133},
    {108, TplGroup, "ABP1", 110, 119},
    {109, TplGroup, "ABP2", 120, 129},
};
// Joined at compile time: 4 pair entries plus 2 times 10 record entries make 24. The array size is
// computed from the same counts that the loops run over, so a new record control needs
// AbpRecordControlCount raised with it.
constexpr auto AbpControls = [] {
    std::array<TemplateControl, std::size(AbpPairControls) + 2 * AbpRecordControlCount> all{};
    size_t n = 0;
    for (const TemplateControl& c : AbpPairControls) all[n++] = c;
    for (uint16_t base : {110, 120})
        for (const TemplateControl& c : AbpRecordControls(base)) all[n++] = c;
    return all;
}();
constexpr TemplateControl RomControls[] = {{120, TplCombo, "ROM"}, {121, TplCheck, "長さ"}};
// The event settings and event points: the record combo lists the records'
// keywords.
constexpr TemplateControl EvControls[] = {{101, TplCombo, "ｲﾍﾞﾝﾄ"}};
constexpr TemplateControl EpControls[] = {{101, TplCombo, "ﾎﾟｲﾝﾄ"}, {102, TplCheck, "有効"}};
// A resource without an entry here still opens: its number becomes the caption, its help context
// is 0 and its labels come from the rows alone.
constexpr DialogTemplate Templates[] = {
    {130, 32, "ｱｸｾｽﾌﾞﾚｰｸ", AbpControls.data(), static_cast<int>(AbpControls.size())},
    {131, 44, "ﾄﾚｰｽｱﾄﾞﾚｽ設定", TrgControls, std::size(TrgControls)},
    {132, 51, "ﾄﾚｰｽ条件設定", TrcControls, std::size(TrcControls)},
    {134, 119, "CPU環境設定", nullptr, 0},
    {137, 105, "ｴﾐｭﾚｰｼｮﾝROM設定", RomControls, std::size(RomControls)},
    {148, 68, "ﾄﾚｰｽ環境設定", nullptr, 0},
    {550, 95, "ｲﾍﾞﾝﾄﾎﾟｲﾝﾄ設定", EpControls, std::size(EpControls)},
    {551, 85, "ｲﾍﾞﾝﾄ設定", EvControls, std::size(EvControls)},
};

// The runs of items that a titled group frames, from the item of the first
// keyword to that of the last; the value fields the tables leave unnamed,
// by their place among the dialog's value fields; the names of combo boxes
// without an id.
struct KeywordGroup {
    uint16_t Resource;
    const char* First;
    const char* Last;
    const char* Title;   // UTF-8
};
// First and Last are matched by exact keyword in the order of the rows, so a run may count
// downwards, as S4 to S1 does. If the Last keyword never comes, the frame stays open until another
// run starts or the table ends.
constexpr KeywordGroup KeywordGroups[] = {
    {550, "EQ", "LE", "比較条件"},     {550, "MT", "UN", "ﾃﾞｰﾀ比較"},
    {550, "RD", "ACC", "ｱｸｾｽ種別"},    {550, "/A", "/D", "ｱｸｾｽｻｲｽﾞ"},
    {551, "IP1", "IP8", "実行ｲﾍﾞﾝﾄ"},  {551, "IR1", "IR4", "実行範囲ｲﾍﾞﾝﾄ"},
    {551, "AP1", "AP6", "ｱｸｾｽｲﾍﾞﾝﾄ"},  {551, "AR1", "AR3", "ｱｸｾｽ範囲ｲﾍﾞﾝﾄ"},
    {551, "S4", "S1", "ｼｰｹﾝｻｽｲｯﾁ"},
    {137, "512K", "256M", "ROMｻｲｽﾞ"},   {137, "ROM8", "ROM16", "ROM幅"},
    {137, "BUS8", "BUS64", "ﾊﾞｽ幅"},
    {134, "NMI0", "VBRESZ", "信号ﾏｽｸ"},
};
struct ValueLabel {
    uint16_t Resource;
    // Build counts a value field even when it has a keyword of its own, so adding a field in front
    // of others shifts the ordinals after it.
    int Ordinal;         // among the dialog's value fields, from 0
    const char* Text;    // UTF-8
};
constexpr ValueLabel ValueLabels[] = {
    {550, 0, "ｱﾄﾞﾚｽ"}, {550, 1, "ﾏｽｸ/ﾃﾞｰﾀ"}, {550, 2, "ﾃﾞｰﾀﾏｽｸ"},
    {551, 0, "ﾊﾟｽｶｳﾝﾄ"},
    {137, 0, "開始ｱﾄﾞﾚｽ"}, {137, 1, "長さ"},
    {131, 0, "ｱﾄﾞﾚｽ"}, {131, 1, "ﾏｽｸ"},
};
struct ComboLabel {
    uint16_t Resource;
    const char* Text;   // UTF-8
};
constexpr ComboLabel ComboLabels[] = {{134, "JTAGｸﾛｯｸ"}};

// A null keyword equals nothing, not even another null, so rows without a keyword neither open nor
// close a group.
bool SameKeyword(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

const KeywordGroup* KeywordGroupStartingAt(uint16_t resource, const char* keyword) {
    for (const KeywordGroup& g : KeywordGroups)
        if (g.Resource == resource && SameKeyword(g.First, keyword)) return &g;
    return nullptr;
}

const char* ValueLabelOf(uint16_t resource, int ordinal) {
    for (const ValueLabel& l : ValueLabels)
        if (l.Resource == resource && l.Ordinal == ordinal) return l.Text;
    return nullptr;
}

const char* ComboLabelOf(uint16_t resource) {
    for (const ComboLabel& l : ComboLabels)
        if (l.Resource == resource) return l.Text;
    return nullptr;
}

const DialogTemplate* TemplateOf(uint16_t resource) {
    for (const DialogTemplate& t : Templates)
        if (t.Resource == resource) return &t;
    return nullptr;
}

// Id 0 means a control without an id and never matches; a null template is accepted and gives
// null.
const TemplateControl* TemplateControlOf(const DialogTemplate* t, uint16_t id) {
    if (!t || !id) return nullptr;
    for (int c = 0; c < t->ControlCount; ++c)
        if (t->Controls[c].Id == id) return &t->Controls[c];
    return nullptr;
}

// The group that frames a control id, if any.
const TemplateControl* GroupOf(const DialogTemplate* t, uint16_t id) {
    // Both ends of the range count as inside. In resource 130, id 113 lies in 110 to 119 and gives
    // group 108, while id 107 is in no range and stays in the dialog's own grid.
    if (!t || !id) return nullptr;
    for (int c = 0; c < t->ControlCount; ++c)
        if (t->Controls[c].Kind == TplGroup && id >= t->Controls[c].First && id <= t->Controls[c].Last)
            return &t->Controls[c];
    return nullptr;
}

// The kind is only part of Type, so the masked value must be used for comparisons. The range tests
// below rely on the kinds of one family having consecutive values.
uint8_t KindOf(const OptionItem& item) { return item.Type & OptKindMask; }
bool IsValue(uint8_t k) { return (k >= OptBits8 && k <= OptFloat) || k == OptGroupStep; }
bool IsFlags(uint8_t k) { return k >= OptFlags8 && k <= OptFlags32; }
bool IsRadio(uint8_t k) { return k >= OptRadio8 && k <= OptRadio32; }
bool IsCombo(uint8_t k) { return k >= OptCombo8 && k <= OptCombo32; }
bool IsOptional(uint8_t k) { return k >= OptOptional8 && k <= OptOptional32; }
bool IsCallback(uint8_t k) { return k >= OptCallback1 && k <= OptCallback3; }

QString TextOf(const char* cp932) { return cp932 ? QtTextFromCp932(cp932) : QString(); }

// A row without a procedure answers 1, which the callers take as plain success: 0 asks for a
// restart or redraw, or refuses an apply, and 256 asks ShowItems to enable the dependent rows.
uint32_t CallProc(TOptDialog* d, const OptionItem& item, uint16_t mode) {
    return item.Proc ? item.Proc(d, item.ControlId, mode, static_cast<int32_t>(item.Value)) : 1;
}

bool Checked(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->isChecked();
    return false;
}
void SetChecked(QWidget* w, bool on) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setChecked(on);
}

// The dialog services of the settings procedures.
TOptDialog* DialogOf(void* dialog) { return static_cast<TOptDialog*>(dialog); }
// The services get the dialog back as an untyped pointer, which must be the TOptDialog that
// CallProc handed to the procedure. An id without a widget reads as unchecked, and setting it does
// nothing.
int ServiceIsChecked(void* dialog, uint16_t id) { return Checked(DialogOf(dialog)->Control(id)) ? 1 : 0; }
void ServiceSetChecked(void* dialog, uint16_t id, int on) { SetChecked(DialogOf(dialog)->Control(id), on != 0); }
void ServiceEnable(void* dialog, uint16_t id, int on) {
    if (QWidget* w = DialogOf(dialog)->Control(id)) w->setEnabled(on != 0);
    // The label beside a field is greyed along with it. The count test comes first because
    // indexing the map would insert a null label for an unknown id.
    if (QLabel* l = DialogOf(dialog)->LabelsById.count(id) ? DialogOf(dialog)->LabelsById[id] : nullptr)
        l->setEnabled(on != 0);
}
// On a combo box the text is appended as a new entry, whereas on the other widgets it replaces
// what was there. Group boxes are found by id too, which lets a procedure retitle a frame.
void ServiceSetText(void* dialog, uint16_t id, const char* text) {
    QWidget* w = DialogOf(dialog)->Control(id);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(TextOf(text));
    else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(TextOf(text));
    else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(TextOf(text));
    else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(TextOf(text));
    else if (auto* c = qobject_cast<QComboBox*>(w)) c->addItem(TextOf(text));
}

}  // namespace

uint16_t OptionDialogHelp(uint16_t resource) {
    const DialogTemplate* t = TemplateOf(resource);
    return t ? t->Help : 0;
}

// ItemControls starts with a null for each row, since Build looks back at the previous row's
// widget and leaves null where a row gets none.
TOptDialog::TOptDialog(QWidget* parent, uint16_t resource, uint16_t help, uint32_t count, OptionItem* table)
    : QDialog(parent), Resource(resource), HelpContext(help), Count(count), Table(table), ItemControls(count, nullptr) {
    setObjectName(QString("OptionDialog%1").arg(resource));
    const DialogTemplate* t = TemplateOf(resource);
    setWindowTitle(t ? QString::fromUtf8(t->Caption) : QString::number(resource));
    Build();
}

TOptDialog::~TOptDialog() = default;

QWidget* TOptDialog::Control(uint16_t id) const {
    auto it = ControlsById.find(id);
    return it == ControlsById.end() ? nullptr : it->second;
}

// Makes the widgets in one pass over the rows, without reading the rows' current values; ShowItems
// does that later. Each widget goes to the next free cell of the dialog's grid, of a template
// group chosen by id, or of a keyword group chosen by a run of rows.
void TOptDialog::Build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    // A grid and the next free cell in it: the dialog's own, and one per group.
    struct Cell {
        QGridLayout* Grid;
        int Row = 0, Col = 0;
    };
    auto newGrid = [] {
        auto* g = new QGridLayout;
        g->setHorizontalSpacing(10);
        g->setVerticalSpacing(3);
        return g;
    };
    Cell top{newGrid()};
    outer->addLayout(top.Grid);
    auto place = [](Cell& c, QWidget* w, int span = 1) {
        // Wraps when the widget would pass the fourth column: at column 3 with span 2, 3 + 2
        // exceeds 4, so it goes to column 0 of the next row and the next free column is 2.
        if (c.Col + span > OptionGridColumns) c.Row++, c.Col = 0;
        c.Grid->addWidget(w, c.Row, c.Col, 1, span);
        c.Col += span;
    };
    auto newLine = [](Cell& c) {
        // Does nothing at column 0, so repeated calls leave no empty rows.
        if (c.Col) c.Row++, c.Col = 0;
    };
    const DialogTemplate* tpl = TemplateOf(Resource);
    std::map<uint16_t, Cell> groups;
    // Gives the grid position for a control id, making the template's group box the first time one
    // of its ids turns up. The result is a reference because placing a widget must advance the
    // stored position; std::map keeps it valid while further groups are added.
    auto cellOf = [&](uint16_t id) -> Cell& {
        const TemplateControl* g = GroupOf(tpl, id);
        if (!g) return top;
        if (auto it = groups.find(g->Id); it != groups.end()) return it->second;
        auto* box = new QGroupBox(QString::fromUtf8(g->Text), this);
        box->setObjectName(QString("group%1").arg(g->Id));
        ControlsById[g->Id] = box;
        Cell inner{newGrid()};
        box->setLayout(inner.Grid);
        // A partly filled row is ended first, because the box takes all four columns and would
        // otherwise overlap the widgets already there.
        newLine(top);
        top.Grid->addWidget(box, top.Row++, 0, 1, OptionGridColumns);
        return groups.emplace(g->Id, inner).first->second;
    };
    // An edit or combo box with the label its template gives it (none for an
    // empty text); combo boxes so labelled take one column.
    auto placeLabelled = [&](Cell& c, uint16_t id, const QString& fallback, QWidget* w, int span) {
        const TemplateControl* t = TemplateControlOf(tpl, id);
        const QString text = t ? QString::fromUtf8(t->Text) : fallback;
        if (!text.isEmpty()) {
            if (t && qobject_cast<QComboBox*>(w)) span = 1;
            // The label and its field on one row.
            if (c.Col + 1 + span > OptionGridColumns) newLine(c);
            auto* l = new QLabel(text, this);
            if (id) LabelsById[id] = l;
            place(c, l);
        }
        place(c, w, span);
    };
    // Keyed by the field a row writes to: rows with the same Target form one radio group or,
    // without an id, one combo box, wherever they stand in the table.
    std::map<const void*, QButtonGroup*> radioGroups;
    std::map<const void*, QComboBox*> combos;
    uint8_t lastKind = 0;
    // The titled group of a run of keywords that is open, and its cell.
    const KeywordGroup* openGroup = nullptr;
    bool closeGroup = false;
    Cell groupCell{nullptr};
    int values = 0;
    for (uint32_t i = 0; i < Count; ++i) {
        OptionItem& item = Table[i];
        const uint8_t k = KindOf(item);
        const QString name = TextOf(item.Keyword && *item.Keyword ? item.Keyword : item.Text);
        // Closing waits for the row after the Last keyword, so that the last row itself is still
        // placed inside the frame.
        if (closeGroup) openGroup = nullptr, closeGroup = false;
        if (const KeywordGroup* g = KeywordGroupStartingAt(Resource, item.Keyword)) {
            auto* box = new QGroupBox(QString::fromUtf8(g->Title), this);
            box->setObjectName(QString("keywords%1").arg(i));
            groupCell = Cell{newGrid()};
            box->setLayout(groupCell.Grid);
            // The frame goes where its first row would have gone, so it can itself sit inside a
            // template group.
            Cell& outerCell = cellOf(item.ControlId);
            newLine(outerCell);
            outerCell.Grid->addWidget(box, outerCell.Row++, 0, 1, OptionGridColumns);
            openGroup = g;
            lastKind = k;
        }
        if (openGroup && SameKeyword(openGroup->Last, item.Keyword)) closeGroup = true;
        // While a keyword group is open it takes its rows whatever their ids; the template's id
        // ranges count only outside it.
        Cell& cell = openGroup ? groupCell : cellOf(item.ControlId);
        QWidget* control = nullptr;
        // A value whose check box comes just before it stays beside the box.
        const bool besideItsBox = IsValue(k) && i > 0 && qobject_cast<QCheckBox*>(ItemControls[i - 1]);
        // A change of kind starts a new line for radio buttons, combo boxes, values and callbacks.
        // Check boxes keep flowing along the current line.
        if (k != lastKind && !besideItsBox && (IsRadio(k) || IsCombo(k) || IsValue(k) || IsCallback(k))) newLine(cell);
        lastKind = k;
        if (item.ControlId && Control(item.ControlId)) {
            // Items that name one control share it (a combo box and its entries).
            control = Control(item.ControlId);
        } else if (IsFlags(k) || IsOptional(k)) {
            // A box with neither name nor id gets no widget. Its ItemControls entry stays null,
            // and showing and collecting then pass over the row.
            if (name.isEmpty() && !item.ControlId) continue;
            // A box without a keyword takes its template's text.
            const TemplateControl* t = name.isEmpty() ? TemplateControlOf(tpl, item.ControlId) : nullptr;
            control = new QCheckBox(t ? QString::fromUtf8(t->Text) : name, this);
            place(cell, control);
        } else if (IsRadio(k)) {
            auto* b = new QRadioButton(name, this);
            // An explicit group is needed because Qt otherwise makes radio buttons exclusive by
            // parent widget, which would mix the choices of different fields that share a frame.
            QButtonGroup*& g = radioGroups[item.Target];
            if (!g) g = new QButtonGroup(this);
            g->addButton(b);
            control = b;
            place(cell, control);
        } else if (IsCombo(k)) {
            // The first row of a field makes the box and later rows only point to it. The entries
            // are added by ShowItems, one for each row.
            QComboBox*& c = combos[item.Target];
            if (!c) {
                c = new QComboBox(this);
                const char* label = item.ControlId ? nullptr : ComboLabelOf(Resource);
                placeLabelled(cell, item.ControlId, label ? QString::fromUtf8(label) : QString(), c, 2);
            }
            control = c;
        } else if (IsValue(k)) {
            auto* edit = new QLineEdit(this);
            LimitCp932Bytes(edit, ValueTextLimit);
            edit->setMinimumWidth(110);
            // The label is sought in order: the row's keyword, the ValueLabels text for its
            // ordinal, the preceding row's keyword, then a general word. For resource 137, the
            // second value field has ordinal 1 and is named 長さ if it has no keyword. A template
            // label for the id still overrides the result in placeLabelled.
            QString label = TextOf(item.Keyword && *item.Keyword ? item.Keyword : nullptr);
            // The ordinal is advanced before the label is tested, so fields that already have a
            // keyword are counted as well.
            if (const char* named = ValueLabelOf(Resource, values++); named && label.isEmpty())
                label = QString::fromUtf8(named);
            // A value that follows its keyword, or its check box, goes by that keyword.
            if (label.isEmpty() && i > 0 && Table[i - 1].Keyword &&
                ((Table[i - 1].Flags & OptFlagValueFollows) || qobject_cast<QCheckBox*>(ItemControls[i - 1])))
                label = TextOf(Table[i - 1].Keyword);
            if (label.isEmpty()) label = QString::fromUtf8("値");
            placeLabelled(cell, item.ControlId, label, edit, 1);
            control = edit;
        } else if (k == OptLabel) {
            control = new QLabel(TextOf(item.Label), this);
            newLine(cell);
            place(cell, control, OptionGridColumns);
        } else if (IsCallback(k) && item.ControlId && item.ControlId != OptionOkControl) {
            const TemplateControl* t = TemplateControlOf(tpl, item.ControlId);
            const TemplateKind kind = t ? t->Kind : TplCheck;
            if (kind == TplHidden) continue;
            if (kind == TplCombo) {
                control = new QComboBox(this);
                placeLabelled(cell, item.ControlId, QString(), control, 2);
            } else {
                control = new QCheckBox(t && *t->Text ? QString::fromUtf8(t->Text) : name, this);
                place(cell, control);
            }
        }
        if (!control) continue;
        ItemControls[i] = control;
        // The first widget registered for an id stays; later rows with that id have already picked
        // it up through Control.
        if (item.ControlId && !ControlsById.count(item.ControlId)) ControlsById[item.ControlId] = control;
        if (control->objectName().isEmpty()) control->setObjectName(QString("item%1").arg(i));
        const int index = static_cast<int>(i);
        if (auto* b = qobject_cast<QAbstractButton*>(control)) {
            // Qt emits clicked and activated for the user's actions, not for setChecked or
            // setCurrentText, so filling the dialog does not come back here as a notification.
            connect(b, &QAbstractButton::clicked, this, [this, index] { ItemNotified(index, 0); });
        } else if (auto* c = qobject_cast<QComboBox*>(control)) {
            // Several rows can share one combo box. The property limits it to one connection,
            // since one choice would otherwise notify once for each row; ItemNotified works out
            // the chosen row from the text.
            if (!c->property("wired").toBool()) {
                c->setProperty("wired", true);
                connect(c, &QComboBox::activated, this, [this, index] { ItemNotified(index, 1); });
            }
        }
    }
    outer->addStretch(1);
    const DialogButtons buttons = MakeDialogButtons(this);
    outer->addLayout(DialogButtonRow(buttons));
    connect(buttons.Ok, &QPushButton::clicked, this, [this] { CmOk(); });
    connect(buttons.Help, &QPushButton::clicked, this, [this] { ShowHelpContext(HelpContext); });
}

// On a refusal or a parse error the dialog stays open, so the user can correct the input. The
// result 1 is what RunTableOptionDialog reports as accepted.
void TOptDialog::CmOk() {
    if (CollectItems(OptionOkControl)) done(1);
}

// Copies the rows' values into the widgets in table order. With refresh 0 the combo boxes are
// emptied and filled; with another value their entries are kept and only the selection changes.
// Updating is set meanwhile so that ItemNotified ignores whatever arrives.
void TOptDialog::ShowItems(int refresh) {
    Updating = true;
    RestartsLastShow = 0;
    std::map<QComboBox*, bool> filled;
    for (uint32_t i = 0; i < Count; ++i) {
        OptionItem& item = Table[i];
        QWidget* w = ItemControls[i];
        const uint8_t k = KindOf(item);
        if (IsCallback(k)) {
            if (!item.ControlId || item.ControlId == OptionOkControl) continue;
            // Callbacks that share a combo box (a record selection) are its entries.
            if (auto* c = qobject_cast<QComboBox*>(w); c && refresh == 0 && item.Keyword && *item.Keyword) {
                if (!filled[c]) {
                    filled[c] = true;
                    c->clear();
                }
                c->addItem(TextOf(item.Keyword));
            }
            const uint32_t r = CallProc(this, item, SettingsInit);
            if (r == 256) EnableDependentItems(static_cast<int>(i));
            // The callback re-pointed the table: the pass starts again, a
            // bounded number of times.
            if (r == 0 && RestartsLastShow < OptionShowRestartLimit) {
                ++RestartsLastShow;
                // The loop's increment wraps this to 0, so the pass resumes at the first row. Once
                // the limit is reached, a 0 is ignored and the pass runs on to its end.
                i = static_cast<uint32_t>(-1);
            }
            continue;
        }
        if (!w) continue;
        if (IsValue(k)) {
            if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(TextOf(OptionItemValueText(item).c_str()));
        } else if (IsFlags(k)) {
            SetChecked(w, (OptionItemValue(item) & item.Value) != 0);
        } else if (IsRadio(k)) {
            // Only the matching button is set, and its group clears the others. If no row matches
            // the field, the buttons stay as they were.
            if (OptionItemValue(item) == item.Value) SetChecked(w, true);
        } else if (IsOptional(k)) {
            // Value is the field's off value here: with a Value of 0, a field holding 0x1000 shows
            // as checked and a field holding 0 as unchecked.
            SetChecked(w, OptionItemValue(item) != item.Value);
        } else if (IsCombo(k)) {
            auto* c = static_cast<QComboBox*>(w);
            if (refresh == 0 && !filled[c]) {
                filled[c] = true;
                c->clear();
            }
            if (refresh == 0) c->addItem(TextOf(item.Text ? item.Text : item.Keyword));
            if (OptionItemValue(item) == item.Value) c->setCurrentText(TextOf(item.Text ? item.Text : item.Keyword));
        } else if (k == OptLabel) {
            if (auto* l = qobject_cast<QLabel*>(w)) l->setText(TextOf(item.Label));
        }
        // Runs after the widget has its state, because the dependents follow that state. An
        // unchecked radio button is left out, or it could disable rows that the checked one of its
        // group has enabled.
        if ((IsFlags(k) || IsOptional(k) || (IsRadio(k) && Checked(w))) && (item.Flags & 0x03))
            EnableDependentItems(static_cast<int>(i));
        if (item.Flags & OptFlagDisabled) w->setEnabled(false);
    }
    Updating = false;
}

// Reads the widgets back in table order and returns 1, or 0 when a procedure refuses or a text
// does not parse. CmOk passes OptionOkControl to have the OK row run at the end; ItemNotified
// passes 0, which updates the fields without it. On a failure, fields already written keep their
// new values.
int TOptDialog::CollectItems(uint16_t finalControl) {
    // The OK item writes the block: it runs once every control has been read,
    // wherever the table has it.
    int okItem = -1;
    for (uint32_t i = 0; i < Count; ++i) {
        OptionItem& item = Table[i];
        QWidget* w = ItemControls[i];
        const uint8_t k = KindOf(item);
        if (IsCallback(k)) {
            // After a parse error no more procedures are called, so none acts on half-read values;
            // the remaining widgets are still read.
            if (!item.ControlId || ParseErrorCode()) continue;
            if (item.ControlId == OptionOkControl) {
                if (finalControl == OptionOkControl) okItem = static_cast<int>(i);
                continue;
            }
            if (CallProc(this, item, SettingsApply) == 0) {
                ClearParseError();
                return 0;
            }
            continue;
        }
        if (!w || (item.Flags & OptFlagDisabled)) continue;
        if (IsValue(k)) {
            std::string text = Cp932FromQtText(static_cast<QLineEdit*>(w)->text());
            const std::string prefix = item.Text ? item.Text : "";
            // The row's Text is a prefix of the value and is cut off once before parsing: with a
            // Text of "0x", "0x1F" becomes "1F". The length limit then applies to what is left.
            if (!prefix.empty() && text.compare(0, prefix.size(), prefix) == 0) text.erase(0, prefix.size());
            if (text.size() > ValueTextLimit) text.resize(ValueTextLimit);
            ReadOptionValueText(Count, Table, i, text);
        } else if (IsFlags(k)) {
            const uint32_t v = OptionItemValue(item);
            // Only this row's bits change, since several boxes may share a field: with 0x05 stored
            // and a Value of 0x04, unchecking leaves 0x01.
            SetOptionItemValue(item, Checked(w) ? (v | item.Value) : (v & ~item.Value));
        } else if (IsOptional(k)) {
            // Unchecked stores the off value and skips the next row. That row's text would
            // otherwise be parsed and could overwrite the off value or raise an error for a field
            // not in use.
            if (!Checked(w)) {
                SetOptionItemValue(item, item.Value);
                ++i;
            }
        } else if (IsRadio(k)) {
            if (Checked(w)) SetOptionItemValue(item, item.Value);
        } else if (IsCombo(k)) {
            // All rows of the box are compared with the one current text and the matching row
            // writes its value, so the entries of a box need distinct texts.
            if (static_cast<QComboBox*>(w)->currentText() == TextOf(item.Text ? item.Text : item.Keyword))
                SetOptionItemValue(item, item.Value);
        }
    }
    // Checked before the OK row runs, so a block with an unreadable value is not written. If the
    // library has set its own error text, no message is shown here; otherwise the string number is
    // the error code plus 1.
    if (const uint16_t error = ParseErrorCode()) {
        if (!LibraryErrorTextIsSet()) {
            ShowStatusMessage(static_cast<MessageNumber>(error + 1));
            if (MainFrame) MainFrame->SetStatusMessage(LoadString(static_cast<uint16_t>(error + 1)), 2);
        }
        ClearParseError();
        return 0;
    }
    if (okItem >= 0 && CallProc(this, Table[okItem], SettingsApply) == 0) return 0;
    return 1;
}

// Enables or disables the rows after the head according to its checked state. The run ends after
// the row flagged OptFlagEndDependants, or at the end of the table if there is none.
void TOptDialog::EnableDependentItems(int index) {
    const OptionItem& head = Table[index];
    bool state = Checked(ItemControls[static_cast<size_t>(index)]);
    uint32_t i = static_cast<uint32_t>(index) + 1;
    // An inverted head enables its dependents while it is unchecked. For a radio button the row
    // right after it is also left out of the run and keeps its state.
    if (head.Flags & OptFlagInvertDependants) {
        state = !state;
        if (IsRadio(KindOf(head))) ++i;
    }
    for (; i < Count; ++i) {
        const OptionItem& item = Table[i];
        QWidget* w = ItemControls[i];
        const uint8_t k = KindOf(item);
        // An optional row that holds its off value has only its box enabled. The row after it is
        // skipped, so the value field is not opened while its box is off.
        if (IsOptional(k) && (item.Flags & OptFlagValueFollows) && state &&
            OptionItemValue(item) == item.Value) {
            if (w) w->setEnabled(true);
            ++i;
        } else if (w) {
            w->setEnabled((item.Flags & OptFlagDisabled) ? false : state);
        }
        // An unchecked box inside the run ends it here, leaving the rows behind that box as they
        // are. When the head is off this test does not apply, and the disabling goes on to the end
        // of the run.
        if (state && (item.Flags & OptFlagStopAtUnchecked) && w && !Checked(w)) break;
        if (item.Flags & OptFlagEndDependants) break;
    }
}

// Finds the row that the action belongs to, calls its procedure if it is a callback, then redraws
// and updates the dependents. Notification is 0 for a button click and 1 for a choice in a combo
// box.
void TOptDialog::ItemNotified(int index, int notification) {
    if (Updating) return;
    // The first item of the control.
    QWidget* control = ItemControls[static_cast<size_t>(index)];
    if (const uint16_t id = Table[index].ControlId) {
        // A control with an id: the first item with that id, or in a combo
        // box of callbacks the one whose keyword was chosen.
        int first = -1, chosen = -1;
        auto* c = qobject_cast<QComboBox*>(control);
        for (uint32_t i = 0; i < Count; ++i) {
            if (Table[i].ControlId != id) continue;
            if (first < 0) first = static_cast<int>(i);
            if (c && IsCallback(KindOf(Table[i])) && Table[i].Keyword && *Table[i].Keyword &&
                c->currentText() == TextOf(Table[i].Keyword) && chosen < 0)
                chosen = static_cast<int>(i);
        }
        // Falls back to the first row with the id when the chosen text is no callback's keyword. A
        // first row always exists, as the notifying row carries the id itself.
        index = chosen >= 0 ? chosen : first;
    } else if (auto* c = qobject_cast<QComboBox*>(control)) {
        // A combo of entries: the item of the chosen text.
        for (uint32_t i = 0; i < Count; ++i)
            if (ItemControls[i] == c && IsCombo(KindOf(Table[i])) &&
                c->currentText() == TextOf(Table[i].Text ? Table[i].Text : Table[i].Keyword)) {
                index = static_cast<int>(i);
                break;
            }
    }
    OptionItem& item = Table[index];
    const uint8_t k = KindOf(item);
    uint32_t r = 1;
    if (k == OptCallback1) {
        r = CallProc(this, item, SettingsChanged);
    } else if (k == OptCallback2) {
        // The widgets are read into the fields first, so the procedure sees the current input and
        // a redraw after it does not put older values back.
        CollectItems(0);
        r = CallProc(this, item, SettingsChanged);
    } else if (k == OptCallback3) {
        if (notification == 1) r = CallProc(this, item, SettingsChanged);
    } else if (IsOptional(k)) {
        // Written at the click rather than at OK, because ShowItems and EnableDependentItems judge
        // an optional row by its field.
        SetOptionItemValue(item, Checked(control) ? 0 : item.Value);
    }
    // A 0 means the procedure changed what the rows show. The entries of the combo boxes are kept,
    // so the user's selection list does not change under the pointer.
    if (r == 0) ShowItems(1);
    if (item.Flags & 0x03) EnableDependentItems(index);
}

// Returns 1 when the dialog was accepted and 0 otherwise. The old errors are cleared first: a
// leftover parse error would make CollectItems skip the procedures and fail, and a leftover
// library text would suppress its message.
int RunTableOptionDialog(void* parent, uint16_t resource, uint32_t count, OptionItem* table, SettingsProc) {
    ClearParseError();
    ClearLibraryErrorText();
    QWidget* owner = MainFrame ? MainFrame->FrameWidget() : static_cast<QWidget*>(parent);
    TOptDialog dialog(owner, resource, OptionDialogHelp(resource), count, table);
    dialog.ShowItems(0);
    // Sized after the first show, when the combo boxes and fields have their texts, and centred
    // after that because the position depends on the size.
    dialog.adjustSize();
    CenterOnFrame(&dialog);
    return ExecDialog(dialog) == 1 ? 1 : 0;
}

// Must run before a settings dialog is requested through the hook. The four services are passed by
// position, so their order has to follow the receiving structure.
void InstallOptionDialog() {
    HostHooks.RunOptionDialog = RunTableOptionDialog;
    InstallOptionDialogServices({ServiceIsChecked, ServiceSetChecked, ServiceEnable, ServiceSetText});
}
