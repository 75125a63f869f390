#include "app/interface_check_dialog.h"

#include "app/accessible.h"
#include "text/display_name.h"
#include "midi/midi_input.h"
#include "ports/midi_names.h"
#include "midi/midi_output.h"
#include "transfer/pacing.h"
#include "text/translation.h"

#include <wx/utils.h>

namespace {

enum
{
    ID_CHECK = wxID_HIGHEST + 1,
    ID_APPLY,
    ID_STEP_TIMER,
    ID_WORK_TIMER,
};

wxString Utf8(const std::string& text)
{
    return wxString::FromUTF8(DisplayText(text));
}

} // namespace

InterfaceCheckDialog::InterfaceCheckDialog(wxWindow* parent, const std::string& output_name,
                                           std::function<void(const CheckSetting&)> apply)
    : wxDialog(parent, wxID_ANY, _("Check MIDI Interface"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      output_name_(output_name), apply_(std::move(apply)), timer_(this, ID_STEP_TIMER),
      work_timer_(this, ID_WORK_TIMER)
{
    long long checking_ms = 0;
    for (const CheckSetting& setting : AllCheckSettings())
        checking_ms += CheckSettingMs(setting);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    wxStaticText* cable = new wxStaticText(
        this, wxID_ANY,
        wxString::Format(_("Connect one MIDI cable from the interface's MIDI Out to its own MIDI In, with no "
                           "instrument on it. The check sends test messages shaped as an update's (never the "
                           "bootloader's) at every packet size and interval, reads them back and tells which "
                           "settings the interface passes intact. It takes %s at most."),
                         Utf8(DurationText(checking_ms))));
    cable->Wrap(440);
    wxStaticText* output =
        new wxStaticText(this, wxID_ANY, wxString::Format(_("Output: %s"), Utf8(output_name)));
    wxStaticText* input_label = new wxStaticText(this, wxID_ANY, _("&Input port:"));
    input_choice_ = new wxChoice(this, wxID_ANY);
    SetAccessibleName(input_choice_, _("Input port"));
    SetMnemonicTarget(input_label, input_choice_);
    results_ = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(440, 170));
    SetAccessibleName(results_, _("Results"));
    // Read-only text rather than a label: it takes the focus once the check is over, so
    // that a screen reader reads the outcome, and a keyboard user can read it again.
    outcome_ = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(440, 60),
                              wxTE_MULTILINE | wxTE_READONLY | wxTE_NO_VSCROLL | wxBORDER_NONE);
    outcome_->SetBackgroundColour(GetBackgroundColour());
    SetAccessibleName(outcome_, _("Outcome"));
    check_button_ = new wxButton(this, ID_CHECK, _("&Check"));
    apply_button_ = new wxButton(this, ID_APPLY, _("&Apply"));
    wxButton* close = new wxButton(this, wxID_CLOSE, _("C&lose"));

    sizer->Add(cable, 0, wxALL, 10);
    sizer->Add(output, 0, wxLEFT | wxRIGHT, 10);
    wxBoxSizer* input_row = new wxBoxSizer(wxHORIZONTAL);
    input_row->Add(input_label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    input_row->Add(input_choice_, 1);
    sizer->Add(input_row, 0, wxEXPAND | wxALL, 10);
    sizer->Add(results_, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    sizer->Add(outcome_, 0, wxEXPAND | wxALL, 10);
    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(check_button_, 0, wxRIGHT, 10);
    buttons->Add(apply_button_, 0, wxRIGHT, 10);
    buttons->Add(close);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 10);
    SetSizerAndFit(sizer);
    SetEscapeId(wxID_CLOSE);

    Bind(wxEVT_BUTTON, &InterfaceCheckDialog::OnCheck, this, ID_CHECK);
    Bind(wxEVT_BUTTON, &InterfaceCheckDialog::OnApply, this, ID_APPLY);
    Bind(wxEVT_BUTTON, &InterfaceCheckDialog::OnCloseButton, this, wxID_CLOSE);
    Bind(wxEVT_CLOSE_WINDOW, &InterfaceCheckDialog::OnClose, this);
    Bind(wxEVT_TIMER, &InterfaceCheckDialog::OnTimer, this, ID_STEP_TIMER);
    Bind(wxEVT_TIMER, &InterfaceCheckDialog::OnWorkSlow, this, ID_WORK_TIMER);

    StartWork(Work::list);
    disabler_ = std::make_unique<wxWindowDisabler>(this);
    wxDialog::Show();
    close->SetFocus();
}

InterfaceCheckDialog::~InterfaceCheckDialog()
{
    // Before the handler goes: no work may queue a call to it after this.
    work_.reset();
    timer_.Stop();
    work_timer_.Stop();
    EndCheck();
}

InterfaceCheckDialog::Ports InterfaceCheckDialog::DoWork(Ports ports, Work work,
                                                         const std::string& output_name,
                                                         const std::string& input_name)
{
    ports.failure.clear();
    try {
        if (work == Work::release) {
            ports.output.reset();
            ports.input.reset();
            return ports;
        }
        if (!ports.output)
            ports.output = std::make_unique<MidiOutput>(kMidiClientName);
        if (!ports.input)
            ports.input = std::make_unique<MidiInput>(kMidiClientName, ports.output->BackEndName());
        if (work == Work::list)
            ports.inputs = ports.input->ListPorts();
        if (work == Work::open) {
            ports.output->Open(-1, output_name, kMidiPortName);
            ports.input->Open(input_name, kMidiPortName);
        }
    } catch (TransferError& error) {
        ports.failure = error.what();
        if (work == Work::open && ports.output && ports.input) {
            try {
                ports.output->Close();
                ports.input->Close();
            } catch (TransferError&) {
                // The open's words are the ones to tell.
            }
        }
    }
    return ports;
}

void InterfaceCheckDialog::StartWork(Work work, const std::string& input_name)
{
    auto ports = std::make_shared<Ports>(std::move(ports_));
    ports_ = Ports();
    working_ = work;
    work_ = std::make_unique<BoundedWork<Ports>>(
        [ports, work, output = output_name_, input_name] {
            return DoWork(std::move(*ports), work, output, input_name);
        },
        // Queued for the window's thread, unless the dialog let the work go first.
        [this] { CallAfter(&InterfaceCheckDialog::WorkDone); });
    work_timer_.StartOnce(int(kServiceAnswerBound.count()));
    if (work == Work::list)
        SetOutcome(_("Looking for MIDI input ports..."));
    EnableControls();
}

void InterfaceCheckDialog::WorkDone()
{
    if (!work_ || !work_->Finished())
        return;
    work_timer_.Stop();
    Ports ports = work_->Take();
    work_.reset();
    if (working_ == Work::open)
        Opened(std::move(ports));
    else
        Listed(std::move(ports));
}

void InterfaceCheckDialog::OnWorkSlow(wxTimerEvent&)
{
    if (!work_ || work_->Finished())
        return;
    // The ports go with the work; the next check makes others.
    work_.reset();
    SetOutcome(wxString::FromUTF8(Tr(kServiceNotRespondingText)) + "\n" +
               _("Check again once the MIDI service answers."));
    EnableControls();
}

void InterfaceCheckDialog::Listed(Ports ports)
{
    ports_ = std::move(ports);
    const wxString failure = Utf8(ports_.failure);
    inputs_ = ports_.inputs;
    input_choice_->Clear();
    for (const std::string& name : inputs_)
        input_choice_->Append(Utf8(name));
    const int chosen = DefaultCheckInput(output_name_, inputs_);
    if (chosen >= 0)
        input_choice_->SetSelection(chosen);
    if (!failure.empty())
        SetOutcome(failure);
    else if (inputs_.empty())
        SetOutcome(_("There is no MIDI input port: connect the interface and try again."));
    else
        SetOutcome("");
    EnableControls();
    if (check_button_->IsEnabled())
        check_button_->SetFocus();
}

void InterfaceCheckDialog::Opened(Ports ports)
{
    ports_ = std::move(ports);
    if (!ports_.failure.empty()) {
        SetOutcome(Utf8(ports_.failure));
        EnableControls();
        return;
    }
    const CheckStep step = check_.Start(AllCheckSettings(), *ports_.output, *ports_.input);
    EnableControls();
    ShowStep(step);
}

void InterfaceCheckDialog::EnableControls()
{
    const bool idle = !work_ && !check_.Running();
    input_choice_->Enable(idle);
    check_button_->Enable(idle && !output_name_.empty());
    apply_button_->Enable(idle && recommended_.has_value());
}

void InterfaceCheckDialog::SetOutcome(const wxString& text)
{
    outcome_->ChangeValue(text);
}

void InterfaceCheckDialog::OnCheck(wxCommandEvent&)
{
    if (check_.Running() || work_)
        return;
    // After a listing that failed or never answered, the next press lists again.
    if (inputs_.empty()) {
        StartWork(Work::list);
        return;
    }
    const int chosen = input_choice_->GetSelection();
    if (chosen == wxNOT_FOUND) {
        SetOutcome(_("Choose the interface's input port first."));
        return;
    }
    results_->Clear();
    recommended_.reset();
    SetOutcome(_("Opening the ports..."));
    StartWork(Work::open, inputs_[size_t(chosen)]);
}

void InterfaceCheckDialog::OnTimer(wxTimerEvent&)
{
    ShowStep(check_.Tick());
}

void InterfaceCheckDialog::ShowStep(const CheckStep& step)
{
    if (step.kind == CheckStep::judged || step.kind == CheckStep::finished)
        results_->Append(Utf8(SettingVerdictText(step.verdict)));
    if (step.kind == CheckStep::failed) {
        EndCheck();
        SetOutcome(Utf8(FormatText(Tr(N_("the check failed while sending: %s")), {step.error})));
        return;
    }
    if (step.kind == CheckStep::finished) {
        recommended_ = step.recommended;
        EndCheck();
        SetOutcome(Utf8(RecommendationText(recommended_)));
        // The outcome has the focus, so that a screen reader reads it.
        outcome_->SetFocus();
        outcome_->SetInsertionPoint(0);
        return;
    }
    if (step.kind == CheckStep::none)
        return;
    if (step.kind == CheckStep::sent && step.message == 1) {
        const CheckSetting& setting = check_.Settings()[size_t(step.setting_index)];
        SetOutcome(wxString::Format(_("Checking %d bytes every %d ms..."), setting.packet_size,
                                    setting.interval_ms));
    }
    Arm(step);
}

void InterfaceCheckDialog::Arm(const CheckStep& step)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(step.due - CheckClock::now());
    timer_.StartOnce(std::max(1, int(left.count())));
}

void InterfaceCheckDialog::EndCheck()
{
    check_.Cancel();
    timer_.Stop();
    // The ports close on a thread of their own, and are made afresh for the next check.
    if (ports_.output || ports_.input) {
        auto ports = std::make_shared<Ports>(std::move(ports_));
        ports_ = Ports();
        // Nobody waits for it: a close the service does not answer is left to it.
        BoundedWork<bool> release([ports] {
            DoWork(std::move(*ports), Work::release, "", "");
            return true;
        });
    }
    if (check_button_)
        EnableControls();
}

void InterfaceCheckDialog::OnApply(wxCommandEvent&)
{
    if (!recommended_)
        return;
    apply_(*recommended_);
    Close();
}

void InterfaceCheckDialog::OnCloseButton(wxCommandEvent&)
{
    Close();
}

void InterfaceCheckDialog::OnClose(wxCloseEvent&)
{
    work_.reset();
    EndCheck();
    disabler_.reset();
    Destroy();
}
