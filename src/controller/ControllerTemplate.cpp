#include "controller/ControllerTemplate.h"

#include "controller/ControllerDlg.h"
#include "resources/Icons.h"

#include <QString>

#include <array>

std::span<const ControlTemplate> ControllerTemplate()
{
    using C = ControlTemplate;
    static const std::array<ControlTemplate, 14> controls = {{
        {IDC_TRACE, C::PushButton, u"トレース開始", QRect(1, 1, 50, 23), 0},
        {IDC_ADD_IMAGE, C::PushButton, u"画像追加...", QRect(51, 1, 50, 23), 0},
        {IDC_UNDO, C::IconButton, u"Undo", QRect(106, 1, 28, 23), IDI_UNDO},
        {IDC_REDO, C::IconButton, u"Redo", QRect(134, 1, 28, 23), IDI_REDO},
        {IDC_SAVE, C::IconButton, u"Save", QRect(166, 1, 28, 23), IDI_SAVE},
        {IDC_SAVE_AS, C::IconButton, u"SavAs", QRect(194, 1, 28, 23), IDI_SAVE_AS},
        {IDC_LOAD, C::IconButton, u"Load", QRect(222, 1, 28, 23), IDI_LOAD},
        {IDC_NEW, C::IconButton, u"New", QRect(250, 1, 28, 23), IDI_NEW},
        {0, C::Label, u"編集時不透明度", QRect(286, 1, 60, 8), 0},
        {IDC_EDIT_TRANS, C::DropDownList, u"", QRect(286, 10, 58, 218), 0},
        {0, C::Label, u"表示倍率", QRect(350, 1, 43, 8), 0},
        {IDC_ZOOM, C::DropDownList, u"", QRect(350, 10, 48, 218), 0},
        {IDC_PREFERENCES, C::IconButton, u"設定", QRect(405, 1, 28, 23), IDI_PREFERENCES},
        {IDC_EXIT, C::PushButton, u"終了", QRect(433, 1, 28, 23), 0},
    }};
    return controls;
}
