/*
 * Gives a toolbar under test a controller host made of plain public members. The test sets the
 * state the getters hand out, lets the toolbar act, and then compares calls with the strings it
 * expects. Commands change nothing but that list: after SetEditOpacity, EditOpacity still returns
 * the old value until the test sets editOpacity itself.
 */
#pragma once

#include "commands/CommandManager.h"
#include "document/Project.h"
#include "editor/ControllerHost.h"

#include <QWidget>

#include <string>
#include <vector>

// Stands in for the layout window under a toolbar: shows the state the test
// sets and records every command the toolbar gives, one string a call.
class CRecordingControllerHost : public IControllerHost {
public:
    QWidget* Window() override { return &window; }
    const CProject& Project() const override { return project; }
    const CCommandManager& History() const override { return history; }
    const CString& SaveFailure() const override { return saveFailure; }
    int EditOpacity() const override { return editOpacity; }

    // The argument is part of the string: 55 is recorded as "SetEditOpacity 55".
    void SetEditOpacity(int percent) override { calls.push_back("SetEditOpacity " + std::to_string(percent)); }
    void SetZoom(int percent) override { calls.push_back("SetZoom " + std::to_string(percent)); }
    void SetTraceMode(bool bTrace) override { calls.push_back(bTrace ? "SetTraceMode on" : "SetTraceMode off"); }
    void AddImage() override { calls.push_back("AddImage"); }
    void UndoCommand() override { calls.push_back("UndoCommand"); }
    void RedoCommand() override { calls.push_back("RedoCommand"); }
    // Both saves go through Record for its result, so the toolbar sees them succeed.
    bool SaveLayout() override { return Record("SaveLayout"); }
    bool SaveLayoutAs() override { return Record("SaveLayoutAs"); }
    void OpenLayout() override { calls.push_back("OpenLayout"); }
    void NewLayout() override { calls.push_back("NewLayout"); }
    void OnPreferences() override { calls.push_back("OnPreferences"); }
    void EndDialog(int result) override { calls.push_back("EndDialog " + std::to_string(result)); }

    QWidget window;
    CProject project;
    CCommandManager history;
    CString saveFailure;
    int editOpacity = 80;
    // In call order and never cleared here, so a repeated command appears twice.
    std::vector<std::string> calls;

private:
    bool Record(std::string call)
    {
        calls.push_back(std::move(call));
        return true;
    }
};
