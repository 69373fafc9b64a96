#include "controller/ControllerDlg.h"

#include "commands/CommandManager.h"
#include "controller/ControllerTemplate.h"
#include "document/PlacementGeometry.h"
#include "document/Project.h"
#include "platform/DialogUnits.h"
#include "platform/QtBridge.h"
#include "platform/ScreenPixels.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "resources/Icons.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <span>

namespace {

// The least the dialog font shrinks to on a scaled screen.
constexpr double kSmallestPointSize = 5.0;

const std::array<int, 10> kEditTransValues = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};

// A translation writes percentages as the menus do, without the space.
QString ItemText(int value)
{
    return ToQString(CString::Format(TrText("CControllerDlg", "%d %%").Str(), value));
}

void FillByValue(QComboBox& combo, std::span<const int> values)
{
    for (int value : values)
        combo.addItem(ItemText(value), value);
    // The template's list is tall enough for every item.
    combo.setMaxVisibleItems(combo.count());
}

// Selects the first item whose data is the value; none when no item has it.
void SelectByValue(QComboBox& combo, int value)
{
    combo.setCurrentIndex(combo.findData(value));
}

// Marks the zoom box's item for a zoom outside its list.
constexpr int kOutsideListRole = Qt::UserRole + 1;

// The zoom box always shows the zoom: one that is not in its list (the
// wheel's, or a layout's) gets an item of its own, in order, for as long as
// it is the zoom.
void SelectZoom(QComboBox& combo, int zoom)
{
    const int outside = combo.findData(true, kOutsideListRole);
    if (outside >= 0 && combo.itemData(outside).toInt() != zoom)
        combo.removeItem(outside);
    if (combo.findData(zoom) < 0) {
        int at = 0;
        while (at < combo.count() && combo.itemData(at).toInt() < zoom)
            ++at;
        combo.insertItem(at, ItemText(zoom), zoom);
        combo.setItemData(at, true, kOutsideListRole);
    }
    combo.setMaxVisibleItems(combo.count());
    SelectByValue(combo, zoom);
}

// The tooltips carry the layout window's shortcut keys, which also work
// while the toolbar has the focus.
CString ToolTipOf(int id)
{
    switch (id) {
    case IDC_TRACE: return TrText("CControllerDlg", "トレース開始 T");
    case IDC_UNDO: return TrText("CControllerDlg", "元に戻す Ctrl+Z");
    case IDC_REDO: return TrText("CControllerDlg", "やり直す Ctrl+Y");
    case IDC_SAVE: return TrText("CControllerDlg", "保存 Ctrl+S");
    case IDC_SAVE_AS: return TrText("CControllerDlg", "名前を付けて保存 Ctrl+Shift+S");
    case IDC_LOAD: return TrText("CControllerDlg", "開く Ctrl+O");
    case IDC_NEW: return TrText("CControllerDlg", "新規作成 Ctrl+N");
    case IDC_PREFERENCES: return TrText("CControllerDlg", "環境設定");
    default: return {};
    }
}

// What assistive technologies call an icon button, in the interface
// language: the name its tooltip begins with.
CString AccessibleNameOf(int id)
{
    switch (id) {
    case IDC_UNDO: return TrText("CControllerDlg", "元に戻す");
    case IDC_REDO: return TrText("CControllerDlg", "やり直す");
    case IDC_SAVE: return TrText("CControllerDlg", "保存");
    case IDC_SAVE_AS: return TrText("CControllerDlg", "名前を付けて保存");
    case IDC_LOAD: return TrText("CControllerDlg", "開く");
    case IDC_NEW: return TrText("CControllerDlg", "新規作成");
    case IDC_PREFERENCES: return TrText("CControllerDlg", "環境設定");
    default: return {};
    }
}

QWidget* MakeControl(const ControlTemplate& control, QWidget* parent)
{
    const QString text = ToQString(TrText("CControllerDlg", control.text));
    switch (control.kind) {
    case ControlTemplate::PushButton: return new QPushButton(text, parent);
    case ControlTemplate::IconButton: {
        auto* button = new QPushButton(parent);
        button->setIcon(LoadIconResource(control.icon));
        button->setIconSize(QSize(16, 16));
        button->setAccessibleName(ToQString(AccessibleNameOf(control.id)));
        return button;
    }
    case ControlTemplate::Label: return new QLabel(text, parent);
    case ControlTemplate::DropDownList: return new QComboBox(parent);
    }
    return nullptr;
}

} // namespace

CControllerDlg::CControllerDlg(IControllerHost& host, CString caption)
    : m_pHost(&host), m_strCaption(std::move(caption))
{}

