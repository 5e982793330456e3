#include "core/hosthooks.h"
#include "shell/optiondialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstdio>
#include <cstring>

#include "core/argparse.h"
#include "core/report.h"
#include "core/strings.h"
#include "shell/messagebox.h"
#include "shell/qttext.h"
#include "shell/shelldialogs.h"
#include "target/calllayer.h"
#include "target/hwsettings.h"
#include "target/valuetext.h"
#include "windows/dvwindow.h"

namespace {

constexpr int ValueTextLimit = 32;
constexpr int OptionGridColumns = 4;

// Our templates: the caption and help context of each settings dialog, and
// the controls the tables leave unnamed.
enum TemplateKind : uint8_t { TplCheck, TplCombo, TplHidden };
struct TemplateControl {
    uint16_t Id;
    TemplateKind Kind;
    const char* Text;   // UTF-8
};
struct DialogTemplate {
    uint16_t Resource;
    uint16_t Help;
    const char* Caption;   // UTF-8
    const TemplateControl* Controls;
    int ControlCount;
};
constexpr TemplateControl TrgControls[] = {{4152, TplCheck, "TRG"}, {1111, TplHidden, ""}};
constexpr TemplateControl TrcControls[] = {{104, TplCheck, "SADDR"}, {107, TplCheck, "EADDR"}, {134, TplHidden, ""}};
constexpr TemplateControl AbpControls[] = {{107, TplCombo, ""}, {110, TplCheck, "ABP1"}, {120, TplCheck, "ABP2"}};
constexpr TemplateControl RomControls[] = {{120, TplCombo, "ROM"}, {121, TplCheck, "Length"}};
constexpr TemplateControl EvControls[] = {{200, TplCombo, ""}};
constexpr DialogTemplate Templates[] = {
    {130, 32, "ｱｸｾｽﾌﾞﾚｰｸ", AbpControls, 3},
    {131, 44, "TRG", TrgControls, 2},
    {132, 51, "TRC", TrcControls, 3},
    {134, 119, "CPU環境設定", nullptr, 0},
    {137, 105, "ｴﾐｭﾚｰｼｮﾝROM設定", RomControls, 2},
    {148, 68, "TENV", nullptr, 0},
    {550, 95, "EP", nullptr, 0},
    {551, 85, "EV", EvControls, 1},
};

const DialogTemplate* TemplateOf(uint16_t resource) {
    for (const DialogTemplate& t : Templates)
        if (t.Resource == resource) return &t;
    return nullptr;
}

uint8_t KindOf(const OptionItem& item) { return item.Type & OptKindMask; }
bool IsValue(uint8_t k) { return (k >= OptBits8 && k <= OptFloat) || k == OptGroupStep; }
bool IsFlags(uint8_t k) { return k >= OptFlags8 && k <= OptFlags32; }
bool IsRadio(uint8_t k) { return k >= OptRadio8 && k <= OptRadio32; }
bool IsCombo(uint8_t k) { return k >= OptCombo8 && k <= OptCombo32; }
bool IsOptional(uint8_t k) { return k >= OptOptional8 && k <= OptOptional32; }
bool IsCallback(uint8_t k) { return k >= OptCallback1 && k <= OptCallback3; }

int WidthOf(uint8_t k) {
    switch (k) {
    case OptBits8: case OptNumber8: case OptDecimal8: case OptFlags8: case OptRadio8: case OptCombo8: case OptOptional8:
        return 1;
    case OptBits16: case OptNumber16: case OptDecimal16: case OptFlags16: case OptRadio16: case OptCombo16:
    case OptOptional16:
        return 2;
    default: return 4;
    }
}

uint32_t Load(const void* target, int width) {
    if (!target) return 0;
    if (width == 1) return *static_cast<const uint8_t*>(target);
    if (width == 2) {
        uint16_t v;
        std::memcpy(&v, target, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, target, 4);
    return v;
}

void Store(void* target, int width, uint32_t value) {
    if (!target) return;
    if (width == 1) *static_cast<uint8_t*>(target) = static_cast<uint8_t>(value);
    else if (width == 2) {
        const auto v = static_cast<uint16_t>(value);
        std::memcpy(target, &v, 2);
    } else {
        std::memcpy(target, &value, 4);
    }
}

QString TextOf(const char* cp932) { return cp932 ? QtTextFromCp932(cp932) : QString(); }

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

// The value text of an item as the dialog shows it.
std::string ValueText(const OptionItem& item) {
    const std::string prefix = item.Text ? item.Text : "";
    char text[160];
    const uint32_t v = Load(item.Target, 4);
    switch (KindOf(item)) {
    case OptHex64: std::snprintf(text, sizeof text, "%08X%08X", Load(item.Companion, 4), v); break;
    case OptNumber32:
        std::snprintf(text, sizeof text, item.Value == 2 ? "%02X" : item.Value == 4 ? "%04X" : "%08X", v);
        break;
    case OptGroupStep: std::snprintf(text, sizeof text, "%08X", v); break;
    case OptNumber16: std::snprintf(text, sizeof text, item.Value == 2 ? "%02X" : "%04X", Load(item.Target, 2)); break;
    case OptNumber8: std::snprintf(text, sizeof text, "%02X", Load(item.Target, 1)); break;
    case OptDecimal8: std::snprintf(text, sizeof text, "%d", Load(item.Target, 1)); break;
    case OptDecimal16: std::snprintf(text, sizeof text, "%d", Load(item.Target, 2)); break;
    case OptDecimal32: std::snprintf(text, sizeof text, "%ld", static_cast<long>(static_cast<int32_t>(v))); break;
    case OptFloat: {
        const uint64_t bits = uint64_t{v} << 32 | Load(item.Companion, 4);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        std::snprintf(text, sizeof text, "%.8g", d);
        break;
    }
    case OptMasked32: FormatMaskedValue(text, v, Load(item.Companion, 4), 8); break;
    case OptBits8: FormatMaskedValue(text, Load(item.Target, 1), Load(item.Companion, 1), 4); break;
    case OptBits16: FormatMaskedValue(text, Load(item.Target, 2), Load(item.Companion, 2), 4); break;
    case OptMasked64: {
        const auto* values = static_cast<const uint32_t*>(item.Target);
        const auto* masks = static_cast<const uint32_t*>(item.Companion);
        char low[80];
        FormatMaskedValue(text, values[1], masks[1], 8);
        FormatMaskedValue(low, values[0], masks[0], 8);
        std::strncat(text, low, sizeof text - std::strlen(text) - 1);
        break;
    }
    default: text[0] = 0; break;
    }
    return prefix + text;
}

// The dialog services of the settings procedures.
TOptDialog* DialogOf(void* dialog) { return static_cast<TOptDialog*>(dialog); }
int ServiceIsChecked(void* dialog, uint16_t id) { return Checked(DialogOf(dialog)->Control(id)) ? 1 : 0; }
void ServiceSetChecked(void* dialog, uint16_t id, int on) { SetChecked(DialogOf(dialog)->Control(id), on != 0); }
void ServiceEnable(void* dialog, uint16_t id, int on) {
    if (QWidget* w = DialogOf(dialog)->Control(id)) w->setEnabled(on != 0);
    if (QLabel* l = DialogOf(dialog)->LabelsById.count(id) ? DialogOf(dialog)->LabelsById[id] : nullptr)
        l->setEnabled(on != 0);
}
void ServiceSetText(void* dialog, uint16_t id, const char* text) {
    QWidget* w = DialogOf(dialog)->Control(id);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(TextOf(text));
    else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(TextOf(text));
    else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(TextOf(text));
    else if (auto* c = qobject_cast<QComboBox*>(w)) c->addItem(TextOf(text));
}

}  // namespace

uint16_t OptionDialogHelp(uint16_t resource) {
    const DialogTemplate* t = TemplateOf(resource);
    return t ? t->Help : 0;
}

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

void TOptDialog::Build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(3);
    outer->addLayout(grid);
    int row = 0, col = 0;
    auto place = [&](QWidget* w, int span = 1) {
        if (col + span > OptionGridColumns) row++, col = 0;
        grid->addWidget(w, row, col, 1, span);
        col += span;
    };
    auto newLine = [&] {
        if (col) row++, col = 0;
    };
    const DialogTemplate* tpl = TemplateOf(Resource);
    std::map<const void*, QButtonGroup*> radioGroups;
    std::map<const void*, QComboBox*> combos;
    uint8_t lastKind = 0;
    for (uint32_t i = 0; i < Count; ++i) {
        OptionItem& item = Table[i];
        const uint8_t k = KindOf(item);
        const QString name = TextOf(item.Keyword && *item.Keyword ? item.Keyword : item.Text);
        QWidget* control = nullptr;
        if (k != lastKind && (IsRadio(k) || IsCombo(k) || IsValue(k) || IsCallback(k))) newLine();
        if (IsFlags(k) || IsOptional(k)) {
            if (name.isEmpty() && !item.ControlId) continue;
            control = new QCheckBox(name, this);
            place(control);
        } else if (IsRadio(k)) {
            auto* b = new QRadioButton(name, this);
            QButtonGroup*& g = radioGroups[item.Target];
            if (!g) g = new QButtonGroup(this);
            g->addButton(b);
            control = b;
            place(control);
        } else if (IsCombo(k)) {
            QComboBox*& c = combos[item.Target];
            if (!c) {
                c = new QComboBox(this);
                place(c, 2);
            }
            control = c;
        } else if (IsValue(k)) {
            auto* edit = new QLineEdit(this);
            LimitCp932Bytes(edit, ValueTextLimit);
            edit->setMinimumWidth(110);
            QString label = TextOf(item.Keyword && *item.Keyword ? item.Keyword : nullptr);
            if (label.isEmpty() && i > 0 && Table[i - 1].Keyword) label = TextOf(Table[i - 1].Keyword);
            if (label.isEmpty()) label = QString::fromUtf8("値");
            auto* l = new QLabel(label, this);
            place(l);
            place(edit);
            control = edit;
        } else if (k == OptLabel) {
            control = new QLabel(TextOf(item.Label), this);
            newLine();
            place(control, OptionGridColumns);
        } else if (IsCallback(k) && item.ControlId && item.ControlId != OptionOkControl) {
            if (Control(item.ControlId)) {
                control = Control(item.ControlId);
            } else {
                TemplateKind kind = TplCheck;
                QString text = name;
                if (tpl)
                    for (int c = 0; c < tpl->ControlCount; ++c)
                        if (tpl->Controls[c].Id == item.ControlId) {
                            kind = tpl->Controls[c].Kind;
                            if (*tpl->Controls[c].Text) text = QString::fromUtf8(tpl->Controls[c].Text);
                        }
                if (kind == TplHidden) continue;
                if (kind == TplCombo) {
                    auto* c = new QComboBox(this);
                    newLine();
                    if (!text.isEmpty()) place(new QLabel(text, this));
                    place(c, 2);
                    control = c;
                } else {
                    control = new QCheckBox(text, this);
                    place(control);
                }
            }
        }
        lastKind = k;
        if (!control) continue;
        ItemControls[i] = control;
        if (item.ControlId && !ControlsById.count(item.ControlId)) ControlsById[item.ControlId] = control;
        control->setObjectName(QString("item%1").arg(i));
        const int index = static_cast<int>(i);
        if (auto* b = qobject_cast<QAbstractButton*>(control)) {
            connect(b, &QAbstractButton::clicked, this, [this, index] { ItemNotified(index, 0); });
        } else if (auto* c = qobject_cast<QComboBox*>(control)) {
            if (!c->property("wired").toBool()) {
                c->setProperty("wired", true);
                connect(c, &QComboBox::activated, this, [this, index] { ItemNotified(index, 1); });
            }
        }
    }
    outer->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QString::fromUtf8("了解"), this);
    ok->setObjectName("ok");
    ok->setDefault(true);
    auto* cancel = new QPushButton(QString::fromUtf8("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName("cancel");
    auto* help = new QPushButton(QString::fromUtf8("ﾍﾙﾌﾟ(&H)"), this);
    help->setObjectName("help");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    outer->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { CmOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
    connect(help, &QPushButton::clicked, this, [this] { ShowHelpContext(HelpContext); });
}

void TOptDialog::CmOk() {
    if (CollectItems(OptionOkControl)) done(1);
}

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
            const uint32_t r = CallProc(this, item, SettingsInit);
            if (r == 256) EnableDependentItems(static_cast<int>(i));
            // The callback re-pointed the table: the pass starts again, a
            // bounded number of times.
            if (r == 0 && RestartsLastShow < OptionShowRestartLimit) {
                ++RestartsLastShow;
                i = static_cast<uint32_t>(-1);
            }
            continue;
        }
        if (!w) continue;
        if (IsValue(k)) {
            if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(TextOf(ValueText(item).c_str()));
        } else if (IsFlags(k)) {
            SetChecked(w, (Load(item.Target, WidthOf(k)) & item.Value) != 0);
        } else if (IsRadio(k)) {
            if (Load(item.Target, WidthOf(k)) == item.Value) SetChecked(w, true);
        } else if (IsOptional(k)) {
            SetChecked(w, Load(item.Target, WidthOf(k)) != item.Value);
        } else if (IsCombo(k)) {
            auto* c = static_cast<QComboBox*>(w);
            if (refresh == 0 && !filled[c]) {
                filled[c] = true;
                c->clear();
            }
            if (refresh == 0) c->addItem(TextOf(item.Text ? item.Text : item.Keyword));
            if (Load(item.Target, WidthOf(k)) == item.Value) c->setCurrentText(TextOf(item.Text ? item.Text : item.Keyword));
        } else if (k == OptLabel) {
            if (auto* l = qobject_cast<QLabel*>(w)) l->setText(TextOf(item.Label));
        }
        if ((IsFlags(k) || IsOptional(k) || (IsRadio(k) && Checked(w))) && (item.Flags & 0x03))
            EnableDependentItems(static_cast<int>(i));
        if (item.Flags & OptFlagDisabled) w->setEnabled(false);
    }
    Updating = false;
}

