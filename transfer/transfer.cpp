#include "transfer/transfer.h"

#include "app/TarvinLoader.h"
#include "firmware/Firmware.h"
#include "firmware/load_status.h"
#include "transfer/midi_output.h"
#include "transfer/packet.h"

#include <wx/evtloop.h>

#include <vector>

int completion_pause_seconds = 5;

static const char* const open_caption = "Could not open MIDI output device";
static const char* const send_caption = "Could not send to MIDI output device";

void TarvinLoader::OnUpdateFirmware(wxCommandEvent&)
{
    progress_gauge->SetRange(firmware->length);
    if (transfer_state != STATE_IDLE) {
        updating = false;
        try {
            CloseMidiOutput(midi);
        } catch (RtMidiError&) {
            // The next tick aborts the transfer either way.
        }
        progress_gauge->SetValue(0);
        return;
    }
    if (!midi) {
        wxMessageBox("No MIDI output is available.", open_caption, wxICON_ERROR);
        return;
    }
    const std::string name = device_index >= 0 && size_t(device_index) < device_names.size()
                                 ? device_names[device_index]
                                 : std::string();
    try {
        OpenMidiOutput(midi, device_index, name, "RtMidi Output");
        firmware->Restart();
        ProcessFirmwareEvent(EVENT_START);
        // A start refused for want of an image must not leave the port open for the next one.
        if (transfer_state == STATE_IDLE)
            CloseMidiOutput(midi);
    } catch (RtMidiError& error) {
        if (updating)
            ReturnToIdle();
        else if (midi->isPortOpen())
            CloseQuietly();
        wxMessageBox(wxString::FromUTF8(error.getMessage()), open_caption, wxICON_ERROR);
    }
}

void TarvinLoader::OnTimer(wxTimerEvent&)
{
    timer->Stop();
    try {
        ProcessFirmwareEvent(EVENT_TICK);
    } catch (RtMidiError& error) {
        ReturnToIdle();
        wxMessageBox(wxString::FromUTF8(error.getMessage()), send_caption, wxICON_ERROR);
    }
}

void TarvinLoader::ProcessFirmwareEvent(int event)
{
    const int size = PKT_DATA_SIZE;
    std::vector<unsigned char> buffer(size);

    if (event == EVENT_START && transfer_state == STATE_IDLE) {
        if (!firmware->loaded) {
            if (const char* text = LoadErrorText(firmware->error_code))
                SetStatus(text);
            return;
        }
        updating = true;
        DisableControls();
        SetStatus("Downloading...");
        send_firmware_header();
        transfer_state = STATE_DATA;
        timer->Start(INTERVAL, false);
        return;
    }
    if (event != EVENT_TICK)
        return;

    switch (transfer_state) {
    case STATE_DATA:
    case STATE_TRAILER:
        // A cancel before the trailer left aborts: the port is already closed.
        if (!updating) {
            timer->Stop();
            SetStatus("Download aborted.");
            EnableControls();
            transfer_state = STATE_IDLE;
            return;
        }
        if (transfer_state == STATE_TRAILER) {
            send_firmware_trailer();
            transfer_state = STATE_DONE;
            timer->Start(-1, false);
            return;
        }
        if (int n = firmware->get_bytes(buffer.data(), size); n > 0) {
            send_firmware_data(n, buffer.data());
            progress_gauge->SetValue(firmware->position);
        } else {
            transfer_state = STATE_TRAILER;
        }
        timer->Start(INTERVAL, false);
        return;
    case STATE_DONE: {
        // The destination was there when the trailer left; an instrument may well restart
        // and vanish once it has it, so its absence now says nothing about the transfer.
        CloseMidiOutput(midi);
        transfer_state = STATE_IDLE;
        const wxString text = wxString::Format("Download complete, sent %d bytes", int(firmware->length));
        wxSleep(completion_pause_seconds);
        SetStatus(text);
        EnableControls();
        timer->Stop();
        updating = false;
        DiscardInputOfPause();
        return;
    }
    default:
        return;
    }
}

void TarvinLoader::DisableControls()
{
    exit_button->Enable(false);
    update_button->SetLabel("Cancel updating");
    // The image must stay as it is from header to trailer.
    file_menu->Enable(wxID_OPEN, false);
}

void TarvinLoader::EnableControls()
{
    exit_button->Enable(true);
    update_button->SetLabel("Update Firmware");
    file_menu->Enable(wxID_OPEN, true);
}

void TarvinLoader::ReturnToIdle()
{
    timer->Stop();
    CloseQuietly();
    transfer_state = STATE_IDLE;
    updating = false;
    SetStatus("Download aborted.");
    EnableControls();
}

void TarvinLoader::CloseQuietly()
{
    try {
        CloseMidiOutput(midi);
    } catch (RtMidiError&) {
        // Already failing; the user is told about the first error.
    }
}

// Clicks and keys that piled up while the pause blocked the window were meant for the
// busy form (a Cancel); delivered now, they would start a transfer nobody asked for.
void TarvinLoader::DiscardInputOfPause()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!loop)
        return;
    discarding_input = true;
    loop->YieldFor(wxEVT_CATEGORY_ALL);
    discarding_input = false;
}
