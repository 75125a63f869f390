#include "transfer/transfer.h"

#include "firmware/Firmware.h"
#include "transfer/pacing.h"
#include "transfer/transfer_output.h"

#include <algorithm>
#include <thread>

TransferStep TransferEngine::Start(const Firmware& image, TransferOutput& output)
{
    if (state_ != TransferState::STATE_IDLE)
        return Report(TransferOutcome::STEP_NONE);
    image_ = &image;
    output_ = &output;
    position_ = 0;
    messages_sent_ = 0;
    not_taken_ = 0;
    close_failure_.reset();
    armed_ms_ = -1;
    wire_free_ = {};
    if (image.empty()) {
        // The port was opened for this transfer; the next one may choose another.
        CloseQuietly();
        return Report(TransferOutcome::STEP_REFUSED);
    }
    updating_ = true;
    try {
        packets.send_firmware_header(image, output);
    } catch (TransferError& error) {
        return Fail(error.what(), int(TransferMessageCount(image.length, PacketSize())));
    }
    ++messages_sent_;
    NoteHandOver();
    state_ = TransferState::STATE_DATA;
    Arm();
    return Report(TransferOutcome::STEP_SENT, Command::CMD_HEADER);
}

TransferStep TransferEngine::Tick()
{
    try {
        switch (state_) {
        case TransferState::STATE_DATA:
        case TransferState::STATE_TRAILER:
            // A cancel before the trailer left aborts: the port is already closed.
            if (!updating_) {
                const int planned = messages_sent_ + MessagesLeft();
                state_ = TransferState::STATE_IDLE;
                armed_ms_ = -1;
                messages_sent_ -= not_taken_;
                return Ended(TransferOutcome::STEP_CANCELLED, planned);
            }
            if (state_ == TransferState::STATE_TRAILER) {
                packets.send_firmware_trailer(*image_, *output_);
                ++messages_sent_;
                NoteHandOver();
                state_ = TransferState::STATE_DONE;
                // The delay before the last step stays as it was armed, counted from now;
                // the close waits for the wire besides.
                due_ = std::max(clock() + std::chrono::milliseconds(armed_ms_), Drained());
                return Report(TransferOutcome::STEP_SENT, Command::CMD_TRAILER);
            }
            if (int n = image_->bytes_at(position_, chunk_, PacketSize()); n > 0) {
                packets.send_firmware_data(chunk_, n, *output_);
                position_ += n;
                ++messages_sent_;
                NoteHandOver();
                Arm();
                return Report(TransferOutcome::STEP_SENT, Command::CMD_DATA);
            }
            state_ = TransferState::STATE_TRAILER;
            Arm();
            return Report(TransferOutcome::STEP_WAITED);
        case TransferState::STATE_DONE:
            // The destination was there when the trailer left; an instrument may well restart
            // and vanish once it has it, so its absence now says nothing about the transfer.
            // A cancel closed the port already.
            if (output_)
                CloseAfterTrailer();
            return EndAfterTrailer();
        default:
            return Report(TransferOutcome::STEP_NONE);
        }
    } catch (TransferError& error) {
        return Fail(error.what());
    }
}

bool TransferEngine::Cancel()
{
    if (state_ == TransferState::STATE_IDLE)
        return false;
    updating_ = false;
    // Asked now: the output is not touched after the cancel.
    if (output_ && state_ != TransferState::STATE_DONE)
        not_taken_ = std::min(messages_sent_, output_->NotTaken());
    // The next tick ends the transfer; a trailer that left goes out whole, and a close the
    // service did not answer is told there.
    if (output_ && state_ == TransferState::STATE_DONE)
        CloseAfterTrailer();
    else
        CloseQuietly();
    output_ = nullptr;
    return state_ != TransferState::STATE_DONE;
}

TransferStep TransferEngine::Fail(const std::string& error, int planned)
{
    if (planned < 0)
        planned = messages_sent_ + MessagesLeft();
    if (output_)
        messages_sent_ -= std::min(messages_sent_, output_->NotTaken());
    CloseQuietly();
    state_ = TransferState::STATE_IDLE;
    updating_ = false;
    armed_ms_ = -1;
    TransferStep step = Ended(TransferOutcome::STEP_FAILED, planned);
    step.error = error;
    return step;
}

// A transfer that ends early still tells how many messages it was to have.
TransferStep TransferEngine::Ended(TransferOutcome outcome, int planned) const
{
    TransferStep step = Report(outcome);
    step.messages = std::max(planned, step.message);
    return step;
}

void TransferEngine::CloseQuietly()
{
    if (!output_)
        return;
    try {
        output_->Close();
    } catch (TransferError&) {
        // Already ending; the first error is the one to tell.
    }
}

void TransferEngine::CloseAfterTrailer()
{
    WaitForWire();
    try {
        output_->Close();
    } catch (TransferError& error) {
        close_failure_ = error;
        not_taken_ = std::min(messages_sent_, output_->NotTaken());
    }
}

TransferStep TransferEngine::EndAfterTrailer()
{
    state_ = TransferState::STATE_IDLE;
    updating_ = false;
    armed_ms_ = -1;
    if (!close_failure_)
        return Report(TransferOutcome::STEP_FINISHED);
    const int planned = messages_sent_;
    messages_sent_ -= not_taken_;
    TransferStep step = Ended(TransferOutcome::STEP_FAILED, planned);
    step.error = close_failure_->what();
    // A service that died, or a library that failed, says what became of the trailer; one
    // that stopped answering does not, unless the trailer is known to be still queued.
    step.unconfirmed = close_failure_->kind() == TransferErrorKind::NotResponding && not_taken_ == 0;
    close_failure_.reset();
    return step;
}

// Each message goes on the wire once those before it have, and takes its wire time there.
void TransferEngine::NoteHandOver()
{
    wire_free_ = std::max(wire_free_, clock()) + WireTime(long(packets.buffer.size()));
}

std::chrono::steady_clock::time_point TransferEngine::Drained() const
{
    if (!output_ || !output_->SendsReturnEarly())
        return {};
    return wire_free_ + kWireDrainMargin;
}

void TransferEngine::WaitForWire() const
{
    const auto left = Drained() - clock();
    if (left > left.zero())
        std::this_thread::sleep_for(left);
}

// Called once the step's hand-over has returned: the interval counts from its end.
int TransferEngine::Arm()
{
    armed_ms_ = std::max(0, settings.interval_ms);
    due_ = clock() + std::chrono::milliseconds(armed_ms_);
    return armed_ms_;
}

int TransferEngine::PacketSize() const
{
    return std::clamp(settings.packet_size, 1, MAX_PACKET_DATA_SIZE);
}

int TransferEngine::MessagesLeft() const
{
    switch (state_) {
    case TransferState::STATE_DATA: {
        // The data still to go and the trailer.
        const int32_t left = std::max<int32_t>(0, image_->length - position_);
        return int(DataMessageCount(left, PacketSize())) + 1;
    }
    case TransferState::STATE_TRAILER:
        return 1;
    default:
        return 0;
    }
}

TransferStep TransferEngine::Report(TransferOutcome outcome, Command command) const
{
    TransferStep step;
    step.outcome = outcome;
    step.command = command;
    if (image_) {
        step.bytes_sent = position_;
        step.length = image_->length;
    }
    step.message = messages_sent_;
    step.messages = messages_sent_ + MessagesLeft();
    step.next_delay_ms = state_ == TransferState::STATE_IDLE ? -1 : armed_ms_;
    step.due = due_;
    return step;
}
