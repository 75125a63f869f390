#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/wx.h>

#include "transfer/interface_check.h"

class MidiInput;
class MidiOutput;
class wxWindowDisabler;

// Device > Check MIDI Interface: explains the cable, lets the user choose the interface's
// input port, runs the core's check on the chosen output and shows its judgements, and offers
// to apply the setting it recommends. Shown without a modal loop of its own, with every other
// window disabled meanwhile, so that the window's timer drives the check; it destroys itself
// when closed. Everything here runs on the window's thread.
class InterfaceCheckDialog : public wxDialog
{
public:
    // `output_name`: the port the Device menu has chosen. `apply` is called with the
    // recommended setting when the user applies it.
    InterfaceCheckDialog(wxWindow* parent, const std::string& output_name,
                         std::function<void(const CheckSetting&)> apply);
    ~InterfaceCheckDialog() override;

    // The controls, for whoever drives the dialog as a user would.
    wxChoice* InputChoice() const { return input_choice_; }
    wxButton* CheckButton() const { return check_button_; }
    wxButton* ApplyButton() const { return apply_button_; }
    wxListBox* Results() const { return results_; }
    wxStaticText* Outcome() const { return outcome_; }
    bool Running() const { return check_.Running(); }
    // The input port names offered, as listed.
    const std::vector<std::string>& Inputs() const { return inputs_; }

private:
    void OnCheck(wxCommandEvent& event);
    void OnApply(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void ShowStep(const CheckStep& step);
    void Arm(const CheckStep& step);
    void EndCheck();
    void SetOutcome(const wxString& text);

    std::string output_name_;
    std::function<void(const CheckSetting&)> apply_;
    std::vector<std::string> inputs_;
    std::unique_ptr<MidiOutput> output_;
    std::unique_ptr<MidiInput> input_;
    InterfaceCheck check_;
    std::optional<CheckSetting> recommended_;
    wxTimer timer_;
    std::unique_ptr<wxWindowDisabler> disabler_;

    wxChoice* input_choice_ = nullptr;
    wxButton* check_button_ = nullptr;
    wxButton* apply_button_ = nullptr;
    wxListBox* results_ = nullptr;
    wxStaticText* outcome_ = nullptr;
};