void CControllerDlg::Create()
{
    // A tool window with a caption and no close box, kept above the layout
    // window that owns it.
    setParent(m_pHost->Window(), Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setAttribute(Qt::WA_AlwaysShowToolTips);

    for (const ControlTemplate& control : ControllerTemplate()) {
        QWidget* widget = MakeControl(control, this);
        if (control.id)
            widget->setObjectName(QString::number(control.id));
        if (const CString tip = ToolTipOf(control.id); !tip.IsEmpty())
            widget->setToolTip(ToQString(tip));
        m_controls.push_back(widget);
    }
    LayOut(font());

    m_cbEditTrans = static_cast<QComboBox*>(GetDlgItem(IDC_EDIT_TRANS));
    m_cbZoom = static_cast<QComboBox*>(GetDlgItem(IDC_ZOOM));
    FillByValue(*m_cbEditTrans, kEditTransValues);
    FillByValue(*m_cbZoom, kZoomSteps);
    // Only the user's choices count; the selections that UpdateControls
    // makes change nothing.
    connect(m_cbEditTrans, &QComboBox::activated, this, [this] { OnEditTransChanged(); });
    connect(m_cbZoom, &QComboBox::activated, this, [this] { OnZoomChanged(); });

    IControllerHost* host = m_pHost;
    auto onClick = [this](int id, auto action) {
        connect(static_cast<QPushButton*>(GetDlgItem(id)), &QPushButton::clicked, this, action);
    };
    onClick(IDC_TRACE, [host] { host->SetTraceMode(true); });
    onClick(IDC_ADD_IMAGE, [host] { host->AddImage(); });
    onClick(IDC_UNDO, [host] { host->UndoCommand(); });
    onClick(IDC_REDO, [host] { host->RedoCommand(); });
    onClick(IDC_SAVE, [host] { host->SaveLayout(); });
    onClick(IDC_SAVE_AS, [host] { host->SaveLayoutAs(); });
    onClick(IDC_LOAD, [host] { host->OpenLayout(); });
    onClick(IDC_NEW, [host] { host->NewLayout(); });
    onClick(IDC_PREFERENCES, [host] { host->OnPreferences(); });
    // Ends the program without asking; the layout survives in the Default
    // layout file.
    onClick(IDC_EXIT, [host] { host->EndDialog(IDOK); });

    UpdateControls();
    UpdateTitle();
}

void CControllerDlg::LayOut(const QFont& font)
{
    if (font != this->font())
        setFont(font);
    const CDialogUnits units(font);
    const std::span<const ControlTemplate> controls = ControllerTemplate();
    int lowest = 0;
    for (size_t i = 0; i < controls.size(); ++i) {
        const QRect& r = controls[i].rect;
        QRect rect = units.MapDialogRect(r.x(), r.y(), r.width(), r.height());
        // The template gives a drop-down list the extent of its open list;
        // the closed box is as tall as the style makes it.
        if (controls[i].kind == ControlTemplate::DropDownList)
            rect.setHeight(m_controls[i]->sizeHint().height());
        m_controls[i]->setGeometry(rect);
        lowest = std::max(lowest, rect.y() + rect.height());
    }
    // A shrunk font may leave the boxes taller than their share of the
    // template; the window then grows to hold them, as far below as above.
    QSize size = units.MapDialogSize(kControllerSize.width(), kControllerSize.height());
    size.setHeight(std::max(size.height(), lowest + units.MapDialogSize(0, 1).height()));
    setFixedSize(size);
}

void CControllerDlg::FitTo(const Rect& workArea)
{
    if (m_controls.empty())
        return;
    const double ratio = DevicePixelRatioAt(workArea);
    QFont font = QApplication::font(this);
    if (ratio > 1.0) {
        // As much room to its right as it stands in from the left.
        const double room = (workArea.Width() - 2 * kToolbarInset) / ratio;
        const auto widthAt = [](const QFont& f) {
            return CDialogUnits(f).MapDialogSize(kControllerSize.width(), 0).width();
        };
        for (double size = font.pointSizeF(); size > kSmallestPointSize && widthAt(font) > room; size -= 0.25)
            font.setPointSizeF(size - 0.25);
    }
    if (font != this->font())
        LayOut(font);
}

void CControllerDlg::UpdateControls()
{
    // Before Create there are no controls to refresh.
    if (!m_cbZoom)
        return;
    const CCommandManager& history = m_pHost->History();
    GetDlgItem(IDC_UNDO)->setEnabled(history.CanUndo());
    GetDlgItem(IDC_REDO)->setEnabled(history.CanRedo());
    SelectZoom(*m_cbZoom, m_pHost->Project().m_nZoom);
    SelectByValue(*m_cbEditTrans, m_pHost->EditOpacity());
}

void CControllerDlg::UpdateTitle()
{
    const CString modified = m_pHost->History().IsModified() ? u"*" : u"";
    // While the autosave fails the title says so.
    const CString failing =
        m_pHost->SaveFailure().IsEmpty() ? CString() : TrText("CControllerDlg", " [自動保存できません]");
    setWindowTitle(
        ToQString(CString::Format(u"%s%s%s - %s", m_pHost->Project().GetTitle(), modified, failing, m_strCaption)));
}

QWidget* CControllerDlg::GetDlgItem(int id) const
{
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void CControllerDlg::closeEvent(QCloseEvent* event)
{
    // Like its missing close box, the window manager's close command does
    // nothing: the toolbar lives as long as the layout window.
    event->ignore();
}

void CControllerDlg::OnEditTransChanged()
{
    m_pHost->SetEditOpacity(m_cbEditTrans->currentData().toInt());
}

void CControllerDlg::OnZoomChanged()
{
    m_pHost->SetZoom(m_cbZoom->currentData().toInt());
}

CLayoutParts::ControllerFactory MakeControllerFactory(CString caption)
{
    return [caption = std::move(caption)](IControllerHost& host) {
        return std::make_unique<CControllerDlg>(host, caption);
    };
}
