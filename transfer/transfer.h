#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "transfer/packet.h"
#include "transfer/settings_choices.h"
#include "transfer/transfer_error.h"

struct Firmware;
class TransferOutput;

// Where a transfer is.
enum class TransferState
{
    STATE_IDLE = 0,
    STATE_DATA = 1,    // header sent; each tick sends the next data message
    STATE_TRAILER = 2, // the image is exhausted; the next tick sends the trailer
    STATE_DONE = 3,    // the trailer is sent; the next tick closes the port
};

// What drives a transfer on: the user's start, and each tick of the driver's timer.
enum class FirmwareEvent
{
    EVENT_START = 0,
    EVENT_TICK = 1,
};

// Seconds from the step that closes the port to the report of a completed transfer (the
// bootloader is still writing flash), as shipped.
constexpr int shipped_completion_pause_seconds = 5;

// Where the output's sends return before their bytes have left (TransferOutput::
// SendsReturnEarly), the port is closed after the trailer only once what was handed over has
// had its wire time (kMidiWireBytesPerSecond, one message after another) and this more.
constexpr std::chrono::milliseconds kWireDrainMargin(20);

// What a transfer is sent with. A driver may change them at any time: the packet size
// counts from the next data message, the interval from the next delay a step reports
// (the trailer's step repeats the delay before it).
struct TransferSettings
{
    int packet_size =
        kDefaultPacketSize; // image bytes per data message; outside 1 to 256 it is brought inside
    int interval_ms = kDefaultIntervalMs; // from one hand-over's end to the next step
};

// What one step did.
enum class TransferOutcome
{
    STEP_NONE,      // the event means nothing in this state; a running transfer keeps its pace
    STEP_REFUSED,   // the image is empty: nothing loaded; nothing sent, port closed
    STEP_SENT,      // a message left: header, data or trailer (`command`)
    STEP_WAITED,    // the image is exhausted: nothing sent, the trailer comes next
    STEP_FINISHED,  // the trailer had left and the port is closed: the transfer is complete
    STEP_CANCELLED, // a cancel came before the trailer left: no trailer, port closed
    STEP_FAILED,    // the output failed (`error`); port closed, nothing more is sent
};

// The report of one step, for whoever drives the engine.
struct TransferStep
{
    TransferOutcome outcome = TransferOutcome::STEP_NONE;
    Command command = Command::CMD_NONE; // the message that left, if one did
    int32_t bytes_sent = 0;              // image bytes handed out so far
    int32_t length = 0;                  // image bytes in all
    int message = 0;                     // messages handed out so far, the header included; once a transfer
                                         // failed or was cancelled, only those the output says went out
    int messages = 0;                    // messages of the whole transfer, at the packet size now chosen
    int next_delay_ms = -1;              // the interval before the next Tick; -1: none, the transfer is over
    // When the next Tick is due, by the engine's clock: next_delay_ms after the moment this
    // step's message was handed over (the output's Send returned), or after this step when it
    // sent nothing (a send that blocks until played must not eat the bootloader's gap); after
    // the trailer, no sooner than the close may come. Meaningless once next_delay_ms is -1.
    std::chrono::steady_clock::time_point due;
    std::string error; // TransferOutcome::STEP_FAILED: the output's own words
    // TransferOutcome::STEP_FAILED at the close after the trailer: the MIDI service stopped
    // answering there, and the trailer, handed over, is not known to have stayed behind; so
    // whether it left is not known.
    bool unconfirmed = false;
};

// One firmware transfer, one step at a time, with no timer and no window of its own: the
// driver calls Start, then Tick once the last step's `due` has come (never sooner), and
// shows what the steps report. Several engines may send one image at once, each to its
// own output; the image is only read.
// Nothing here throws (apart from std::bad_alloc): a TransferError from the output ends the
// transfer with the port closed, reported as TransferOutcome::STEP_FAILED.
class TransferEngine
{
public:
    TransferSettings settings;
    // The driver waits this long after TransferOutcome::STEP_FINISHED before it reports the transfer
    // complete.
    int completion_pause_seconds = shipped_completion_pause_seconds;
    // Where the engine reads the time for `due`; tests give their own.
    std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now;
    // Builds the messages; its console (none by default) gets the header and trailer lines.
    PacketEncoder packets;

    // FirmwareEvent::EVENT_START: sends the header of `image` through `output`, whose port the driver has
    // just opened. Both must live, unchanged, until a step reports the transfer over.
    // Does nothing (TransferOutcome::STEP_NONE) while a transfer runs.
    TransferStep Start(const Firmware& image, TransferOutput& output);
    // FirmwareEvent::EVENT_TICK: the next step of the running transfer; TransferOutcome::STEP_NONE when none
    // runs.
    TransferStep Tick();
    // The user's cancel: closes the port at once, and the next Tick ends the transfer.
    // True when that ends it aborted; false when none runs, or when the trailer has left
    // and it completes (TransferState::STATE_DONE). The engine uses the output no more after it, so the
    // output may go before that Tick (a program ending mid-update).
    bool Cancel();

    // Read-only views, valid for the engine's life.
    const TransferState& state() const { return state_; }
    // Set from the start until a cancel or the end.
    const bool& updating() const { return updating_; }
    // The last step's `due`.
    std::chrono::steady_clock::time_point due() const { return due_; }

private:
    TransferStep Report(TransferOutcome outcome, Command command = Command::CMD_NONE) const;
    // `planned`: the messages the transfer was to have; -1: as the state says.
    TransferStep Fail(const std::string& error, int planned = -1);
    TransferStep Ended(TransferOutcome outcome, int planned) const;
    int Arm();
    int PacketSize() const;
    int MessagesLeft() const;
    void CloseQuietly();
    // The close after the trailer, at its step or at a cancel: what it threw is kept for
    // the step that ends the transfer.
    void CloseAfterTrailer();
    TransferStep EndAfterTrailer();
    // After each hand-over: when the messages handed over so far will have left the wire.
    void NoteHandOver();
    // Where sends return early: the earliest moment the port may be closed after the trailer.
    std::chrono::steady_clock::time_point Drained() const;
    // Waits, where sends return early, until Drained.
    void WaitForWire() const;

    TransferState state_ = TransferState::STATE_IDLE;
    bool updating_ = false;
    const Firmware* image_ = nullptr;
    TransferOutput* output_ = nullptr;
    int32_t position_ = 0; // the engine's own, so that others may read the same image
    int messages_sent_ = 0;
    int not_taken_ = 0; // of those, known at a cancel (or a failed close) not to have gone out
    std::optional<TransferError> close_failure_; // of the close after the trailer
    int armed_ms_ = -1;                          // the delay of the last step that armed one
    std::chrono::steady_clock::time_point due_;
    std::chrono::steady_clock::time_point wire_free_; // by `clock`
    unsigned char chunk_[MAX_PACKET_DATA_SIZE];
};