int TOptDialog::CollectItems(uint16_t finalControl) {
    // The OK item writes the block: it runs once every control has been read,
    // wherever the table has it.
    int okItem = -1;
    for (uint32_t i = 0; i < Count; ++i) {
        OptionItem& item = Table[i];
        QWidget* w = ItemControls[i];
        const uint8_t k = KindOf(item);
        if (IsCallback(k)) {
            if (!item.ControlId || ArgParseState.ErrorFlag) continue;
            if (item.ControlId == OptionOkControl) {
                if (finalControl == OptionOkControl) okItem = static_cast<int>(i);
                continue;
            }
            if (CallProc(this, item, SettingsApply) == 0) {
                ArgParseState.ErrorFlag = 0;
                return 0;
            }
            continue;
        }
        if (!w || (item.Flags & OptFlagDisabled)) continue;
        if (IsValue(k)) {
            std::string text = Cp932FromQtText(static_cast<QLineEdit*>(w)->text());
            const std::string prefix = item.Text ? item.Text : "";
            if (!prefix.empty() && text.compare(0, prefix.size(), prefix) == 0) text.erase(0, prefix.size());
            if (text.size() > ValueTextLimit) text.resize(ValueTextLimit);
            ArgParseState.Ptr = text.c_str();
            ReadOptionItemValue(Count, Table, i);
            ArgParseState.Ptr = "";
        } else if (IsFlags(k)) {
            const uint32_t v = Load(item.Target, WidthOf(k));
            Store(item.Target, WidthOf(k), Checked(w) ? (v | item.Value) : (v & ~item.Value));
        } else if (IsOptional(k)) {
            if (!Checked(w)) {
                Store(item.Target, WidthOf(k), item.Value);
                ++i;
            }
        } else if (IsRadio(k)) {
            if (Checked(w)) Store(item.Target, WidthOf(k), item.Value);
        } else if (IsCombo(k)) {
            if (static_cast<QComboBox*>(w)->currentText() == TextOf(item.Text ? item.Text : item.Keyword))
                Store(item.Target, WidthOf(k), item.Value);
        }
    }
    if (ArgParseState.ErrorFlag) {
        if (!HvxErrorText[0]) {
            SetStatusMessage(static_cast<uint16_t>(ArgParseState.ErrorFlag + 1), StatusMessage);
            if (MainFrame) MainFrame->SetStatusMessage(LoadString(static_cast<uint16_t>(ArgParseState.ErrorFlag + 1)), 2);
        }
        ArgParseState.ErrorFlag = 0;
        return 0;
    }
    if (okItem >= 0 && CallProc(this, Table[okItem], SettingsApply) == 0) return 0;
    return 1;
}

