/*
 * Supplies the fixed table from which CControllerDlg::Create makes one widget per row, in row
 * order. LayOut later pairs row i with widget i, so the table has to stay the same between the
 * two.
 */
#include "controller/ControllerTemplate.h"

#include "controller/ControllerDlg.h"
#include "resources/Icons.h"

#include <QString>

#include <array>

std::span<const ControlTemplate> ControllerTemplate()
{
    using C = ControlTemplate;
    // Static, because the returned span only points at the array. QT_TRANSLATE_NOOP merely marks a
    // text for translation; MakeControl looks up the translation. Rows with id 0 get no object
    // name, so GetDlgItem cannot find them. The last button ends at 433 + 28 = 461, one unit
    // inside the width of 462.
    static const std::array<ControlTemplate, 14> controls = {{
        {IDC_TRACE, C::PushButton, QT_TRANSLATE_NOOP("CControllerDlg", "トレース開始"), QRect(1, 1, 50, 23), 0},
        {IDC_ADD_IMAGE, C::PushButton, QT_TRANSLATE_NOOP("CControllerDlg", "画像追加..."), QRect(51, 1, 50, 23), 0},
        {IDC_UNDO, C::IconButton, QT_TRANSLATE_NOOP("CControllerDlg", "Undo"), QRect(106, 1, 28, 23), IDI_UNDO},
        {IDC_REDO, C::IconButton, QT_TRANSLATE_NOOP("CControllerDlg", "Redo"), QRect(134, 1, 28, 23), IDI_REDO},
        {IDC_SAVE, C::IconButton, QT_TRANSLATE_NOOP("CControllerDlg", "Save"), QRect(166, 1, 28, 23), IDI_SAVE},
        {IDC_SAVE_AS, C::IconButton, QT_TRANSLATE_NOOP("CControllerDlg", "SavAs"), QRect(194, 1, 28, 23), IDI_SAVE_AS},
        {IDC_LOAD, C::IconButton, QT_TRANSLATE_NOOP("CControllerDlg", "Load"), QRect(222, 1, 28, 23), IDI_LOAD},
        {IDC_NEW, C::IconButton, QT_TRANSLATE_NOOP("CControllerDlg", "New"), QRect(250, 1, 28, 23), IDI_NEW},
        {0, C::Label, QT_TRANSLATE_NOOP("CControllerDlg", "編集時不透明度"), QRect(286, 1, 60, 8), 0},
        {IDC_EDIT_TRANS, C::DropDownList, "", QRect(286, 10, 58, 218), 0},
        {0, C::Label, QT_TRANSLATE_NOOP("CControllerDlg", "表示倍率"), QRect(350, 1, 43, 8), 0},
        {IDC_ZOOM, C::DropDownList, "", QRect(350, 10, 48, 218), 0},
        {IDC_PREFERENCES, C::IconButton, QT_TRANSLATE_NOOP("CControllerDlg", "設定"), QRect(405, 1, 28, 23),
         IDI_PREFERENCES},
        {IDC_EXIT, C::PushButton, QT_TRANSLATE_NOOP("CControllerDlg", "終了"), QRect(433, 1, 28, 23), 0},
    }};
    return controls;
}
