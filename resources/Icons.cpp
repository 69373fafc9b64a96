#include "resources/Icons.h"

#include <QString>

QIcon LoadIconResource(int id)
{
    const char* button = nullptr;
    switch (id) {
    case IDR_MAINFRAME: {
        QIcon icon;
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            icon.addFile(QString(":/icons/calquemaker-%1.png").arg(size), QSize(size, size));
        return icon;
    }
    case IDI_REDO: button = "redo"; break;
    case IDI_UNDO: button = "undo"; break;
    case IDI_LOAD: button = "open"; break;
    case IDI_SAVE: button = "save"; break;
    case IDI_SAVE_AS: button = "save-as"; break;
    case IDI_NEW: button = "new"; break;
    case IDI_PREFERENCES: button = "preferences"; break;
    default: return {};
    }
    // The double-size picture serves scaled screens.
    QIcon icon;
    icon.addFile(QString(":/icons/%1.png").arg(QLatin1String(button)), QSize(16, 16));
    icon.addFile(QString(":/icons/%1@2x.png").arg(QLatin1String(button)), QSize(32, 32));
    return icon;
}
