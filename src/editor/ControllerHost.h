#pragma once

class CCommandManager;
class CProject;
class CString;
class QWidget;

// What the toolbar sees of the layout window: the state its controls show
// and the commands its buttons and boxes give. The toolbar lives in a library
// of its own that builds on the editor and knows the window only through
// this, so it can be driven by a small stand-in.
class IControllerHost {
public:
    virtual ~IControllerHost() = default;

    // The layout window, which owns the toolbar and keeps it above itself.
    virtual QWidget* Window() = 0;
    // New and Open replace the project and the history together: hold
    // neither across them.
    virtual const CProject& Project() const = 0;
    virtual const CCommandManager& History() const = 0;
    // The autosave's failure while it fails, which the title marks; empty
    // otherwise.
    virtual const CString& SaveFailure() const = 0;
    virtual int EditOpacity() const = 0;

    // The combo boxes' choices.
    virtual void SetEditOpacity(int percent) = 0;
    virtual void SetZoom(int percent) = 0;

    // The buttons' commands.
    virtual void SetTraceMode(bool bTrace) = 0;
    virtual void AddImage() = 0;
    virtual void UndoCommand() = 0;
    virtual void RedoCommand() = 0;
    virtual bool SaveLayout() = 0;
    virtual bool SaveLayoutAs() = 0;
    virtual void OpenLayout() = 0;
    virtual void NewLayout() = 0;
    virtual void OnPreferences() = 0;
    virtual void EndDialog(int result) = 0;
};
