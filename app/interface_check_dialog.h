#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/wx.h>

#include "midi/bounded_work.h"
#include "transfer/interface_check.h"

class MidiInput;
class MidiOutput;
class wxWindowDisabler;

// Device > Check MIDI Interface: explains the cable, lets the user choose the interface's
// input port, runs the core's check on the chosen output and shows its judgements, and offers
// to apply the setting it recommends. Shown without a modal loop of its own, with every other
// window disabled meanwhile, so that the window's timer drives the check; it destroys itself
// when closed. Everything here runs on the window's thread, apart from the ports' work below.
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
    wxTextCtrl* Outcome() const { return outcome_; }
    bool Running() const { return check_.Running(); }
    // The ports are being made, listed, opened or closed.
    bool PortsBusy() const { return work_ != nullptr; }
    // The input port names offered, as listed.
    const std::vector<std::string>& Inputs() const { return inputs_; }

private:
    // The MIDI objects the check uses, and what a piece of work on them found.
    struct Ports
    {
        std::unique_ptr<MidiOutput> output;
        std::unique_ptr<MidiInput> input;
        std::vector<std::string> inputs;
        // The library's words when the work failed; empty when it did not.
        std::string failure;
    };
    enum class Work
    {
        list,    // makes the objects where there are none, lists the inputs
        open,    // the same, then opens the output and the chosen input
        release, // closes the ports and lets the objects go
    };
    // Runs on the work's thread and touches nothing of the dialog's.
    static Ports DoWork(Ports ports, Work work, const std::string& output_name,
                        const std::string& input_name);
    // The ports go to a thread of their own for `work`: a stopped JACK server keeps a
    // client's open or close waiting for good. Its answer comes to WorkDone, or the
    // service's time runs out first (OnWorkSlow).
    void StartWork(Work work, const std::string& input_name = "");
    // Runs on the window's thread, queued by the work's thread as it finishes.
    void WorkDone();
    void OnWorkSlow(wxTimerEvent& event);
    void Listed(Ports ports);
    void Opened(Ports ports);

    void OnCheck(wxCommandEvent& event);
    void OnApply(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void ShowStep(const CheckStep& step);
    void Arm(const CheckStep& step);
    void EndCheck();
    void EnableControls();
    void SetOutcome(const wxString& text);

    std::string output_name_;
    std::function<void(const CheckSetting&)> apply_;
    std::vector<std::string> inputs_;
    // The dialog's while no work has them; null while one does, and after one that never
    // answered (the next check makes others).
    Ports ports_;
    InterfaceCheck check_;
    std::optional<CheckSetting> recommended_;
    wxTimer timer_;
    // Runs out the MIDI service's time to answer the work under way.
    wxTimer work_timer_;
    // The work under way, with the ports; its thread only queues WorkDone to this dialog,
    // never once it has been let go.
    std::unique_ptr<BoundedWork<Ports>> work_;
    Work working_ = Work::list;
    std::unique_ptr<wxWindowDisabler> disabler_;

    wxChoice* input_choice_ = nullptr;
    wxButton* check_button_ = nullptr;
    wxButton* apply_button_ = nullptr;
    wxListBox* results_ = nullptr;
    wxTextCtrl* outcome_ = nullptr;
};