void TOptDialog::EnableDependentItems(int index) {
    const OptionItem& head = Table[index];
    bool state = Checked(ItemControls[static_cast<size_t>(index)]);
    uint32_t i = static_cast<uint32_t>(index) + 1;
    if (head.Flags & OptFlagInvertDependants) {
        state = !state;
        if (IsRadio(KindOf(head))) ++i;
    }
    for (; i < Count; ++i) {
        const OptionItem& item = Table[i];
        QWidget* w = ItemControls[i];
        const uint8_t k = KindOf(item);
        if (IsOptional(k) && (item.Flags & OptFlagValueFollows) && state &&
            Load(item.Target, WidthOf(k)) == item.Value) {
            if (w) w->setEnabled(true);
            ++i;
        } else if (w) {
            w->setEnabled((item.Flags & OptFlagDisabled) ? false : state);
        }
        if (state && (item.Flags & OptFlagStopAtUnchecked) && w && !Checked(w)) break;
        if (item.Flags & OptFlagEndDependants) break;
    }
}

void TOptDialog::ItemNotified(int index, int notification) {
    if (Updating) return;
    // The first item of the control.
    QWidget* control = ItemControls[static_cast<size_t>(index)];
    if (auto* c = qobject_cast<QComboBox*>(control)) {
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
        CollectItems(0);
        r = CallProc(this, item, SettingsChanged);
    } else if (k == OptCallback3) {
        if (notification == 1) r = CallProc(this, item, SettingsChanged);
    } else if (IsOptional(k)) {
        Store(item.Target, WidthOf(k), Checked(control) ? 0 : item.Value);
    }
    if (r == 0) ShowItems(1);
    if (item.Flags & 0x03) EnableDependentItems(index);
}

int RunTableOptionDialog(void* parent, uint16_t resource, uint32_t count, OptionItem* table, SettingsProc) {
    ArgParseState.ErrorFlag = 0;
    HvxErrorText[0] = 0;
    QWidget* owner = MainFrame ? MainFrame->FrameWidget() : static_cast<QWidget*>(parent);
    TOptDialog dialog(owner, resource, OptionDialogHelp(resource), count, table);
    dialog.ShowItems(0);
    dialog.adjustSize();
    CenterOnFrame(&dialog);
    return ExecDialog(dialog) == 1 ? 1 : 0;
}

void InstallOptionDialog() {
    HostHooks.RunOptionDialog = RunTableOptionDialog;
    OptionDialogServices = {ServiceIsChecked, ServiceSetChecked, ServiceEnable, ServiceSetText};
}
