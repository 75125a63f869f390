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
      output_name_(output_name), apply_(std::move(apply)), timer_(this)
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
    results_ = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(440, 170));
    SetAccessibleName(results_, _("Results"));
    outcome_ = new wxStaticText(this, wxID_ANY, "");
    check_button_ = new wxButton(this, ID_CHECK, _("&Check"));
    apply_button_ = new wxButton(this, ID_APPLY, _("&Apply"));
    apply_button_->Enable(false);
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
    Bind(wxEVT_TIMER, &InterfaceCheckDialog::OnTimer, this);

    try {
        output_ = std::make_unique<MidiOutput>(kMidiClientName);
        input_ = std::make_unique<MidiInput>(kMidiClientName, output_->BackEndName());
        inputs_ = input_->ListPorts();
    } catch (TransferError& error) {
        SetOutcome(Utf8(error.what()));
    }
    for (const std::string& name : inputs_)
        input_choice_->Append(Utf8(name));
    const int chosen = DefaultCheckInput(output_name_, inputs_);
    if (chosen >= 0)
        input_choice_->SetSelection(chosen);
    check_button_->Enable(input_ && !inputs_.empty() && !output_name_.empty());
    if (input_ && inputs_.empty())
        SetOutcome(_("There is no MIDI input port: connect the interface and try again."));
    disabler_ = std::make_unique<wxWindowDisabler>(this);
    wxDialog::Show();
    check_button_->SetFocus();
}

InterfaceCheckDialog::~InterfaceCheckDialog()
{
    timer_.Stop();
    EndCheck();
}

void InterfaceCheckDialog::SetOutcome(const wxString& text)
{
    outcome_->SetLabel(text);
    outcome_->Wrap(440);
    Layout();
    Fit();
}

void InterfaceCheckDialog::OnCheck(wxCommandEvent&)
{
    if (check_.Running() || !input_)
        return;
    const int chosen = input_choice_->GetSelection();
    if (chosen == wxNOT_FOUND) {
        SetOutcome(_("Choose the interface's input port first."));
        return;
    }
    results_->Clear();
    recommended_.reset();
    apply_button_->Enable(false);
    try {
        output_->Open(-1, output_name_, kMidiPortName);
        input_->Open(inputs_[size_t(chosen)], kMidiPortName);
    } catch (TransferError& error) {
        EndCheck();
        SetOutcome(Utf8(error.what()));
        return;
    }
    check_button_->Enable(false);
    input_choice_->Enable(false);
    const CheckStep step = check_.Start(AllCheckSettings(), *output_, *input_);
    ShowStep(step);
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
        EndCheck();
        recommended_ = step.recommended;
        apply_button_->Enable(recommended_.has_value());
        SetOutcome(Utf8(RecommendationText(recommended_)));
        if (recommended_)
            apply_button_->SetFocus();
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
    try {
        if (output_)
            output_->Close();
        if (input_)
            input_->Close();
    } catch (TransferError&) {
        // Nothing more is sent or read; the check's own words are the ones to tell.
    }
    if (check_button_) {
        check_button_->Enable(input_ && !inputs_.empty());
        input_choice_->Enable(true);
    }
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
    EndCheck();
    disabler_.reset();
    Destroy();
}
